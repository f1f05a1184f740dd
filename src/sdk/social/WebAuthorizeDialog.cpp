/*
 * A modal authorize dialog that shows a platform's authorize page in a web view and closes itself
 * when a navigation reaches one of the subclass's watched addresses. The constructor fixes a fresh
 * "state" into the request parameters, and init() then builds the web view, the close button and
 * the activity indicator. show() loads the page, lays out for the status bar's orientation, puts
 * the dialog into a background view on a window, plays a three-step bounce and starts watching
 * orientation changes. Each navigation goes through webViewShouldStartLoadWithRequest, which ends
 * a watched redirect with hide() and one of the subclass's three reports, checking the state
 * before anything else.
 */
#include "sdk/social/WebAuthorizeDialog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Tools/share/UrlEndpoint.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread.h"
#include "platform/security/random.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"

namespace talvenor {

using platform::AffineTransform;
using platform::Color;
using platform::InterfaceOrientation;
using platform::Rect;

namespace {

// The entrance lasts this long in total: it grows to 1.1 in 0.2 s (0.3 / 1.5), shrinks to 0.9 in
// 0.15 s, then settles at 1.0 in 0.15 s.
constexpr double kTransitionSeconds = 0.3;
// Used by scale() on a pad when the design asks for it, so the dialog covers 0.6 of the
// application frame.
constexpr double kTabletScale = 0.6;
// The keys an error redirect's info is made of, when it carries them.
constexpr const char* kErrorKeys[] = {"error", "error_uri", "error_code", "error_description"};

bool isLandscape(InterfaceOrientation orientation) {
  return orientation == InterfaceOrientation::LandscapeRight || orientation == InterfaceOrientation::LandscapeLeft;
}

std::shared_ptr<platform::Application> application() { return platform::Application::sharedApplication(); }

}  // namespace

// authParams_ is declared before appRedirectURI_, so it is already moved in when the redirect
// address is read from it; a missing "redirect_uri" leaves the address empty.
WebAuthorizeDialog::WebAuthorizeDialog(Design design, TribQuery authParams)
    : design_(std::move(design)),
      authParams_(std::move(authParams)),
      appRedirectURI_(TribUtility::valueOf(authParams_, "redirect_uri").value_or("")),
      state_(platform::randomHexToken(16)) {
  // Drops every "state" the caller supplied, duplicates included, so exactly one state goes out
  // and it is this dialog's own. For example, {client_id, state=a, state=b} becomes {client_id,
  // state=<token>}.
  std::erase_if(authParams_, [](const auto& pair) { return pair.first == "state"; });
  authParams_.emplace_back("state", state_);
}

WebAuthorizeDialog::~WebAuthorizeDialog() { removeObservers(); }

// Calls self(), so the dialog must already be owned by a shared_ptr when this runs.
void WebAuthorizeDialog::init() {
  setBackgroundColor(Color::clearColor());
  setAutoresizesSubviews(true);
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  setContentMode(platform::ContentMode::Redraw);

  const auto me = self();
  webView_ = platform::WebView::create();
  webView_->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(me));
  webView_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  addSubview(webView_);

  closeButton_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  closeButton_->setImage(platform::Image::imageNamed(design_.closeImage), platform::kControlStateNormal);
  closeButton_->setTitleColor(Color::fromRGBA(167 / 255.0, 184 / 255.0, 216 / 255.0, 1), platform::kControlStateNormal);
  closeButton_->setTitleColor(Color::whiteColor(), platform::kControlStateHighlighted);
  closeButton_->titleLabel()->setFont(platform::Font::boldSystemFontOfSize(12));
  closeButton_->setShowsTouchWhenHighlighted(true);
  // The dialog owns the button, so the action holds the dialog weakly; a strong capture would keep
  // the two alive for each other.
  const std::weak_ptr<WebAuthorizeDialog> weak = me;
  closeButton_->addTarget(
      this,
      [weak](platform::Control&) {
        if (auto dialog = weak.lock()) dialog->cancel();
      },
      platform::kControlEventTouchUpInside);
  closeButton_->setAutoresizingMask(platform::kAutoresizingFlexibleRightMargin |
                                    platform::kAutoresizingFlexibleBottomMargin);
  addSubview(closeButton_);

