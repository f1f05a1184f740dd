/*
 * Runs the avatar crop screen. viewDidLoad builds a scroll view holding the picture under a fixed
 * square between two translucent bars, adds a toolbar and a nickname header, and starts a waiting
 * indicator that setImage stops. A tap on choose runs a short timer, checks that the portal host
 * is reachable, cuts the square under the frame (or the centre square when the owner answers -1)
 * and hands it to the delegate, keeping the returned number in seq_. The owner's answer comes
 * through setViewControllerResponse and shows a notice; when the notice ends and isCancelled_ is
 * set, the delegate is asked to close the screen. The choose delay and the notice removal share
 * one timer slot, so scheduling one drops the other.
 */
#include "sdk/PimApi/SetHeadImageViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/string_drawing.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/IVOSDKReachability.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/SdkResourceBundle.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

using platform::Rect;
using platform::Size;

// Font sizes in points for the nickname header and for the toolbar hint.
constexpr double kNickFontSize = 18;
constexpr double kHintFontSize = 14;
// The y of the header's icon and nickname inside the top bar; the icon and the text sit kIconGap
// points apart.
constexpr double kHeaderTop = 25;
constexpr double kIconGap = 3.5;
constexpr double kButtonWidth = 60;
// From this system version the cancel button is tinted black.
constexpr double kTintedButtonsVersion = 5.0;

// The picture redrawn at a size (at least one pixel a side), as a drawing
// context of scale 1 would: pixels and points alike.
std::shared_ptr<platform::Image> imageWithImage(const platform::Image& image, double width, double height) {
  // Rounds to whole pixels and clamps to 1, so a tiny scaled side such as 0.3 from a very thin
  // picture still gives a 1-pixel image rather than a zero size.
  const int w = std::max(1, static_cast<int>(std::lround(width)));
  const int h = std::max(1, static_cast<int>(std::lround(height)));
  const auto resampled = image.imageResampledToPixelSize(w, h);
  // Rewraps at scale 1 and upright orientation, so the result's size in points equals its pixel
  // size; gives none when resampling fails.
  return resampled ? platform::Image::imageWithImage(*resampled, 1, platform::ImageOrientation::Up) : nullptr;
}

// The pixels under `rect` (pixel coordinates of the picture).
std::shared_ptr<platform::Image> getSubImage(const platform::Image& image, const Rect& rect) {
  // The rect is in pixel coordinates, so callers first divide view points by the zoom.
  return image.imageByCroppingToPixelRect(rect);
}

// A square handed over is never larger than the cap.
std::shared_ptr<platform::Image> cappedSquare(std::shared_ptr<platform::Image> square, double side) {
  // A missing square, or one whose requested side is within 640, passes unchanged; a side of 800
  // is redrawn at 640 x 640. The test uses the requested side, not the cropped image's size.
  if (!square || side <= SetHeadImageViewController::kMaxSquareSide) return square;
  return imageWithImage(*square, SetHeadImageViewController::kMaxSquareSide,
                        SetHeadImageViewController::kMaxSquareSide);
}

// UTF-16 high surrogates, the first unit of a pair that encodes a character outside the basic
// plane.
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

SetHeadImageViewController::SetHeadImageViewController(std::optional<std::string> fileName,
                                                       std::weak_ptr<setHeadImageDelegate> delegate,
                                                       std::optional<std::string> appId)
    : delegate_(std::move(delegate)), appId_(std::move(appId)) {
  // An absent or empty name becomes kDefaultFileName, so fileName_ holds a non-empty name after
  // construction.
  fileName_ = fileName && !fileName->empty() ? std::move(fileName) : std::optional<std::string>(kDefaultFileName);
  setWantsFullScreenLayout(true);
}

SetHeadImageViewController::~SetHeadImageViewController() {
  // Unhooks everything that could call back into this screen: the foreground observer, pending
  // performs, the timer, the notice's animation and the scroll view's delegate pointer.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  platform::RunLoop::cancelPreviousPerformRequests(this);
  seq_ = -1;
  dropTimer();
  if (notify_) notify_->setIsAnimating(false);
  if (scrollView_) scrollView_->setDelegate(nullptr);
}

