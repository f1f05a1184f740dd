/*
 * Runs the feedback form: a text view with a placeholder label laid over it, a contact field, a
 * strip of attached pictures with an add button, and a strip of recent screenshots. Screenshots
 * are read asynchronously from the saved-photos group, and each read carries a generation number
 * so callbacks of an older read are dropped. addPhonePicsArr_ holds the attached pictures.
 * yetAddThePicsUrl_ holds, at the same index, the screenshot each one came from, or null for a
 * library pick, so that deleting an attachment can return a screenshot to its strip. Sending
 * builds an IssueFeedBackPost, only the current post_'s reply is heeded, and leaving detaches it.
 */
#include "account/IssueFeedBackViewController.h"

#include <cmath>

#include "account/IssueFeedBackPost.h"
#include "codec/image/image_decoding.h"
#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/timer.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/assets_library.h"
#include "platform/ui/device.h"

namespace talvenor {

using platform::Rect;

namespace {

// Frames in baseView, below the 48-point title bar.
struct FormLayout {
  Rect text;
  Rect contact;
  Rect phoneStrip;
  Rect screenCaption;
  Rect screenStrip;
};

// viewDidLoad compares nibName_ with this name to choose kTall; any other nib name gets kShort.
constexpr const char* kTallNib = "IssueFeedBackViewController";

// Each row starts below the one above it plus a gap. In kTall the text ends at 58 + 150 = 208, and
// the contact field starts at 216.
const FormLayout kTall{Rect(10, 58, 300, 150), Rect(10, 216, 300, 34), Rect(10, 266, 300, 60),
                       Rect(10, 336, 300, 20), Rect(10, 360, 300, 60)};
const FormLayout kShort{Rect(10, 58, 300, 100), Rect(10, 166, 300, 34), Rect(10, 210, 300, 56),
                        Rect(10, 274, 300, 20), Rect(10, 296, 300, 56)};

// An image view that takes taps and reports its tag when tapped.
std::shared_ptr<platform::ImageView> tappableImage(Rect frame, int tag, std::function<void(int tag)> onTap) {
  auto image = std::make_shared<platform::ImageView>(frame);
  image->setTag(tag);
  // Interaction is switched on so the tap recognizer receives touches on the picture.
  image->setUserInteractionEnabled(true);
  image->addGestureRecognizer(
      std::make_shared<platform::TapGestureRecognizer>([onTap = std::move(onTap)](platform::GestureRecognizer& tap) {
        // The tag is read from the recognizer's view at tap time, not captured when the view is
        // built.
        if (auto view = tap.view()) onTap(static_cast<int>(view->tag()));
      }));
  return image;
}

void removeImageViews(platform::View& strip) {
  // Works on a copy of the subview list, since removing views changes the strip's own list. Only
  // image views are removed, so the add button in the phone strip stays.
  const auto subviews = strip.subviews();
  for (const auto& view : subviews) {
    if (std::dynamic_pointer_cast<platform::ImageView>(view)) view->removeFromSuperview();
  }
}

}  // namespace

IssueFeedBackViewController::~IssueFeedBackViewController() {
  // The inputs were given this screen as a raw delegate, and the post got it as its delegate too.
  // Clearing all three keeps any later callback from reaching a destroyed screen.
  if (myTextViewContent) myTextViewContent->setDelegate(nullptr);
  if (myTextFieldConnectStyle) myTextFieldConnectStyle->setDelegate(nullptr);
  if (post_) post_->setDelegate(nullptr);
}

platform::Size IssueFeedBackViewController::thumbnailSize(const platform::View& strip) {
  const platform::Size size = strip.frame().size;
  // Five thumbnails with four 5-point gaps fill the width. A 300-point strip gives floor(280 / 5)
  // = 56 points per thumbnail, and 5 * 56 + 4 * 5 = 300. Each thumbnail is as tall as the strip.
  return platform::Size{std::floor((size.width - 20) / 5), std::floor(size.height)};
}

void IssueFeedBackViewController::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
}

void IssueFeedBackViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The shell's tab bar is hidden and its pager frozen while the form shows. leave brings back
  // only the tab bar.
  if (auto host = AppShellHost::current()) {
    if (auto tabBar = host->myCustomTabBar()) tabBar->setHidden(true);
    if (auto pager = host->pageScrollView()) pager->setScrollEnabled(false);
  }
  // tempRect_ holds the frame an enlarged picture shrinks back to; it stays empty until a picture
  // is enlarged.
  tempRect_ = Rect();
  auto root = view();
  auto base = baseView();
  root->setUserInteractionEnabled(true);
  root->setBackgroundColor(Unity::getRedColor());
  base->setBackgroundColor(Unity::getBackColor());
  const FormLayout& frames = nibName_ == kTallNib ? kTall : kShort;

  // The bar starts at y -20 and is 68 points high, so its bottom lies at 48 inside baseView.
  navigationBar = CustomNavigationBar::create(Rect(0, -20, root->bounds().size.width, 68), "title_background.png",
                                              "问题反馈", "search_back.png", "", "", "提交");
  navigationBar->setDelegate(std::static_pointer_cast<CustomNavigationBarDelegate>(self<IssueFeedBackViewController>()));
  base->addSubview(navigationBar);

  myTextViewContent = std::make_shared<platform::TextView>(frames.text);
  myTextViewContent->setTag(kTextViewTag);
  myTextViewContent->setDelegate(this);
  base->addSubview(myTextViewContent);
  // The placeholder is a separate label over the text view, inset 5 and 6 points.
  // textViewShouldBeginEditing blanks it, and textViewDidEndEditing restores it when the text is
  // empty.
  connetStyleLabel = platform::Label::create(Rect(frames.text.origin.x + 5, frames.text.origin.y + 6, 290, 20));
  connetStyleLabel->setText(std::string(kPlaceholder));
  base->addSubview(connetStyleLabel);

  myTextFieldConnectStyle = std::make_shared<platform::TextField>(frames.contact);
  myTextFieldConnectStyle->setTag(kContactFieldTag);
  myTextFieldConnectStyle->setPlaceholder(std::string("请留下您的QQ、邮箱或手机号"));
  myTextFieldConnectStyle->setDelegate(this);
  base->addSubview(myTextFieldConnectStyle);

  addFromPhoneView = platform::View::create(frames.phoneStrip);
  addFromPhoneView->setUserInteractionEnabled(true);
  const platform::Size thumbnail = thumbnailSize(*addFromPhoneView);
  // The add button takes the first thumbnail place; refreshAddFromPhoneView moves it to the right
  // of the attached pictures.
  addButton = std::make_shared<platform::Button>(platform::ButtonType::Custom,
                                                 Rect(0, 0, thumbnail.width, thumbnail.height));
  addButton->setTitle(std::string("添加"), platform::kControlStateNormal);
  std::weak_ptr<IssueFeedBackViewController> weak = self<IssueFeedBackViewController>();
  addButton->addTarget(
      this,
      [weak](platform::Control&) {
        if (auto screen = weak.lock()) screen->selectIssueScrrenshotsFromPhone();
      },
      platform::kControlEventTouchUpInside);
  addFromPhoneView->addSubview(addButton);
  base->addSubview(addFromPhoneView);
  // The hint sits right of the add button and is centred vertically. In kTall it lands at x = 10 +
  // 56 + 10 = 76 and y = 266 + (60 - 20) / 2 = 286.
  hintLabel = platform::Label::create(Rect(frames.phoneStrip.origin.x + thumbnail.width + 10,
                                           frames.phoneStrip.origin.y + (frames.phoneStrip.size.height - 20) / 2,
                                           frames.phoneStrip.size.width - thumbnail.width - 10, 20));
  hintLabel->setText(std::string("添加问题截图（最多五张）"));
  base->addSubview(hintLabel);

  auto caption = platform::Label::create(frames.screenCaption);
  caption->setText(std::string("最近两分钟的截图，点击添加"));
  base->addSubview(caption);
  addFromScreenView = platform::View::create(frames.screenStrip);
  addFromScreenView->setUserInteractionEnabled(true);
  base->addSubview(addFromScreenView);

  // A tap anywhere on the root view dismisses the keyboard.
  auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->handleTheClick();
  });
  root->addGestureRecognizer(tap);

  // The timer holds the screen weakly, so a form closed before it fires skips the first read.
  platform::Timer::scheduledTimer(kFirstReadSeconds, false, [weak](platform::Timer&) {
    if (auto screen = weak.lock()) screen->readPicturesInfoFromPhone();
  });

  myActivityIndicatorV = platform::View::create(Rect(150, 200, 20, 20));
  myActivityIndicatorV->setHidden(true);
  base->addSubview(myActivityIndicatorV);
  auto swipe = std::make_shared<platform::SwipeGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
    if (auto screen = weak.lock()) screen->swipeGtr(recognizer);
  });
  // Only rightward swipes are recognised, and swipeGtr checks the direction again before leaving.
  swipe->setDirection(platform::kSwipeDirectionRight);
  root->addGestureRecognizer(swipe);
}