  indicatorView_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
  indicatorView_->setAutoresizingMask(
      platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
      platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleBottomMargin);
  addSubview(indicatorView_);

  // Held here only until showWebView() hands it to the window and lets go of it.
  backgroundBeforeShown_ = platform::View::create();
}

// Relies on shared_from_this(), so it works only once a shared_ptr owns the dialog.
std::shared_ptr<WebAuthorizeDialog> WebAuthorizeDialog::self() {
  return std::static_pointer_cast<WebAuthorizeDialog>(shared_from_this());
}

std::shared_ptr<platform::View> WebAuthorizeDialog::modalBackgroundView() const {
  // Before show() this is the view the dialog still holds; after show() it is the window-held one
  // through the weak pointer, and it is null once nothing else holds it.
  return backgroundBeforeShown_ ? backgroundBeforeShown_ : background_.lock();
}

// ---- Drawing ----

void WebAuthorizeDialog::addRoundedRectToPath(platform::DrawingContext& context, const Rect& rect, double radius) {
  // Traces the outline clockwise: the top edge, the top-right quarter arc, the right edge, and so
  // on round to the top-left arc. For a rect of (0,0,100,50) with radius 10, it starts at (10,0),
  // runs to (90,0), and the first arc, centred at (90,10), ends at (100,10).
  const double pi = std::numbers::pi;
  context.moveToPoint(rect.minX() + radius, rect.minY());
  context.addLineToPoint(rect.maxX() - radius, rect.minY());
  context.addArc(rect.maxX() - radius, rect.minY() + radius, radius, -pi / 2, 0, false);
  context.addLineToPoint(rect.maxX(), rect.maxY() - radius);
  context.addArc(rect.maxX() - radius, rect.maxY() - radius, radius, 0, pi / 2, false);
  context.addLineToPoint(rect.minX() + radius, rect.maxY());
  context.addArc(rect.minX() + radius, rect.maxY() - radius, radius, pi / 2, pi, false);
  context.addLineToPoint(rect.minX(), rect.minY() + radius);
  context.addArc(rect.minX() + radius, rect.minY() + radius, radius, pi, 3 * pi / 2, false);
  context.closePath();
}

void WebAuthorizeDialog::drawRect(platform::DrawingContext& context, const Rect& rect, const Color& fill,
                                  double radius) {
  // Saving and restoring the graphics state keeps the fill colour from leaking into later drawing
  // in the same context.
  context.saveGState();
  context.setFillColor(fill);
  context.beginPath();
  // A radius of zero or less draws square corners.
  if (radius > 0) {
    addRoundedRectToPath(context, rect, radius);
  } else {
    context.addRect(rect);
  }
  context.closePath();
  context.fillPath();
  context.restoreGState();
}

void WebAuthorizeDialog::strokeLines(platform::DrawingContext& context, const Rect& rect, const Color& stroke) {
  // Each side is its own path, so all four are stroked one point wide, offset by half a point from
  // the rect's edges.
  const double x = rect.minX(), y = rect.minY(), width = rect.width(), height = rect.height();
  context.saveGState();
  context.setStrokeColor(stroke);
  context.setLineWidth(1);
  const auto line = [&context](double x1, double y1, double x2, double y2) {
    context.beginPath();
    context.moveToPoint(x1, y1);
    context.addLineToPoint(x2, y2);
    context.strokePath();
  };
  line(x + 0.5, y - 0.5, x + width, y - 0.5);                             // top
  line(x + 0.5, y + height - 0.5, x + width - 0.5, y + height - 0.5);     // bottom
  line(x + width - 0.5, y, x + width - 0.5, y + height);                  // right
  line(x + 0.5, y, x + 0.5, y + height);                                  // left
  context.restoreGState();
}