// ---- Nickname ----------------------------------------------------------------------

std::optional<std::string> SetHeadImageViewController::stringByIVOSDKTruncateWithDotAtLimit(
    int limit, const std::optional<std::string>& text) {
  // None in gives none out.
  if (!text) return std::nullopt;
  // Counts in UTF-16 units: a unit below 256 costs 1 and any other unit costs 2, so each half of a
  // surrogate pair costs 2.
  const std::u16string units = platform::toUtf16(*text);
  int left = limit;
  for (size_t i = 0; i < units.size(); ++i) {
    // With limit 24, twelve CJK units cost 24 and fit exactly. A 13th finds left 0 < 2, so i is 12
    // and the cut falls at 11, keeping 11 characters plus the mark.
    const int cost = units[i] < 256 ? 1 : 2;
    if (left >= cost) {
      left -= cost;
      continue;
    }
    // Cut before the unit preceding the one that does not fit, leaving
    // room for the mark; a surrogate pair there goes whole.
    size_t cut = i > 0 ? i - 1 : 0;
    if (cut > 0 && isHighSurrogate(units[cut - 1])) --cut;
    return platform::fromUtf16(std::u16string_view(units).substr(0, cut)) + "…";
  }
  // Everything fit, so the text comes back unchanged with no mark.
  return text;
}

void SetHeadImageViewController::setNick(const std::optional<std::string>& nick) {
  // Stores the truncated nickname even before the view loads, so buildHeader can show it later.
  nick_ = stringByIVOSDKTruncateWithDotAtLimit(kNickLimit, nick);
  // Before the view loads the labels do not exist; buildHeader picks up nick_ then.
  if (!isViewLoaded()) return;
  nickLabel_->setText(nick_);
  const double width = view()->bounds().width();
  // Measures the text on one line (unbounded width, the label's height), so the icon and the text
  // can be centred as one group.
  const Size text = platform::sizeWithFont(nick_.value_or(""), nickLabel_->font(),
                                           Size{std::numeric_limits<double>::max(), nickLabel_->frame().height()});
  const Size icon = pimImage_->frame().size;
  // Centres icon and text together: a width of 320, text 100 and icon 18 give the icon x 101 and
  // the text x 122.5.
  const double iconX = (width - text.width - icon.width) / 2;
  pimImage_->setFrame(Rect(iconX, kHeaderTop, icon.width, icon.height));
  nickLabel_->setFrame(Rect(iconX + icon.width + kIconGap, kHeaderTop, text.width, text.height));
}

std::optional<bool> SetHeadImageViewController::setViewControllerData(const platform::DictionaryRef& data) {
  // A missing dictionary, or a nick that is not a string, reads as null; a missing or empty nick
  // answers NO and leaves the header untouched.
  const std::string* nick = data ? data->objectForKey(kNickKey).asString() : nullptr;
  if (!nick || nick->empty()) return false;
  setNick(*nick);
  return true;
}

std::optional<bool> SetHeadImageViewController::setViewControllerResponse(
    const std::shared_ptr<APIResponse>& response) {
  if (!response) return false;
  setUserHeadPicResponse(response);
  return true;
}

// ---- Layout --------------------------------------------------------------------------