// ---- Reading the recent screenshots ----

void IssueFeedBackViewController::readPicturesInfoFromPhone() {
  // A new read starts from empty screenshot lists and an empty strip. Attached pictures and their
  // sources are kept.
  addScreenPicsArr_.clear();
  picturesArrAlterable_.clear();
  pendingScreenshots_ = 0;
  refreshScreenCount_ = 0;
  removeImageViews(*addFromScreenView);
  // Bumping the generation makes every callback of an earlier read that is still running return
  // without effect.
  const unsigned generation = ++readGeneration_;
  enumerating_ = true;
  // The group callback captures the library, which keeps it alive while the per-asset fetches it
  // starts are running.
  auto library = std::make_shared<platform::AssetsLibrary>(decodeOutsideImageFile);
  std::weak_ptr<IssueFeedBackViewController> weak = self<IssueFeedBackViewController>();
  // found is shared by every callback of this read and caps the fetches at kMaximumPictures across
  // all groups.
  auto found = std::make_shared<int>(0);
  // The saved-photos group is recognised by its type: its name follows the
  // device's language.
  library->enumerateGroupsWithTypes(
      platform::kAssetsGroupAll,
      [weak, library, generation, found](const std::shared_ptr<platform::AssetsGroup>& group, bool*) {
        auto screen = weak.lock();
        if (!screen || screen->readGeneration_ != generation) return;
        // The code treats a null group as the end of the enumeration.
        if (!group) {
          screen->enumerating_ = false;
          return;
        }
        if (*found >= static_cast<int>(kMaximumPictures) || group->type() != platform::kAssetsGroupSavedPhotos) {
          return;
        }
        const platform::Date now = platform::Date::now();
        group->enumerateAssetsUsingBlock([&](const std::shared_ptr<platform::Asset>& asset, std::size_t, bool*) {
          if (!asset || *found >= static_cast<int>(kMaximumPictures)) return;
          if (asset->type() != platform::kAssetTypePhoto || !asset->date()) return;
          // Dates in the past give negative intervals, so only photos newer than kRecentSeconds
          // before now pass. The negated comparison also skips an interval that is NaN.
          if (!(asset->date()->timeIntervalSinceDate(now) > -kRecentSeconds)) return;
          ++*found;
          // Each fetch is counted as pending, so the strip can show an empty place for it until
          // screenshotArrived runs.
          ++screen->pendingScreenshots_;
          library->assetForURL(
              asset->url(),
              [weak, generation](const std::shared_ptr<platform::Asset>& fetched) {
                if (auto alive = weak.lock()) {
                  alive->screenshotArrived(generation, fetched ? fetched->fullScreenImage() : nullptr);
                }
              },
              [weak, generation](const platform::ErrorRef&) {
                if (auto alive = weak.lock()) alive->screenshotArrived(generation, nullptr);
              });
        });
        // The strip is redrawn after each group, so the pending places appear before any picture
        // arrives.
        screen->refreshAddFromScreenView();
      },
      // Refused access and enumeration errors leave the strip empty.
      [weak, generation](const platform::ErrorRef&) {
        auto screen = weak.lock();
        // An error from an older read leaves the current read's state alone.
        if (screen && screen->readGeneration_ == generation) screen->enumerating_ = false;
      });
}