void WebAuthorizeDialog::drawRect(const Rect& rect) {
  platform::DrawingContext* context = platform::DrawingContext::current();
  // With no current drawing context, nothing is drawn.
  if (!context) return;
  drawRect(*context, rect, Color::fromRGBA(0.3, 0.3, 0.3, 0.8), 0);
  // The border sits about 10 points inside the translucent fill. For a rect of (0,0,320,480), the
  // border is drawn at (10,11,300,459).
  const Rect inner(std::ceil(rect.minX() + 10), std::ceil(rect.minY() + 10) + 1, rect.width() - 20,
                   rect.height() - 21);
  strokeLines(*context, inner, Color::fromRGBA(0.3, 0.3, 0.3, 1));
}

// ---- Layout ----

bool WebAuthorizeDialog::shouldRotateToOrientation(InterfaceOrientation orientation) const {
  // previousOrientation_ is set by sizeToFitOrientation, so an orientation that has already been
  // laid out is not done again.
  if (orientation == previousOrientation_) return false;
  const int value = static_cast<int>(orientation);
  // Raw orientation values outside 1 to 4 are refused.
  return value >= 1 && value <= 4;
}

AffineTransform WebAuthorizeDialog::transformForOrientation() {
  switch (application()->statusBarOrientation()) {
    case InterfaceOrientation::PortraitUpsideDown:
      return AffineTransform::makeRotation(-std::numbers::pi);
    case InterfaceOrientation::LandscapeRight:
      return AffineTransform::makeRotation(std::numbers::pi / 2);
    case InterfaceOrientation::LandscapeLeft:
      return AffineTransform::makeRotation(std::numbers::pi * 1.5);
    // Portrait and any other value get no rotation.
    default:
      return AffineTransform::identity();
  }
}

double WebAuthorizeDialog::scale() const {
  const bool tablet = platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
  return design_.scaledDownOnTablet && tablet ? kTabletScale : 1.0;
}

void WebAuthorizeDialog::sizeToFitOrientation(bool transform) {
  // Clears the rotation first, so the frame below is set on unrotated geometry.
  if (transform) setTransform(AffineTransform::identity());
  const Rect frame = application()->applicationFrame();
  const double s = scale();
  // Recording this orientation is what lets shouldRotateToOrientation skip later notifications
  // that bring no change.
  previousOrientation_ = application()->statusBarOrientation();
  // On a tablet frame of 768 x 1004 at scale 0.6, this gives floor(460.8) = 460 by floor(602.4) =
  // 602. In landscape the two are swapped, so the rotation applied afterwards turns the dialog
  // upright.
  const double width = std::floor(frame.width() * s);
  const double height = std::floor(frame.height() * s);
  setFrame(isLandscape(previousOrientation_) ? Rect(0, 0, height, width) : Rect(0, 0, width, height));
  // From the unscaled half sizes, so a scaled dialog stays centred.
  setCenter(platform::Point{frame.minX() + std::ceil(frame.width() / 2), frame.minY() + std::ceil(frame.height() / 2)});
  if (transform) setTransform(transformForOrientation());
}

void WebAuthorizeDialog::updateWebOrientation() {
  // Lets the page's own style react to landscape through a body attribute, and removes the
  // attribute again in portrait.
  webView_->stringByEvaluatingJavaScriptFromString(isLandscape(application()->statusBarOrientation())
                                                      ? "document.body.setAttribute('orientation', 90);"
                                                      : "document.body.removeAttribute('orientation');");
}

void WebAuthorizeDialog::deviceOrientationDidChange() {
  // The resize is animated over the status bar's rotation time, so it moves together with the
  // system's rotation.
  if (!shouldRotateToOrientation(application()->statusBarOrientation())) return;
  platform::View::beginAnimations("", nullptr);
  platform::View::setAnimationDuration(platform::kStatusBarRotationDuration);
  platform::View::setAnimationCurve(platform::kAnimationOptionCurveEaseInOut);
  sizeToFitOrientation(true);
  platform::View::commitAnimations();
}

