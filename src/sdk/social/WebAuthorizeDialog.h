// The web authorize dialog's one design, which the Tribu dialog
// (TribAuthorizeView) and the Tarra Chirp dialog (TarraChirpAuthorizeView)
// share: a modal, animated view holding a web view that shows a platform's
// authorize page, watches every navigation, and closes itself when the
// platform redirects to the application's redirect address, handing over
// what the redirect carries. A page is the redirect only when it leads to
// the same endpoint as a watched address (Tools/share/UrlEndpoint.h): one
// whose address merely begins like it, on a look-alike host or a longer
// path, loads as any other page. A subclass gives what differs (the page, the
// watched addresses, the success key, the scale on a tablet, the close
// image) and reports the outcome to its own delegate. An error redirect
// is one that carries the platforms' own "error_code" or the standard
// OAuth 2.0 "error" (RFC 6749), in its query or its fragment.
//
// Every authorize request carries a fresh random "state"; a success or
// error redirect counts only when it carries the same state, so a
// redirect forged by someone else is never taken as the user's (any other
// watched redirect with a success or error value ends as a failure).
//
// While its page loads the dialog counts as work in flight
// (platform::BackgroundWork), from the web view's start of a load to its
// finish or failure or the dialog's hiding, so a virtual clock does not run
// past a page the user is waiting for.
//
// Lifetime: made with a subclass's create(), shown with show(). While
// shown it lives in the view tree (the window holds the background view,
// which holds the dialog); hide() stops being the web view's delegate at
// once and keeps the dialog alive until it has left the window on a later
// turn of the main loop. The background view is held by the dialog until
// it is shown and then by the window only, so the two never keep each
// other alive.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/background_work.h"
#include "platform/foundation/collections.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view.h"
#include "platform/ui/web_view.h"
#include "sdk/social/TribUtility.h"

namespace talvenor {

class WebAuthorizeDialog : public platform::View, public platform::WebViewDelegate {
 public:
  // What sets one platform's dialog apart from the other's.
  struct Design {
    std::string closeImage;        // bundle path of the close button's image
    std::string successKey;        // the redirect value that carries the grant
    bool scaledDownOnTablet = false;  // 0.6 of the application frame on a pad
  };

  ~WebAuthorizeDialog() override;

  // ---- Drawing ----
  static void addRoundedRectToPath(platform::DrawingContext& context, const platform::Rect& rect, double radius);
  static void drawRect(platform::DrawingContext& context, const platform::Rect& rect, const platform::Color& fill,
                       double radius);
  static void strokeLines(platform::DrawingContext& context, const platform::Rect& rect,
                          const platform::Color& stroke);
  // The translucent frame and its one-point inner border.
  void drawRect(const platform::Rect& rect) override;

  // ---- Layout ----
  bool shouldRotateToOrientation(platform::InterfaceOrientation orientation) const;
  // The rotation of the status bar's orientation.
  static platform::AffineTransform transformForOrientation();
  void sizeToFitOrientation(bool transform);
  void updateWebOrientation();
  void deviceOrientationDidChange();
  // The layout's scale: 0.6 on a tablet for a dialog designed so, else 1.
  double scale() const;

  // ---- Showing and closing ----
  void load();
  void show();
  // Leaves the screen on a later turn of the main loop.
  void hide();
  // The close button's action: hide, then the platform's cancel message.
  void cancel();
  void showIndicator();
  void hideIndicator();

  // ---- Web view delegate ----
  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) override;

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<platform::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  // The background view while it exists (before show, or while shown).
  std::shared_ptr<platform::View> modalBackgroundView() const;
  platform::InterfaceOrientation previousOrientation() const { return previousOrientation_; }
  const std::string& appRedirectURI() const { return appRedirectURI_; }
  // The parameters sent with the authorize page, "state" included.
  const TribQuery& authParams() const { return authParams_; }
  // The "state" this dialog's authorize request carries.
  const std::string& state() const { return state_; }

 protected:
  WebAuthorizeDialog(Design design, TribQuery authParams);
  // Builds the subviews; called by the subclass's create() once the dialog
  // is owned (the web view holds its delegate weakly).
  void init();

  // The authorize page's address with its query.
  virtual std::string authorizePageURL() const = 0;
  // The addresses whose navigations are the platform's answer: a
  // navigation answers when it leads to the same endpoint as one of them
  // (scheme, host, port and path; the query and fragment carry the answer).
  virtual std::vector<std::string> watchedAddresses() const = 0;
  virtual void reportSuccess(const std::string& url) = 0;
  virtual void reportFailure(const platform::DictionaryRef& errorInfo) = 0;
  virtual void reportCancel() = 0;

 private:
  std::shared_ptr<WebAuthorizeDialog> self();
  void addObservers();
  void removeObservers();
  void showWebView();
  void bounce1AnimationStopped();
  void bounce2AnimationStopped();
  // Removes the dialog and its background from the screen.
  void removeFromScreen();
  // The redirect's error info: each of the error keys it carries.
  static platform::DictionaryRef errorInfoOf(const std::string& url);

  const Design design_;
  TribQuery authParams_;
  std::string appRedirectURI_;
  std::string state_;
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::Button> closeButton_;
  std::shared_ptr<platform::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<platform::View> backgroundBeforeShown_;
  std::weak_ptr<platform::View> background_;
  platform::InterfaceOrientation previousOrientation_ = platform::InterfaceOrientation::Unknown;
  bool observing_ = false;
  std::optional<platform::BackgroundWork::Scope> pageLoading_;  // a load has started, not yet ended
};

}  // namespace talvenor