void IssueFeedBackViewController::screenshotArrived(unsigned generation, const std::shared_ptr<platform::Image>& picture) {
  // Replies of an older read are ignored, and so are replies beyond the number of fetches that
  // were asked for.
  if (generation != readGeneration_ || pendingScreenshots_ == 0) return;
  --pendingScreenshots_;
  // A picture without pixels cannot be shown, attached or sent.
  if (picture && picture->pixelWidth() > 0 && picture->pixelHeight() > 0) {
    // Both lists receive the same picture at the same index; handleTheScreenPicsClick reads one
    // index from both.
    addScreenPicsArr_.push_back(picture);
    picturesArrAlterable_.push_back(picture);
    ++refreshScreenCount_;
  }
  refreshAddFromScreenView();
}

void IssueFeedBackViewController::refreshAddFromScreenView() {
  removeImageViews(*addFromScreenView);
  const platform::Size thumbnail = thumbnailSize(*addFromScreenView);
  std::weak_ptr<IssueFeedBackViewController> weak = self<IssueFeedBackViewController>();
  // The arrived screenshots in the order they arrived, then the empty
  // places of those still on their way (a tap on one does nothing).
  const std::size_t shown =
      std::min(kMaximumPictures, addScreenPicsArr_.size() + static_cast<std::size_t>(pendingScreenshots_));
  for (std::size_t i = 0; i < shown; ++i) {
    // Tags count up from kScreenThumbnailTagBase by place, which is the index
    // handleTheScreenPicsClick maps back to.
    const int tag = kScreenThumbnailTagBase + static_cast<int>(i);
    auto image = tappableImage(Rect(static_cast<double>(i) * (thumbnail.width + 5), 0, thumbnail.width,
                                    thumbnail.height),
                               tag, [weak](int tapped) {
                                 if (auto screen = weak.lock()) screen->handleTheScreenPicsClick(tapped);
                               });
    // Places past the arrived pictures are the pending ones and stay blank.
    if (i < picturesArrAlterable_.size()) image->setImage(picturesArrAlterable_[i]);
    addFromScreenView->addSubview(image);
  }
}

// ---- Attaching and detaching ----

bool IssueFeedBackViewController::full() const {
  // When the limit is reached, the user is also alerted, so callers only need to return.
  if (addPhonePicsArr_.size() < kMaximumPictures) return false;
  Unity::showAlert("最多添加五张截图！");
  return true;
}

void IssueFeedBackViewController::attach(const std::shared_ptr<platform::Image>& picture,
                                         const std::shared_ptr<platform::Image>& screenshot) {
  // Both lists grow together, so a deletion can tell whether the picture came from the screenshot
  // strip.
  addPhonePicsArr_.push_back(picture);
  yetAddThePicsUrl_.push_back(screenshot);
  refreshAddFromPhoneView();
}

void IssueFeedBackViewController::handleTheScreenPicsClick(int tag) {
  if (full()) return;
  const long index = tag - kScreenThumbnailTagBase;
  // A thumbnail whose picture has not arrived yet.
  if (index < 0 || static_cast<std::size_t>(index) >= addScreenPicsArr_.size()) return;
  const auto at = static_cast<std::size_t>(index);
  // The screenshot goes in as both the attachment and its own source, then leaves the strip.
  attach(addScreenPicsArr_[at], picturesArrAlterable_[at]);
  addScreenPicsArr_.erase(addScreenPicsArr_.begin() + index);
  picturesArrAlterable_.erase(picturesArrAlterable_.begin() + index);
  refreshAddFromScreenView();
}