void SetHeadImageViewController::viewDidLoad() {
  // No upload is pending when the screen appears.
  seq_ = -1;
  auto application = platform::Application::sharedApplication();
  // Remembers the caller's status-bar state, so viewWillDisappear can restore it after it is
  // hidden here.
  lastControllerStatusBarHidden_ = application->isStatusBarHidden();
  application->setStatusBarHidden(true, false);

  const Rect bounds = view()->bounds();
  const double width = bounds.width();
  const double height = bounds.height();
  // The two bars share the height left above and below the width-sized square: 320 x 480 gives 80
  // each, placing the square from y 80 to 400.
  const double barHeight = (height - width) / 2;

  scrollView_ = std::make_shared<platform::ScrollView>(Rect(0, 0, width, height));
  scrollView_->setBackgroundColor(platform::Color::blackColor());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  // As delegate, the screen supplies headImage_ as the zoom view and reports each drag.
  scrollView_->setDelegate(this);
  view()->addSubview(scrollView_);
  headImage_ = std::make_shared<platform::ImageView>(Rect(0, 0, width, height));
  headImage_->setBackgroundColor(platform::Color::clearColor());
  scrollView_->addSubview(headImage_);
  // Fits a picture that was set before the view loaded; resetImage returns early when there is
  // none.
  resetImage();

  topView_ = std::make_shared<platform::View>(Rect(0, 0, width, barHeight));
  bottomView_ = std::make_shared<platform::View>(Rect(0, width + barHeight, width, barHeight));
  for (const auto& bar : {topView_, bottomView_}) {
    bar->setBackgroundColor(platform::Color::blackColor());
    bar->setAlpha(kBarAlpha);
    view()->addSubview(bar);
  }

  destRectView_ = std::make_shared<DestRectView>(Rect(0, barHeight, width, width));
  destRectView_->setBackgroundColor(platform::Color::clearColor());
  // Lets touches pass through the frame to the scroll view below it.
  destRectView_->setUserInteractionEnabled(false);
  view()->addSubview(destRectView_);

  // Order matters: buildToolbar adds the toolbar to bottomView_, and buildHeader adds its views to
  // topView_, so both bars must exist first.
  buildToolbar(barHeight);
  buildHeader(barHeight);

  isSetUserPic_ = false;
  // The observer holds the screen weakly, so a notification that arrives after the screen is gone
  // does nothing.
  std::weak_ptr<SetHeadImageViewController> weakSelf = self<SetHeadImageViewController>();
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, platform::kApplicationDidBecomeActiveNotification, nullptr, [weakSelf](const platform::Notification&) {
        if (auto self = weakSelf.lock()) self->onClickApp();
      });
  // Start of the time measured by the first choose report and by the cancel report.
  enterTime_ = platform::Clock::now();
  // The indicator spins until setImage delivers a picture.
  startIndicator();
}

void SetHeadImageViewController::buildToolbar(double barHeight) {
  const double width = view()->bounds().width();
  // In bottomView_'s coordinates, this puts the toolbar against the lower edge of the bar: with a
  // bar of 80 it starts at y 25.
  toolbar_ = std::make_shared<platform::Toolbar>(Rect(0, barHeight - kToolbarHeight, width, kToolbarHeight));
  toolbar_->setBarStyle(platform::BarStyle::BlackTranslucent);
  std::weak_ptr<SetHeadImageViewController> weakSelf = self<SetHeadImageViewController>();
  // Each button's closure holds the screen weakly.
  cancelBtn_ = std::make_shared<platform::BarButtonItem>(
      kCancelTitle, platform::BarButtonItemStyle::Done, [weakSelf](platform::BarButtonItem&) {
        if (auto self = weakSelf.lock()) self->cancelBtnClick();
      });
  cancelBtn_->setWidth(kButtonWidth);
  if (TcApiTool::systemVersion() >= kTintedButtonsVersion) cancelBtn_->setTintColor(platform::Color::blackColor());
  selectBtn_ = std::make_shared<platform::BarButtonItem>(
      kSelectTitle, platform::BarButtonItemStyle::Done, [weakSelf](platform::BarButtonItem&) {
        if (auto self = weakSelf.lock()) self->selectBtnClick();
      });
  selectBtn_->setWidth(kButtonWidth);
  // The flexible space pushes cancel to the left and choose to the right.
  toolbar_->setItems({cancelBtn_, std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace),
                      selectBtn_});
  bottomView_->addSubview(toolbar_);

  // The hint is centred on the toolbar, between the two buttons.
  lable_ = std::make_shared<platform::Label>(Rect(0, 0, 90, 30));
  lable_->setText(std::string(kHintText));
  lable_->setFont(platform::Font::systemFontOfSize(kHintFontSize));
  lable_->setTextColor(platform::Color::whiteColor());
  lable_->setBackgroundColor(platform::Color::clearColor());
  lable_->setNumberOfLines(1);
  lable_->setTextAlignment(platform::TextAlignment::Center);
  lable_->setCenter(platform::Point{toolbar_->bounds().midX(), toolbar_->bounds().midY()});
  toolbar_->addSubview(lable_);
}

