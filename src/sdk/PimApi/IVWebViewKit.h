// The SDK's modal web page: a window of its own over the screen that
// slides in from the left (0.2 s, "moveIntoFrame") while the
// application's other windows slide one screen width to the right, a
// navigation bar with the close button "关闭" over an IVWebViewController,
// and on closing everything slides back ("moveOutOfFrame", 0.3 s, or at
// once) and the earlier key window is key again.
//
// Windows already entirely off the screen, and the system's text-effects
// and alert windows, stay where they are. Opening while a page is shown
// first closes that page without animation, windows moved back.
//
// A page restyles the bar through links of the scheme "IVWebViewKit"
// (matched without regard to case, never loaded): the host names an
// operation with each ":" written "-", the path components are its
// arguments (percent-unescaped; a broken escape or a missing component
// leaves the argument unset). Only the page operations are served:
// setLeftNavigationBarButton:bindingJS:, setRightNavigationBarButton:bindingJS:,
// setNavigationTitle:, setNavigationBarHidden:animated: and onClickClose.
//
// Load failures reach the delegate classified: a cancelled load as a
// content error, an interrupted frame load (WebKitErrorDomain 102) not at
// all, anything else as a network error.
//
// Make kits with std::make_shared (they hand themselves out as the
// controller's delegate).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/IVWebViewController.h"
#include "sdk/PimApi/IVWebViewKitDelegate.h"

namespace talvenor {

class IVWebViewKit : public IVWebViewControllerDelegate, public std::enable_shared_from_this<IVWebViewKit> {
 public:
  static constexpr const char* kLinkScheme = "IVWebViewKit";
  static constexpr const char* kMoveIntoFrame = "moveIntoFrame";
  static constexpr const char* kMoveOutOfFrame = "moveOutOfFrame";
  static constexpr double kMoveIntoFrameDuration = 0.2;
  static constexpr double kMoveOutOfFrameDuration = 0.3;
  static constexpr const char* kCloseTitle = "关闭";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kDoneTitle = "完成";
  // The key a bar button's script text is kept under.
  static constexpr const char* kBindingJSKey = "KBindingJS";

  // `delegate` is not retained.
  IVWebViewKit(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate);
  virtual ~IVWebViewKit();
  IVWebViewKit(const IVWebViewKit&) = delete;
  IVWebViewKit& operator=(const IVWebViewKit&) = delete;

  // ---- Showing ----
  bool open();
  bool openWithUrl(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate);
  // Reloads the shown page with new values, or opens one.
  void loadURL(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate);
  // A controller for the caller to present; no window is made.
  std::shared_ptr<IVWebViewController> getViewControllerWithUrl(std::string url, std::string webTitle,
                                                                std::weak_ptr<IVWebViewKitDelegate> delegate);
  void doClose();
  void doCloseWithNotAnimation();
  // Takes the window away at once (no slide of the other windows).
  void closeWindow();

  // ---- Page operations ----
  void setLeftNavigationBarButton(const std::optional<std::string>& title, const std::optional<std::string>& bindingJS);
  void setRightNavigationBarButton(const std::optional<std::string>& title,
                                   const std::optional<std::string>& bindingJS);
  // "取消": the system Cancel item; "完成": the system Done item; any other
  // title a bordered item. A tap evaluates `bindingJS` in the page.
  std::shared_ptr<platform::BarButtonItem> createNavigationBarButton(const std::optional<std::string>& title,
                                                                     const std::optional<std::string>& bindingJS);
  void setNavigationTitle(const std::optional<std::string>& title);
  // Both values are read as the platform reads a boolean from text.
  void setNavigationBarHidden(const std::optional<std::string>& hidden, const std::optional<std::string>& animated);
  // The close button: closes the page, then the kit.
  void onClickClose();

  // Serves a link of the scheme "IVWebViewKit"; false for anything else.
  // REQUIRES: the URL's scheme is that scheme.
  bool performLink(const platform::URL& url);

  // ---- State ----
  const std::shared_ptr<IVWebViewController>& webViewController() const { return webViewController_; }
  const std::shared_ptr<platform::Window>& window() const { return window_; }
  const std::vector<std::shared_ptr<platform::Window>>& windowsArray() const { return windowsArray_; }
  bool isClosing() const { return isClosing_; }
  bool isStatusBarHidden() const { return isStatusBarHidden_; }
  const std::string& requestUrl() const { return requestUrl_; }
  const std::string& webTitle() const { return webTitle_; }
  std::shared_ptr<IVWebViewKitDelegate> delegate() const { return delegate_.lock(); }

  // ---- IVWebViewControllerDelegate ----
  void webViewControllerDidCloseWithLastError(IVWebViewController&, const platform::ErrorRef& error) override;
  void webViewControllerDidFailLoadWithError(IVWebViewController&, const platform::ErrorRef& error) override;
  std::optional<bool> webViewControllerShouldStartLoadWithRequest(IVWebViewController&,
                                                                  const platform::URLRequest& request,
                                                                  platform::WebViewNavigationType type) override;
  std::optional<bool> webViewControllerShouldAutorotateToInterfaceOrientation(
      const IVWebViewController&, platform::InterfaceOrientation orientation) override;

 private:
  void store(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate);
  std::shared_ptr<IVWebViewController> makeController();
  // Remembers the kit's window and every window already off the screen.
  void collectWindowsToLeaveAlone();
  void close(bool animated);
  void closeShownPage();

  std::shared_ptr<IVWebViewController> webViewController_;
  std::shared_ptr<platform::NavigationController> navigationController_;
  bool isStatusBarHidden_ = false;
  bool isClosing_ = false;
  std::string requestUrl_;
  std::string webTitle_;
  std::weak_ptr<IVWebViewKitDelegate> delegate_;
  std::shared_ptr<platform::Window> window_;
  std::vector<std::shared_ptr<platform::Window>> windowsArray_;
  std::shared_ptr<platform::Window> keywindow_;
};

}  // namespace talvenor