void IssueFeedBackViewController::selectIssueScrrenshotsFromPhone() {
  if (full()) return;
  // Without the photo library source, an alert shows and no picker opens.
  if (!platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::PhotoLibrary)) {
    auto alert = std::make_shared<platform::AlertView>("访问图片库错误", "", std::weak_ptr<platform::AlertViewDelegate>(),
                                                       "OK!");
    alert->show();
    return;
  }
  // The picker gets decodeOutsideImageFile as its decoder, the same one the assets library uses.
  auto picker = std::make_shared<platform::ImagePickerController>(decodeOutsideImageFile);
  picker->setSourceType(platform::ImagePickerSourceType::PhotoLibrary);
  picker->setDelegate(std::static_pointer_cast<platform::ImagePickerControllerDelegate>(
      self<IssueFeedBackViewController>()));
  presentViewController(picker, true);
}

void IssueFeedBackViewController::imagePickerControllerDidFinishPickingImage(
    platform::ImagePickerController& picker, const std::shared_ptr<platform::Image>& image,
    const platform::DictionaryRef&) {
  picker.dismissViewControllerAnimated(false);
  // The picker's decoder refused the chosen picture: past the image
  // limits, or no picture at all.
  if (!image) {
    Unity::showAlert(kPictureRefused);
    return;
  }
  // full() is checked again because the picker was opened while the limit might still be reached
  // later. A picture chosen when full is dropped after the alert.
  if (!full()) attach(image, nullptr);
}

void IssueFeedBackViewController::deleteImageViewClicked(int tag) {
  // Each delete button carries kDeleteButtonTagBase plus the index of its attachment.
  const long index = tag - kDeleteButtonTagBase;
  if (index < 0 || static_cast<std::size_t>(index) >= addPhonePicsArr_.size()) return;
  addPhonePicsArr_.erase(addPhonePicsArr_.begin() + index);
  // The source is read before its entry is erased below. A null source means a library pick, which
  // is simply removed.
  if (const auto screenshot = yetAddThePicsUrl_[static_cast<std::size_t>(index)]) {
    // A screenshot is offered again, at the end of the strip.
    addScreenPicsArr_.push_back(screenshot);
    picturesArrAlterable_.push_back(screenshot);
    refreshAddFromScreenView();
  }
  yetAddThePicsUrl_.erase(yetAddThePicsUrl_.begin() + index);
  refreshAddFromPhoneView();
}

void IssueFeedBackViewController::refreshAddFromPhoneView() {
  auto root = view();
  // Delete buttons live on the root view, not in the strip. They are found by their tag range,
  // from the base to base + 5, and removed before redrawing.
  const auto onScreen = root->subviews();
  for (const auto& subview : onScreen) {
    if (subview->tag() >= kDeleteButtonTagBase && subview->tag() <= kDeleteButtonTagBase + 5) {
      subview->removeFromSuperview();
    }
  }
  removeImageViews(*addFromPhoneView);
  // The hint shows only while nothing is attached.
  hintLabel->setHidden(!addPhonePicsArr_.empty());
  const platform::Size thumbnail = thumbnailSize(*addFromPhoneView);
  std::weak_ptr<IssueFeedBackViewController> weak = self<IssueFeedBackViewController>();
  const std::size_t count = std::min(addPhonePicsArr_.size(), kMaximumPictures);
  for (std::size_t i = 0; i < count; ++i) {
    auto image = tappableImage(
        Rect(static_cast<double>(i) * (thumbnail.width + 5), 0, thumbnail.width, thumbnail.height),
        kAttachedThumbnailTagBase + static_cast<int>(i), [weak](int tapped) {
          if (auto screen = weak.lock()) screen->picsLongTap(tapped);
        });
    image->setImage(addPhonePicsArr_[i]);
    addFromPhoneView->addSubview(image);
    // The close badge overhangs the thumbnail's top-right corner: it starts 15 points left of the
    // right edge and 10 points above the top.
    auto badge = std::make_shared<platform::ImageView>(Rect(thumbnail.width - 15, -10, 20, 20));
    badge->setImage(platform::Image::imageNamed("adv_close.png"));
    image->addSubview(badge);
    // The 40-point button is added to the root view, so the badge's centre is converted into root
    // coordinates to place it there.
    auto remove = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(0, 0, 40, 40));
    remove->setTag(kDeleteButtonTagBase + static_cast<int>(i));
    remove->setCenter(badge->convertPointToView(
        platform::Point{badge->bounds().size.width / 2, badge->bounds().size.height / 2}, root.get()));
    remove->addTarget(
        this,
        [weak](platform::Control& control) {
          if (auto screen = weak.lock()) screen->deleteImageViewClicked(static_cast<int>(control.tag()));
        },
        platform::kControlEventTouchUpInside);
    root->addSubview(remove);
  }
  // The add button is the only button directly in the strip. It moves just past the last
  // attachment: with two attached and 56-point thumbnails, x = 2 * (56 + 5) = 122.
  for (const auto& subview : addFromPhoneView->subviews()) {
    if (!std::dynamic_pointer_cast<platform::Button>(subview)) continue;
    Rect frame = subview->frame();
    frame.origin.x = static_cast<double>(addPhonePicsArr_.size()) * (thumbnail.width + 5);
    subview->setFrame(frame);
  }
}