void SetHeadImageViewController::buildHeader(double headerHeight) {
  const double width = view()->bounds().width();
  nickLabel_ = std::make_shared<platform::Label>(Rect(0, kHeaderTop, width, headerHeight / 2));
  nickLabel_->setFont(platform::Font::systemFontOfSize(kNickFontSize));
  nickLabel_->setTextColor(platform::Color::whiteColor());
  nickLabel_->setBackgroundColor(platform::Color::clearColor());
  nickLabel_->setTextAlignment(platform::TextAlignment::Center);
  nickLabel_->setNumberOfLines(1);
  nickLabel_->setText(nick_);
  // Only the horizontal centre is set here; setNick later replaces both frames to centre the icon
  // and the text together.
  nickLabel_->setCenter(platform::Point{topView_->bounds().midX(), nickLabel_->center().y});
  topView_->addSubview(nickLabel_);

  pimImage_ = std::make_shared<platform::ImageView>(Rect(30, 20, 18, 20));
  // A missing icon resource leaves the image view empty, because sdkResourceImage gives nullptr.
  pimImage_->setImage(sdkResourceImage(kPimIconImage));
  pimImage_->setCenter(platform::Point{topView_->bounds().midX(), pimImage_->center().y});
  topView_->addSubview(pimImage_);
}

// ---- The picture -------------------------------------------------------------------

void SetHeadImageViewController::setImage(const std::shared_ptr<platform::Image>& picture) {
  image_ = picture;
  if (picture) {
    const Size size = picture->size();
    // A 4000 x 3000 picture exceeds 2048² and becomes 2048 x 1536; a 3000 x 1000 picture
    // (3,000,000 < 4,194,304) is kept, even though one side exceeds 2048.
    if (size.width * size.height > kMaxPictureArea) {
      image_ = size.width > size.height
                   ? imageWithImage(*picture, kMaxPictureSide, size.height * kMaxPictureSide / size.width)
                   : imageWithImage(*picture, size.width * kMaxPictureSide / size.height, kMaxPictureSide);
    }
  }
  // A null picture clears image_, so resetImage returns early and headImage_ keeps what it showed;
  // the indicator stops either way.
  resetImage();
  stopIndicator();
}

void SetHeadImageViewController::resetImage() {
  // Before viewDidLoad there is no scroll view, and a zero-sized picture would divide by zero
  // below, so both cases return early.
  if (!image_ || !scrollView_) return;
  const Size picture = image_->size();
  if (picture.width <= 0 || picture.height <= 0) return;
  // Scales the shorter side to kCropSide, so the picture covers the square: 2048 x 1536 becomes
  // about 426.7 x 320.
  const Size display = picture.width > picture.height
                           ? Size{picture.width * kCropSide / picture.height, kCropSide}
                           : Size{kCropSide, picture.height * kCropSide / picture.width};

  // Back to the unzoomed picture first, so the new zoom always takes.
  scrollView_->setMinimumZoomScale(std::min(1.0, scrollView_->zoomScale()));
  scrollView_->setMaximumZoomScale(std::max(1.0, scrollView_->zoomScale()));
  scrollView_->setZoomScale(1);
  headImage_->setImage(image_);
  // The image view takes the picture's own size; zooming by `minimum` brings it to the display
  // size.
  headImage_->setFrame(Rect(0, 0, picture.width, picture.height));

  scrollView_->setContentSize(display);
  const double topHeight = topView_ ? topView_->frame().height() : 0;
  const double bottomHeight = bottomView_ ? bottomView_->frame().height() : 0;
  // Insets equal to the bars let the picture scroll far enough for any part of it to sit under the
  // square.
  scrollView_->setContentInset(platform::EdgeInsets{topHeight, 0, bottomHeight + 1, 1});

  // For 2048 x 1536 the minimum is 426.7 / 2048 ≈ 0.208, which is not above 0.5, so the maximum
  // zoom is 1. For 400 x 300 the minimum is about 1.067 and the maximum about 2.133.
  const double minimum = display.width / picture.width;
  scrollView_->setMinimumZoomScale(minimum);
  scrollView_->setMaximumZoomScale(minimum > 0.5 ? minimum * 2 : 1);
  scrollView_->setZoomScale(minimum);
  scrollView_->setContentSize(display);
  // Centres the picture under the square. The bar height is subtracted because the square starts
  // below the top bar: a landscape picture with an 80-point bar gets offset y -80, putting the
  // content top at the square's top.
  scrollView_->setContentOffset(
      platform::Point{(display.width - kCropSide) / 2, (display.height - kCropSide) / 2 - topHeight});
}

