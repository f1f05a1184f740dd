/*
 * Shows one web page in its own window that slides in from the left, and acts as the page
 * controller's delegate, passing its events on to the kit's own weak delegate. open builds the
 * window, the navigation controller and the page controller, remembers the key window and hands a
 * list of windows to TcApiTool's move out. close hands the same list back for the move in, slides
 * the window out and ends in closeWindow, which drops everything and makes the old key window key
 * again. isClosing_ lets each close run once, even though closing the page reports back into the
 * kit, which then closes again.
 */
#include "sdk/PimApi/IVWebViewKit.h"

#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view.h"
#include "platform/net/network_errors.h"
#include "sdk/PimApi/IVWebNavigationController.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

constexpr double kNormalWindowLevel = 0;

platform::Rect screenBounds() { return platform::Screen::mainScreen().bounds(); }

}  // namespace

IVWebViewKit::IVWebViewKit(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate)
    : requestUrl_(std::move(url)), webTitle_(std::move(webTitle)), delegate_(std::move(delegate)) {}

IVWebViewKit::~IVWebViewKit() {
  // Both delegate links are cut first, so the teardown in closeWindow reports the close to nobody.
  delegate_.reset();
  if (webViewController_) webViewController_->setDelegate({});
  closeWindow();
}

void IVWebViewKit::store(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate) {
  requestUrl_ = std::move(url);
  webTitle_ = std::move(webTitle);
  delegate_ = std::move(delegate);
}

std::shared_ptr<IVWebViewController> IVWebViewKit::makeController() {
  // The kit is the new controller's delegate, held weakly.
  return std::make_shared<IVWebViewController>(requestUrl_, webTitle_, weak_from_this());
}

// ---- Showing -------------------------------------------------------------------

bool IVWebViewKit::open() {
  closeShownPage();
  // Remembered so that closeWindow can make it key again.
  keywindow_ = platform::Application::sharedApplication()->keyWindow();

  const platform::Rect screen = screenBounds();
  // Example: a 320-point-wide screen gives a starting frame at x = -320, and the animation below
  // moves it to x = 0.
  window_ = platform::Window::create(screen.offsetBy(-screen.width(), 0));
  window_->setWindowLevel(kNormalWindowLevel);
  window_->makeKeyAndVisible();
  platform::View::beginAnimations(kMoveIntoFrame, nullptr);
  platform::View::setAnimationDuration(kMoveIntoFrameDuration);
  window_->setFrame(screen);
  platform::View::commitAnimations();

  webViewController_ = makeController();
  navigationController_ = IVWebNavigationController::create(webViewController_);
  platform::NavigationItem& item = webViewController_->navigationItem();
  item.setTitle(webTitle_);
  std::weak_ptr<IVWebViewKit> weakSelf = weak_from_this();
  // The button holds the kit weakly, so a button that outlives the kit does nothing.
  item.setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(
      kCloseTitle, platform::BarButtonItemStyle::Bordered, [weakSelf](platform::BarButtonItem&) {
        if (auto self = weakSelf.lock()) self->onClickClose();
      }));
  window_->setRootViewController(navigationController_);
  if (IVWebViewController::isLocalPage(platform::URL::URLWithString(requestUrl_))) {
    // Local pages get no navigation bar; it is hidden without animation.
    navigationController_->setNavigationBarHidden(true, false);
  }

  collectWindowsToLeaveAlone();
  // The list is built after the new window is shown, so it holds that window and any window
  // already wholly off screen; close hands the same list back.
  TcApiTool::MoveAllWindowOutOfScreen(windowsArray_, true);
  return true;
}

void IVWebViewKit::collectWindowsToLeaveAlone() {
  windowsArray_ = {window_};
  for (const auto& window : TcApiTool::windowsEntirelyOffScreen()) {
    if (window != window_) windowsArray_.push_back(window);
  }
}

// A page still shown is closed first, at once, with the other windows
// moved back, and reported to the owner it was opened for.
void IVWebViewKit::closeShownPage() {
  // A close already running is not restarted; closeWindow then drops the window at once either
  // way.
  if (window_ && !isClosing_) close(false);
  closeWindow();
}