// ---- Enlarging ----

void IssueFeedBackViewController::picsLongTap(int tag) {
  // This runs on a plain tap of an attached thumbnail, the handler bound in
  // refreshAddFromPhoneView.
  const long index = tag - kAttachedThumbnailTagBase;
  if (index < 0 || static_cast<std::size_t>(index) >= addPhonePicsArr_.size()) return;
  auto thumbnail = addFromPhoneView->viewWithTag(tag);
  if (!thumbnail) return;
  auto root = view();
  // The enlarged view starts exactly over the thumbnail, in root coordinates; tempRect_ keeps that
  // frame for the shrink back.
  const Rect from = thumbnail->convertRectToView(thumbnail->bounds(), root.get());
  tempRect_ = from;
  std::weak_ptr<IssueFeedBackViewController> weak = self<IssueFeedBackViewController>();
  auto big = std::make_shared<platform::ImageView>(from);
  big->setImage(addPhonePicsArr_[static_cast<std::size_t>(index)]);
  big->setUserInteractionEnabled(true);
  // The view's own recognizer holds it weakly, so the view does not keep itself alive.
  std::weak_ptr<platform::ImageView> weakBig = big;
  big->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, weakBig](platform::GestureRecognizer&) {
    auto screen = weak.lock();
    auto tapped = weakBig.lock();
    if (screen && tapped) screen->bigImageViewClicked(tapped);
  }));
  root->addSubview(big);
  const Rect bounds = root->bounds();
  // The enlarged picture animates from the thumbnail's frame to the root view's full bounds.
  platform::View::animateWithDuration(kZoomSeconds, [big, bounds] { big->setFrame(bounds); });
}

void IssueFeedBackViewController::bigImageViewClicked(const std::shared_ptr<platform::ImageView>& bigImage) {
  // tempRect_ is copied now, so enlarging another picture during this animation does not change
  // where this one shrinks to.
  const Rect back = tempRect_;
  platform::View::animateWithDuration(
      kZoomSeconds, [bigImage, back] { bigImage->setFrame(back); },
      [bigImage](bool) { bigImage->removeFromSuperview(); });
}

// ---- Inputs ----

void IssueFeedBackViewController::resignInputs() {
  myTextViewContent->resignFirstResponder();
  myTextFieldConnectStyle->resignFirstResponder();
}

void IssueFeedBackViewController::handleTheClick() { resignInputs(); }

bool IssueFeedBackViewController::textViewShouldBeginEditing(platform::TextView&) {
  // The placeholder is cleared as editing begins, so it never overlaps the typed text.
  connetStyleLabel->setText(std::string());
  return true;
}

void IssueFeedBackViewController::textViewDidEndEditing(platform::TextView& textView) {
  if (textView.text().empty()) connetStyleLabel->setText(std::string(kPlaceholder));
}