// ---- Choosing and handing over ---------------------------------------------------------

void SetHeadImageViewController::selectBtnClick() {
  // Disabled so repeated taps do not start several hand-overs. onTimer re-enables it when there is
  // no network or the owner is busy, and the answer re-enables it.
  if (selectBtn_) selectBtn_->setEnabled(false);
  clickTime_ = platform::Clock::now();
  // A tap while the title reads retry sends one report without a time; any other tap sends another
  // report with the seconds since the view loaded.
  if (selectBtn_ && selectBtn_->title() == kRetryTitle) {
    report("10657");
  } else {
    reportWithTime("10655", clickTime_ - enterTime_);
  }
  // The hand-over runs from a 0.01 s timer; a new tap replaces a pending one.
  replaceTimer(kSelectDelay, &SetHeadImageViewController::onTimer);
}

void SetHeadImageViewController::onTimer() {
  dropTimer();
  // Set before the network test, so a return to the foreground (onClickApp) repeats the tap while
  // a hand-over is pending; it is cleared when there is no network and by the answer.
  isSetUserPic_ = true;

  const std::string portal = PeerHosts::hostName(PeerHosts::current().pimPortalHost());
  const auto reachability = IVOSDKReachability::reachabilityWithHostName(portal);
  // Having no reachability object counts as unreachable. The screen shows the network notice and
  // offers retry, and isCancelled_ false stops the notice's end from closing the screen.
  if (!reachability || reachability->currentReachabilityStatus() == IVOSDKReachability::kNotReachable) {
    if (selectBtn_) selectBtn_->setEnabled(true);
    isCancelled_ = false;
    isSetUserPic_ = false;
    if (selectBtn_) selectBtn_->setTitle(kRetryTitle);
    dropNotify();
    showNotify(sdkResourceImage(kErrorImage), std::string(kNetworkText));
    return;
  }

  // An answer of -1 from the owner means nothing was sent; one more try with the centre square
  // follows.
  std::optional<std::int32_t> answer = handOver(squareUnderFrame());
  if (!answer) return;  // the owner does not take squares
  if (*answer == -1) answer = handOver(centreSquare());
  if (answer && *answer == -1) {
    // Still "busy": the next return to the foreground tries again.
    if (selectBtn_) selectBtn_->setEnabled(true);
    return;
  }
  // A number came back. Stopping first keeps a single fresh indicator on screen while the answer
  // is awaited.
  stopIndicator();
  startIndicator();
}

std::shared_ptr<platform::Image> SetHeadImageViewController::squareUnderFrame() const {
  if (!image_ || !scrollView_) return nullptr;
  // Maps the on-screen square back to the picture: offset plus bar height, divided by the zoom,
  // trimming 1 point on each side. Zoom 0.5 and offset (53, -80) with an 80-point bar give origin
  // (108, 2) and side 636.
  const double zoom = scrollView_->zoomScale();
  const platform::Point offset = scrollView_->contentOffset();
  const double topHeight = topView_ ? topView_->frame().height() : 0;
  const double side = (kCropSide - 2) / zoom;
  const Rect rect((offset.x + 1) / zoom, (offset.y + topHeight + 1) / zoom, side, side);
  return cappedSquare(getSubImage(*image_, rect), side);
}