bool IVWebViewKit::openWithUrl(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate) {
  closeShownPage();
  // Storing after the close means the old page's close report reaches the delegate it was opened
  // for, not the new one.
  store(std::move(url), std::move(webTitle), std::move(delegate));
  return open();
}

void IVWebViewKit::loadURL(std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate) {
  store(std::move(url), std::move(webTitle), std::move(delegate));
  if (!webViewController_) {
    open();
    return;
  }
  webViewController_->setWebTitle(webTitle_);
  // The delegate is set again because a reported close clears the controller's link to the kit.
  webViewController_->setDelegate(weak_from_this());
  webViewController_->setRequestURLStr(requestUrl_);
  webViewController_->loadURL();
}

std::shared_ptr<IVWebViewController> IVWebViewKit::getViewControllerWithUrl(
    std::string url, std::string webTitle, std::weak_ptr<IVWebViewKitDelegate> delegate) {
  store(std::move(url), std::move(webTitle), std::move(delegate));
  // No window or navigation controller is made; the caller presents the returned controller.
  webViewController_ = makeController();
  webViewController_->setWantsFullScreenLayout(true);
  return webViewController_;
}

void IVWebViewKit::doClose() { close(true); }

void IVWebViewKit::doCloseWithNotAnimation() { close(false); }

void IVWebViewKit::close(bool animated) {
  // Nothing happens without a window or while a close is already running; isClosing_ stays set
  // until closeWindow ends.
  if (!window_ || isClosing_) return;
  isClosing_ = true;
  TcApiTool::MoveAllWindowIntoScreen(windowsArray_, animated);
  windowsArray_.clear();
  // The frame is shifted left by the screen's width, the way the window came in.
  const platform::Rect out = window_->frame().offsetBy(-screenBounds().width(), 0);
  if (!animated) {
    window_->setFrame(out);
    closeWindow();
    return;
  }
  std::weak_ptr<IVWebViewKit> weakSelf = weak_from_this();
  platform::View::beginAnimations(kMoveOutOfFrame, nullptr);
  platform::View::setAnimationDuration(kMoveOutOfFrameDuration);
  platform::View::setAnimationDidStop([weakSelf](const std::string& animationID, bool finished, void*) {
    auto self = weakSelf.lock();
    // Only a finished run of this animation drops the window, and the weak reference ignores a kit
    // that is already gone.
    if (self && finished && animationID == kMoveOutOfFrame) self->closeWindow();
  });
  window_->setFrame(out);
  platform::View::commitAnimations();
}

void IVWebViewKit::closeWindow() {
  if (!window_) return;
  // The page reports its close as its controller goes; the kit is closing
  // by then, so that report moves no window.
  isClosing_ = true;
  if (keywindow_) keywindow_->makeKeyWindow();
  keywindow_ = nullptr;
  // Keep the window alive while its controllers go.
  const std::shared_ptr<platform::Window> window = window_;
  window->setRootViewController(nullptr);
  window->setHidden(true);
  window_ = nullptr;
  windowsArray_.clear();
  webViewController_ = nullptr;
  navigationController_ = nullptr;
  // Cleared last so that the kit can open and close again.
  isClosing_ = false;
}

// ---- Page operations -----------------------------------------------------------

void IVWebViewKit::setLeftNavigationBarButton(const std::optional<std::string>& title,
                                              const std::optional<std::string>& bindingJS) {
  if (webViewController_) {
    webViewController_->navigationItem().setLeftBarButtonItem(createNavigationBarButton(title, bindingJS));
  }
}

void IVWebViewKit::setRightNavigationBarButton(const std::optional<std::string>& title,
                                               const std::optional<std::string>& bindingJS) {
  if (webViewController_) {
    webViewController_->navigationItem().setRightBarButtonItem(createNavigationBarButton(title, bindingJS));
  }
}