bool IssueFeedBackViewController::textFieldShouldReturn(platform::TextField& textField) {
  textField.resignFirstResponder();
  return true;
}

// ---- Sending ----

void IssueFeedBackViewController::rightBtnPressed(platform::Button&) {
  resignInputs();
  // Either text or at least one picture is required; the contact field may stay empty.
  if (myTextViewContent->text().empty() && addPhonePicsArr_.empty()) {
    Unity::showAlert("提示", "请填写反馈内容或添加问题截图!", "确定", "", nullptr);
    return;
  }
  // A post still running is detached, so any reply it sends reaches nothing.
  if (post_) post_->setDelegate(nullptr);
  Unity::addLoadingView(nullptr, kOverlayTag, "正在提交，请稍后...");
  // The attachments go in strip order, which fixes the img1 to imgN numbering.
  post_ = IssueFeedBackPost::make(myTextViewContent->text(), myTextFieldConnectStyle->text(), addPhonePicsArr_);
  post_->setDelegate(std::static_pointer_cast<WireHTTPRequestDelegate>(self<IssueFeedBackViewController>()));
  post_->startAsynchronous();
}

void IssueFeedBackViewController::requestFinished(WireHTTPRequest& request) {
  // Only the current post's reply counts; the reply of a replaced request is dropped here.
  if (post_.get() != &request) return;
  // A completed exchange with a status outside 2xx counts as a failure too.
  sent(IssueFeedBackPost::delivered(request.responseStatusCode()));
}

void IssueFeedBackViewController::requestFailed(WireHTTPRequest& request) {
  if (post_.get() != &request) return;
  sent(false);
}

void IssueFeedBackViewController::sent(bool delivered) {
  // post_ is cleared first, so any later callback for this request no longer matches.
  post_.reset();
  Unity::removeLoadingView(nullptr, kOverlayTag);
  // On failure, everything the user wrote and attached stays for a retry.
  if (!delivered) {
    Unity::showAlert("提交失败！请重试！");
    return;
  }
  myTextViewContent->setText(std::string());
  connetStyleLabel->setText(std::string(kPlaceholder));
  myTextFieldConnectStyle->setText(std::string());
  addPhonePicsArr_.clear();
  refreshAddFromPhoneView();
  yetAddThePicsUrl_.clear();
  // The screenshots are read again, so a sent screenshot is offered once more while it is still
  // recent.
  readPicturesInfoFromPhone();
  Unity::showAlert("提交成功！");
}

// ---- Leaving ----

void IssueFeedBackViewController::leftBtnPressed(platform::Button&) { leave(); }

void IssueFeedBackViewController::swipeGtr(platform::GestureRecognizer& recognizer) {
  auto* swipe = dynamic_cast<platform::SwipeGestureRecognizer*>(&recognizer);
  // The direction is a bit mask and is tested with &.
  if (swipe && swipe->direction() & platform::kSwipeDirectionRight) leave();
}

void IssueFeedBackViewController::leave() {
  if (post_) {
    // The post goes on without the form: its reply reaches nothing, and
    // the overlay that stood for it goes with the form.
    post_->setDelegate(nullptr);
    post_.reset();
    Unity::removeLoadingView(nullptr, kOverlayTag);
  }
  // The pager's scrolling stays off; the settings tab decides about it.
  platform::Timer::scheduledTimer(kTabBarReturnSeconds, false,
                                  [screen = self<IssueFeedBackViewController>()](platform::Timer&) {
                                    // The timer's lambda holds the screen strongly, so the tab bar
                                    // returns kTabBarReturnSeconds after the pop even though the
                                    // screen has left the stack.
                                    screen->setTabBarHiddenNO();
                                  });
  Unity::popViewController(self<IssueFeedBackViewController>());
}

void IssueFeedBackViewController::setTabBarHiddenNO() {
  // Nothing happens without a current host or tab bar.
  if (auto host = AppShellHost::current()) {
    if (auto tabBar = host->myCustomTabBar()) tabBar->setHidden(false);
  }
}

}  // namespace talvenor