// ---- Showing and closing ----

void WebAuthorizeDialog::load() {
  webView_->loadRequest(platform::URLRequest(platform::URL::URLWithString(authorizePageURL())));
}

// The page starts loading first. The web view is inset 11 points to sit inside the drawn border,
// and the indicator is centred only after the web view has its frame. Observers are added last,
// once the dialog is on screen.
void WebAuthorizeDialog::show() {
  load();
  sizeToFitOrientation(false);
  closeButton_->sizeToFit();
  // sizeToFit is overridden here by a fixed 29-point square near the top-left corner.
  closeButton_->setFrame(Rect(2, 2, 29, 29));
  webView_->setFrame(Rect(11, 11, frame().width() - 22, frame().height() - 21));
  showWebView();
  showIndicator();
  addObservers();
}

void WebAuthorizeDialog::showWebView() {
  auto window = application()->keyWindow();
  // With no key window, the first window is used instead.
  if (!window) {
    const auto windows = application()->windows();
    if (!windows.empty()) window = windows.front();
  }
  const auto background = modalBackgroundView();
  // With no window, or with the background already gone, the dialog is not attached, yet it still
  // plays the entrance animation.
  if (window && background) {
    background->setFrame(window->frame());
    background->addSubview(self());
    window->addSubview(background);
    background_ = background;
    // From here on the window alone keeps the background alive, and the dialog holds it only
    // weakly.
    backgroundBeforeShown_.reset();
  }
  const std::weak_ptr<WebAuthorizeDialog> weak = self();
  // The entrance begins from almost nothing, a 0.001 scale on top of the orientation's rotation.
  setTransform(transformForOrientation().scale(0.001, 0.001));
  platform::View::beginAnimations("", nullptr);
  platform::View::setAnimationDuration(kTransitionSeconds / 1.5);
  platform::View::setAnimationDidStop([weak](const std::string&, bool, void*) {
    if (auto dialog = weak.lock()) dialog->bounce1AnimationStopped();
  });
  setTransform(transformForOrientation().scale(1.1, 1.1));
  platform::View::commitAnimations();
}

// Second bounce step: the weak capture lets a dialog that has already been released skip the last
// step.
void WebAuthorizeDialog::bounce1AnimationStopped() {
  const std::weak_ptr<WebAuthorizeDialog> weak = self();
  platform::View::beginAnimations("", nullptr);
  platform::View::setAnimationDuration(kTransitionSeconds / 2);
  platform::View::setAnimationDidStop([weak](const std::string&, bool, void*) {
    if (auto dialog = weak.lock()) dialog->bounce2AnimationStopped();
  });
  setTransform(transformForOrientation().scale(0.9, 0.9));
  platform::View::commitAnimations();
}

// Final step: back to the plain orientation transform, with no scale.
void WebAuthorizeDialog::bounce2AnimationStopped() {
  platform::View::beginAnimations("", nullptr);
  platform::View::setAnimationDuration(kTransitionSeconds / 2);
  setTransform(transformForOrientation());
  platform::View::commitAnimations();
}

void WebAuthorizeDialog::addObservers() {
  // The flag keeps the observer from being registered twice, and lets removeObservers run safely
  // from both hide() and the destructor.
  if (observing_) return;
  observing_ = true;
  const std::weak_ptr<WebAuthorizeDialog> weak = self();
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, platform::kDeviceOrientationDidChangeNotification, nullptr, [weak](const platform::Notification&) {
        if (auto dialog = weak.lock()) dialog->deviceOrientationDidChange();
      });
}