std::shared_ptr<platform::BarButtonItem> IVWebViewKit::createNavigationBarButton(
    const std::optional<std::string>& title, const std::optional<std::string>& bindingJS) {
  // The script travels with the button (its "KBindingJS").
  std::weak_ptr<IVWebViewKit> weakSelf = weak_from_this();
  platform::BarButtonItem::Action onClickBarButton = [weakSelf, bindingJS](platform::BarButtonItem&) {
    auto self = weakSelf.lock();
    // The script runs in whatever page the kit shows at click time; a button without a script does
    // nothing.
    if (!self || !bindingJS || !self->webViewController_ || !self->webViewController_->webview()) return;
    self->webViewController_->webview()->stringByEvaluatingJavaScriptFromString(*bindingJS);
  };
  // A title equal to the cancel or the done title gets the system item; any other title gets a
  // bordered button, with none shown as empty text.
  if (title == kCancelTitle) {
    return std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Cancel, onClickBarButton);
  }
  if (title == kDoneTitle) {
    return std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Done, onClickBarButton);
  }
  return std::make_shared<platform::BarButtonItem>(title.value_or(""), platform::BarButtonItemStyle::Bordered,
                                                   onClickBarButton);
}

void IVWebViewKit::setNavigationTitle(const std::optional<std::string>& title) {
  if (webViewController_) webViewController_->navigationItem().setTitle(title.value_or(""));
}

void IVWebViewKit::setNavigationBarHidden(const std::optional<std::string>& hidden,
                                          const std::optional<std::string>& animated) {
  if (!navigationController_) return;
  // Each text is read as a boolean value; none is passed as empty text.
  navigationController_->setNavigationBarHidden(platform::Value(hidden.value_or("")).boolValue(),
                                                platform::Value(animated.value_or("")).boolValue());
}

void IVWebViewKit::onClickClose() {
  // When the controller still reports to the kit, its close comes back through
  // webViewControllerDidCloseWithLastError, which starts the animated close; the doClose that
  // follows then finds isClosing_ set and returns.
  if (webViewController_) webViewController_->doClose();
  doClose();
}

// ---- IVWebViewControllerDelegate ---------------------------------------------

void IVWebViewKit::webViewControllerDidCloseWithLastError(IVWebViewController&, const platform::ErrorRef& error) {
  if (auto delegate = delegate_.lock()) delegate->webViewKitDidFinishedWithError(*this, error);
  // Runs after the owner is told, so a close started elsewhere still slides the window out; if the
  // kit is already closing, this returns at once.
  doClose();
}

void IVWebViewKit::webViewControllerDidFailLoadWithError(IVWebViewController&, const platform::ErrorRef& error) {
  auto delegate = delegate_.lock();
  if (!delegate || !error) return;
  // Cancelled loads go to the owner as content errors, interrupted frame loads are dropped, and
  // every other error goes as a network error.
  if (error->domain() == platform::NSURLErrorDomain && error->code() == platform::NSURLErrorCancelled) {
    delegate->webViewKitDidLoadWithContentError(*this, error);
  } else if (error->domain() == platform::kWebKitErrorDomain &&
             error->code() == platform::kWebKitErrorFrameLoadInterrupted) {
    return;
  } else {
    delegate->webViewKitDidLoadWithNetworkError(*this, error);
  }
}

std::optional<bool> IVWebViewKit::webViewControllerShouldStartLoadWithRequest(IVWebViewController&,
                                                                              const platform::URLRequest& request,
                                                                              platform::WebViewNavigationType type) {
  const std::optional<platform::URL>& url = request.url();
  // The scheme is compared without regard to case, so an upper-case scheme is still handled by
  // performLink and the owner is not asked.
  if (url && platform::caseInsensitiveCompare(url->scheme().value_or(""), kLinkScheme) == 0) {
    performLink(*url);
    return false;  // a link of the kit is never loaded
  }
  auto delegate = delegate_.lock();
  return delegate ? delegate->webViewKitShouldStartLoadWithRequest(*this, request, type).value_or(true) : true;
}

std::optional<bool> IVWebViewKit::webViewControllerShouldAutorotateToInterfaceOrientation(
    const IVWebViewController&, platform::InterfaceOrientation orientation) {
  auto delegate = delegate_.lock();
  // No delegate, or no answer from it, allows rotation.
  return delegate ? delegate->webViewKitShouldAutorotateToInterfaceOrientation(*this, orientation).value_or(true)
                  : true;
}

}  // namespace talvenor