std::shared_ptr<platform::Image> SetHeadImageViewController::centreSquare() const {
  if (!image_) return nullptr;
  const Size size = image_->size();
  // Takes half the shorter side, truncated, starting a quarter in: 2048 x 1536 gives side 768 at
  // (512, 384), which is then capped to 640.
  const double side = std::trunc(std::min(size.width, size.height) / 2);
  return cappedSquare(getSubImage(*image_, Rect(size.width / 4, size.height / 4, side, side)), side);
}

std::optional<std::int32_t> SetHeadImageViewController::handOver(const std::shared_ptr<platform::Image>& square) {
  auto delegate = delegate_.lock();
  // With no owner this gives none, and onTimer stops without re-enabling the button.
  if (!delegate) return std::nullopt;
  if (!fileName_ || fileName_->empty()) fileName_ = kDefaultFileName;
  // Keeps the screen alive through the delegate call, which may close and release it.
  auto keep = self<SetHeadImageViewController>();
  const std::optional<std::int32_t> answer = delegate->didFinishedSetUserLocalPic(*this, square, *fileName_);
  // Any returned number replaces seq_, -1 included.
  if (answer) seq_ = *answer;
  return answer;
}

// ---- The answer ------------------------------------------------------------------------

void SetHeadImageViewController::setUserHeadPicResponse(const std::shared_ptr<APIResponse>& response) {
  // Any answer ends the pending hand-over. isCancelled_ true makes the notice's end ask the owner
  // to close, unless failWith clears it.
  if (selectBtn_) selectBtn_->setEnabled(true);
  seq_ = -1;
  isSetUserPic_ = false;
  isCancelled_ = true;
  stopIndicator();
  // With no response nothing is shown, and the screen stays open.
  if (!response) return;

  std::shared_ptr<platform::Image> picture;
  std::optional<std::string> text;
  const platform::DictionaryRef& reply = response->jsonResponse();
  // A transport error or missing JSON is shown as a network failure.
  if (response->retCode() != 0 || !reply) {
    failWith();
    picture = sdkResourceImage(kErrorImage);
    text = kNetworkText;
  } else {
    const platform::Value ret = reply->objectForKey("ret");
    // A "ret" that is no number is no success either. Booleans are numbers
    // on the platform.
    const bool isNumber = ret.isNumber() || ret.asBoolean();
    // Only ret 0 counts as success; that path leaves isCancelled_ set, so the screen closes after
    // the notice.
    if (isNumber && ret.intValue() == 0) {
      picture = sdkResourceImage(kSuccessImage);
      text = kSuccessText;
      report("10658");
    } else {
      failWith();
      picture = sdkResourceImage(kErrorImage);
      text = kRefusedText;
    }
  }
  // Replaces any notice already showing, so the new one starts its own presentation.
  dropNotify();
  showNotify(picture, text);
}

void SetHeadImageViewController::failWith() {
  isCancelled_ = false;
  if (selectBtn_) selectBtn_->setTitle(kRetryTitle);
  report("10660");
}

// ---- Notices ---------------------------------------------------------------------------

void SetHeadImageViewController::showNotify(const std::shared_ptr<platform::Image>& picture,
                                            const std::optional<std::string>& text) {
  // An existing notice is reused, with its picture and text updated.
  if (notify_) {
    notify_->setImage(picture);
    notify_->setText(text);
  } else {
    notify_ = UINotifyView::notifyViewWithImage(picture, text);
    notify_->setCenter(platform::Point{view()->bounds().midX(), view()->bounds().midY()});
  }
  // A notice that is still animating keeps playing with the new picture and text; no removal timer
  // is scheduled for it.
  if (notify_->isAnimating()) return;
  view()->addSubview(notify_);
  notify_->presentWithDuration(kNoticeHold, kNoticeFade, view(), {});
  // The removal timer fires 1.1 s later, drops the notice and, when isCancelled_ is set, asks the
  // owner to close.
  replaceTimer(kNoticeRemoveDelay, &SetHeadImageViewController::onTimerNotifyView);
}

void SetHeadImageViewController::onTimerNotifyView() {
  dropTimer();
  removeNotifyView();
}