void WebAuthorizeDialog::removeObservers() {
  if (!observing_) return;
  observing_ = false;
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void WebAuthorizeDialog::showIndicator() {
  indicatorView_->sizeToFit();
  indicatorView_->startAnimating();
  // The indicator and the web view are both subviews of the dialog, so the web view's centre is
  // already in the indicator's coordinates.
  indicatorView_->setCenter(webView_->center());
}

void WebAuthorizeDialog::hideIndicator() { indicatorView_->stopAnimating(); }

void WebAuthorizeDialog::hide() {
  // Stops orientation handling before the dialog leaves the screen.
  removeObservers();
  // The web view may still call back while the dialog waits to leave the
  // screen; it stops being the web view's delegate at once.
  webView_->setDelegate({});
  webView_->stopLoading();
  // Ends the in-flight work here, because once the delegate is cleared no finish or failure
  // callback can end it.
  pageLoading_.reset();
  // Held until it has left the screen, whoever else lets go of it.
  platform::performOnMainThread([alive = self()] { alive->removeFromScreen(); }, false);
}

void WebAuthorizeDialog::removeFromScreen() {
  removeFromSuperview();
  // The background exists only while the window still holds it, so this is skipped if it is
  // already gone.
  if (const auto background = background_.lock()) background->removeFromSuperview();
}

void WebAuthorizeDialog::cancel() {
  // Hides first, so the subclass's cancel report sees a dialog that is already leaving.
  hide();
  reportCancel();
}

// ---- Web view delegate ----

platform::DictionaryRef WebAuthorizeDialog::errorInfoOf(const std::string& url) {
  // Only the error keys the URL actually carries are set, so a redirect with none of them yields
  // an empty dictionary.
  auto info = platform::Dictionary::make();
  for (const char* key : kErrorKeys) {
    if (const auto value = TribUtility::getParamValueFromUrl(url, key)) info->setObject(*value, key);
  }
  return info;
}

bool WebAuthorizeDialog::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                           platform::WebViewNavigationType) {
  // A request without a URL loads as normal.
  if (!request.url()) return true;
  const platform::URL& page = *request.url();
  const auto addresses = watchedAddresses();
  // Watched addresses that do not parse as URLs are skipped.
  const bool watched = std::any_of(addresses.begin(), addresses.end(), [&page](const std::string& address) {
    const auto redirect = platform::URL::URLWithString(address);
    return redirect && sameEndpoint(page, *redirect);
  });
  // Returning true lets the navigation load; returning false blocks it.
  if (!watched) return true;
  const std::string& url = page.absoluteString();
  // The platforms' own "error_code", or the standard OAuth 2.0 "error"
  // (RFC 6749), in the query or the fragment.
  const bool carriesError = TribUtility::getParamValueFromUrl(url, "error_code").has_value() ||
                            TribUtility::getParamValueFromUrl(url, "error").has_value();
  const bool carriesGrant = TribUtility::getParamValueFromUrl(url, design_.successKey).has_value();
  // A watched navigation that carries neither an error nor a grant is blocked, and the dialog
  // stays open.
  if (!carriesError && !carriesGrant) return false;
  // Keeps the dialog alive through the reports, which may let go of it.
  const auto alive = self();
  hide();
  // A missing state is an empty optional, which never equals state_. The state is checked before
  // the error, so an error redirect with the wrong state is reported as invalid_state, not as its
  // own error.
  if (TribUtility::getParamValueFromUrl(url, "state") != state_) {
    reportFailure(platform::Dictionary::make(
        {{"error", "invalid_state"},
         {"error_description", "the authorization reply does not answer this dialog's request"}}));
  } else if (carriesError) {
    reportFailure(errorInfoOf(url));
  } else {
    reportSuccess(url);
  }
  return false;
}

void WebAuthorizeDialog::webViewDidStartLoad(platform::WebView&) {
  // Only the first start opens a scope, so several loads that overlap share one.
  if (!pageLoading_) pageLoading_.emplace();
}

void WebAuthorizeDialog::webViewDidFinishLoad(platform::WebView&) {
  // Any finish ends the scope, even if other loads that started earlier are still running.
  pageLoading_.reset();
  hideIndicator();
}

void WebAuthorizeDialog::webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef&) {
  // A failed load ends the scope and hides the indicator just as a finish does.
  pageLoading_.reset();
  hideIndicator();
}

}  // namespace talvenor