void SetHeadImageViewController::removeNotifyView() {
  dropNotify();
  // Only a non-failing answer closes the screen; failures keep it open for retry.
  if (!isCancelled_) return;
  if (auto delegate = delegate_.lock()) {
    auto keep = self<SetHeadImageViewController>();
    // After an answer seq_ is -1 here, since setUserHeadPicResponse resets it.
    delegate->didCancelled(seq_);
  }
}

void SetHeadImageViewController::dropNotify() {
  if (!notify_) return;
  // Cleared first, so isAnimating checks on a reused reference read false.
  notify_->setIsAnimating(false);
  notify_->removeFromSuperview();
  notify_ = nullptr;
}

// ---- Cancelling and coming back ---------------------------------------------------------

void SetHeadImageViewController::cancelBtnClick() {
  clickTime_ = platform::Clock::now();
  // Reports the seconds between loading the view and tapping cancel.
  reportWithTime("10656", clickTime_ - enterTime_);
  if (auto delegate = delegate_.lock()) {
    auto keep = self<SetHeadImageViewController>();
    // With an owner present, cancel asks it to close, passing seq_, which is -1 when no upload is
    // pending.
    delegate->didCancelled(seq_);
  }
}

void SetHeadImageViewController::onClickApp() {
  // A hand-over was pending when the app left, so the tap is repeated from scratch, with the
  // current indicator stopped first.
  if (isSetUserPic_) {
    stopIndicator();
    selectBtnClick();
    return;
  }
  // A notice interrupted by the background is played again; this time its completion, not the
  // timer, removes it and may close the screen.
  if (notify_ && notify_->isAnimating()) {
    std::weak_ptr<SetHeadImageViewController> weakSelf = self<SetHeadImageViewController>();
    notify_->presentWithDuration(kNoticeHold, kNoticeFade, view(), [weakSelf] {
      if (auto self = weakSelf.lock()) self->removeNotifyView();
    });
  }
}

// A memory warning acts like the cancel button: it reports and asks the owner to close.
void SetHeadImageViewController::didReceiveMemoryWarning() { cancelBtnClick(); }

void SetHeadImageViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Restores the status bar that viewDidLoad hid.
  platform::Application::sharedApplication()->setStatusBarHidden(lastControllerStatusBarHidden_, false);
}

// Sends one report each time a drag begins.
void SetHeadImageViewController::scrollViewWillBeginDragging(platform::ScrollView&) { report("10654"); }

// ---- Helpers -----------------------------------------------------------------------------

void SetHeadImageViewController::report(const char* action) {
  IVDataReport::reportData(false, platform::Value(action), appId_, std::nullopt);
}

void SetHeadImageViewController::reportWithTime(const char* action, double seconds) {
  IVDataReport::reportDataWithTime(false, platform::Value(action), appId_, seconds, std::nullopt);
}

// Invalidates the old timer first, so at most one step is scheduled at a time; the weak capture
// skips a screen freed before the timer fires.
void SetHeadImageViewController::replaceTimer(double interval, void (SetHeadImageViewController::*step)()) {
  dropTimer();
  std::weak_ptr<SetHeadImageViewController> weakSelf = self<SetHeadImageViewController>();
  timer_ = platform::Timer::scheduledTimer(interval, false, [weakSelf, step](platform::Timer&) {
    if (auto self = weakSelf.lock()) ((*self).*step)();
  });
}

void SetHeadImageViewController::dropTimer() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
}

void SetHeadImageViewController::startIndicator() {
  // Each call makes a new indicator and does not remove a previous one, which is why onTimer stops
  // the old one before starting.
  activityView_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
  activityView_->setCenter(platform::Point{view()->center().x, kIndicatorCentreY});
  view()->addSubview(activityView_);
  activityView_->startAnimating();
}

void SetHeadImageViewController::stopIndicator() {
  // Does nothing when no indicator is showing.
  if (!activityView_) return;
  activityView_->stopAnimating();
  activityView_->removeFromSuperview();
  activityView_ = nullptr;
}

}  // namespace talvenor
