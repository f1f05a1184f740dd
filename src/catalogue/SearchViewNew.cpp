/*
 * Builds the search box in code and runs the first-page search itself. create() must be used,
 * because build() and search() need shared_from_this, which a constructor cannot give. Each search
 * takes the next latestSearch_ number; the request callback checks it so only the newest reply
 * reaches the host through SearchFinish. The clear button and its image are shown and hidden
 * together, following edits in the field. An optional repeating timer compares the field's UTF-16
 * length with textLength_ and tells the host beginSearch when it changes.
 */
#include "catalogue/SearchViewNew.h"

#include <numbers>

#include "shell/BundlePicture.h"
#include "shell/STDialogView.h"
#include "shell/Unity.h"
#include "catalogue/SearchRequest.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/graphics/affine_transform.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kTextWatchInterval = 2;  // seconds
constexpr const char* kSearchingText = "正在搜索，请稍后...";
constexpr const char* kNetworkErrorText = "网络连接错误，请稍后再试！";

// The field's length as the platform counts it (UTF-16 units).
int lengthOf(const platform::TextField& field) { return static_cast<int>(platform::utf16Length(field.text())); }

}  // namespace

std::shared_ptr<SearchViewNew> SearchViewNew::create(Rect frame) {
  auto box = std::make_shared<SearchViewNew>(frame);
  box->build();
  return box;
}

SearchViewNew::~SearchViewNew() {
  // A repeating timer would otherwise keep firing after the box is gone.
  if (textWatcher_) textWatcher_->invalidate();
  // The field holds this box as a raw delegate, so the link is cut before the box is freed.
  if (searchFiled_) searchFiled_->setDelegate(nullptr);
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void SearchViewNew::build() {
  setBackgroundColor(platform::Color::clearColor());
  const double width = frame().size.width;
  std::weak_ptr<SearchViewNew> weakSelf = std::static_pointer_cast<SearchViewNew>(shared_from_this());
  // Turns a member function into a control action that holds the box weakly; a tap after the box
  // is freed does nothing.
  auto act = [weakSelf](void (SearchViewNew::*method)()) {
    return [weakSelf, method](platform::Control&) {
      if (auto self = weakSelf.lock()) ((*self).*method)();
    };
  };

  // The box's own layout, in place of its interface file.
  auto content = platform::View::create(Rect(0, 0, width, kSearchBoxHeight));
  content->setBackgroundColor(platform::Color::clearColor());

  // This full-size view is added first, so every later control sits above it, and only taps on
  // uncovered parts of the box reach its recognizer.
  myMarkView_ = std::make_shared<platform::ImageView>(Rect(0, 0, width, kSearchBoxHeight));
  myMarkView_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
    if (auto self = weakSelf.lock()) self->hideKeyboard();
  });
  tap->setNumberOfTapsRequired(1);
  myMarkView_->addGestureRecognizer(tap);
  content->addSubview(myMarkView_);

  auto backImage = std::make_shared<platform::ImageView>(Rect(8, 13, 12, 22));
  backImage->setImage(bundlePicture("search_back_arrow.png"));
  backImage->setTag(kSearchBackImageTag);
  content->addSubview(backImage);
  auto back = platform::Button::buttonWithType(platform::ButtonType::Custom);
  back->setFrame(Rect(0, 0, 40, kSearchBoxHeight));
  back->setTag(kSearchBackButtonTag);
  back->addTarget(this, act(&SearchViewNew::searchViewBackBtnClick), platform::kControlEventTouchUpInside);
  content->addSubview(back);

  // Worked example with a box width of 320: fieldWidth is 216. The background runs from x 44 to
  // 260, the field from 52 to 228, the clear button from 228 to 260 with its image at 236, and the
  // search button from 264 to 314.
  const double fieldWidth = width - 104;
  mySearchBackView_ = std::make_shared<platform::ImageView>(Rect(44, 8, fieldWidth, 32));
  mySearchBackView_->setImage(bundlePicture("search_field_bg.png"));
  mySearchBackView_->setHighlightedImage(bundlePicture("search_field_bg_h.png"));
  content->addSubview(mySearchBackView_);

  searchFiled_ = std::make_shared<platform::TextField>(Rect(52, 8, fieldWidth - 40, 32));
  searchFiled_->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()));
  searchFiled_->setTextColor(Unity::getTextColor());
  searchFiled_->setReturnKeyType(platform::ReturnKeyType::Search);
  searchFiled_->setDelegate(this);
  searchFiled_->setTag(kSearchFieldTag);
  content->addSubview(searchFiled_);

  MyCancleImageView_ = std::make_shared<platform::ImageView>(Rect(44 + fieldWidth - 24, 16, 16, 16));
  MyCancleImageView_->setImage(bundlePicture("search_clear.png"));
  MyCancleImageView_->setHidden(true);
  content->addSubview(MyCancleImageView_);
  mycancleBtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  mycancleBtn_->setFrame(Rect(44 + fieldWidth - 32, 8, 32, 32));
  mycancleBtn_->setHidden(true);
  mycancleBtn_->addTarget(this, act(&SearchViewNew::canlceBtnPressed), platform::kControlEventTouchUpInside);
  content->addSubview(mycancleBtn_);

  searchBtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  searchBtn_->setFrame(Rect(width - 56, 8, 50, 32));
  searchBtn_->setTitle("搜索", platform::kControlStateNormal);
  searchBtn_->setTag(kSearchButtonTag);
  searchBtn_->setTitleColor(Unity::getWhiteColor(), platform::kControlStateNormal);
  searchBtn_->addTarget(this, act(&SearchViewNew::searchBtnPressed), platform::kControlEventTouchUpInside);
  content->addSubview(searchBtn_);

  addSubview(content);
}

// ---- Searching ----

void SearchViewNew::search() {
  const std::string keyword = searchFiled_->text();
  if (keyword.empty()) {
    showSearchEmptyFieldMessage();
    return;
  }
  auto delegate = delegate_.lock();
  // The host is told beginSearch, yet the box still sends the request itself.
  if (delegate && delegate->answersBeginSearch()) delegate->beginSearch();
  // The overlay is added before the request, and only the latest search's callback takes it away.
  Unity::addLoadingView(nullptr, kSearchLoadingTag, kSearchingText);
  // The search number is taken before sending, so a reply can be matched to the search that asked
  // for it.
  const unsigned searchNumber = ++latestSearch_;
  std::weak_ptr<SearchViewNew> weakSelf = std::static_pointer_cast<SearchViewNew>(shared_from_this());
  startSearchRequest(keyword, 1, kSearchFirstPageTimeout,
                     [weakSelf, searchNumber, keyword](const std::optional<std::string>& replyText) {
                       if (auto self = weakSelf.lock()) {
                         self->firstPageEnded(searchNumber, keyword, replyText);
                       } else {
                         // If the box is gone, nobody else will remove the overlay, so it is
                         // removed here.
                         Unity::removeLoadingView(nullptr, kSearchLoadingTag);
                       }
                     });
}

void SearchViewNew::firstPageEnded(unsigned searchNumber, const std::string& keyword,
                                   const std::optional<std::string>& replyText) {
  // A newer search is on its way: this reply is out of date, and the
  // overlay stays for the newer one.
  if (searchNumber != latestSearch_) return;
  if (replyText) {
    // The keyword searched, not the field's text now: what was typed since
    // has not been searched, and the next pages must ask for the same word.
    if (auto delegate = delegate_.lock()) delegate->SearchFinish(keyword, *replyText);
  } else {
    Unity::showAlert(kNetworkErrorText);
  }
  // The overlay goes after the host has been told or the alert shown, for success and failure
  // alike.
  Unity::removeLoadingView(nullptr, kSearchLoadingTag);
}

void showSearchEmptyFieldMessage() {
  TalvenorClient::showTheMessage(kSearchEmptyFieldMessage);
  // The device's orientation decides whether to turn the dialog at all. The status bar's
  // orientation then picks the angle: −90° for landscape-left, +90° for landscape-right, no change
  // otherwise.
  const auto device = platform::Device::currentDevice().orientation();
  if (device != platform::DeviceOrientation::LandscapeLeft && device != platform::DeviceOrientation::LandscapeRight)
    return;
  auto application = platform::Application::sharedApplication();
  auto window = application->keyWindow();
  // The dialog is looked up by tag in the key window. With no key window, no such dialog, or no
  // inner view, the message stays unturned.
  auto dialog = window ? std::dynamic_pointer_cast<STDialogView>(window->viewWithTag(kDialogTag)) : nullptr;
  if (!dialog || !dialog->myDialogView()) return;
  switch (application->statusBarOrientation()) {
    case platform::InterfaceOrientation::LandscapeLeft:
      dialog->myDialogView()->setTransform(platform::AffineTransform::makeRotation(-std::numbers::pi / 2));
      break;
    case platform::InterfaceOrientation::LandscapeRight:
      dialog->myDialogView()->setTransform(platform::AffineTransform::makeRotation(std::numbers::pi / 2));
      break;
    default:
      break;
  }
}

void SearchViewNew::searchBtnPressed() {
  hideKeyboard();
  search();
}

void SearchViewNew::canlceBtnPressed() {
  hideKeyboard();
  setClearButtonShown(false);
  // The clear button is hidden before the field is emptied, and the host hears SearchCancle last.
  searchFiled_->setText("");
  if (auto delegate = delegate_.lock()) delegate->SearchCancle();
}

void SearchViewNew::searchViewBackBtnClick() {
  if (auto delegate = delegate_.lock()) delegate->backBtnClicked();
}

void SearchViewNew::hideKeyboard() { searchFiled_->resignFirstResponder(); }

void SearchViewNew::setClearButtonShown(bool shown) {
  // The button and its picture are always switched together, so the picture never shows without a
  // working button.
  mycancleBtn_->setHidden(!shown);
  MyCancleImageView_->setHidden(!shown);
}

void SearchViewNew::watchOnTheTextChanging() {
  // Only one timer is ever started; later calls do nothing.
  if (textWatcher_) return;
  std::weak_ptr<SearchViewNew> weakSelf = std::static_pointer_cast<SearchViewNew>(shared_from_this());
  textWatcher_ = platform::Timer::scheduledTimer(kTextWatchInterval, true, [weakSelf](platform::Timer& timer) {
    auto self = weakSelf.lock();
    // Once the box is gone, the timer stops itself.
    if (!self) {
      timer.invalidate();
      return;
    }
    const int length = lengthOf(*self->searchFiled_);
    // Worked example: with textLength_ at 0, typing "ab" makes the next tick see 2, so it sends
    // beginSearch and keeps 2. Ticks after that see 2 again and do nothing until the length
    // changes.
    if (length == self->textLength_) return;
    auto delegate = self->delegate_.lock();
    if (delegate && delegate->answersBeginSearch()) delegate->beginSearch();
    self->textLength_ = length;
  });
}

// ---- Text field ----

void SearchViewNew::textFieldDidBeginEditing(platform::TextField&) { mySearchBackView_->setHighlighted(true); }

void SearchViewNew::textFieldDidEndEditing(platform::TextField&) { mySearchBackView_->setHighlighted(false); }

void searchBoxReturnPressed(platform::TextField& field, const std::shared_ptr<SearchViewNewDelegate>& delegate,
                            const std::function<void()>& search) {
  // The keyboard goes first. After that, either the host takes the search or the box runs it,
  // never both.
  field.resignFirstResponder();
  if (delegate && delegate->answersBeginSearch()) {
    delegate->beginSearch();
  } else {
    search();
  }
}

bool SearchViewNew::textFieldShouldReturn(platform::TextField& field) {
  searchBoxReturnPressed(field, delegate_.lock(), [this] { search(); });
  return true;
}

bool SearchViewNew::textFieldShouldChangeCharactersInRange(platform::TextField& field, platform::Range range,
                                                          const std::string&) {
  // The length is read before the change is applied. If a one-unit field has its character covered
  // by the change, the button hides whatever the replacement is; for example, backspace on "a"
  // hides it. Any other edit shows the button if it is hidden. The change itself is always
  // allowed.
  if (lengthOf(field) == 1 && range.length != 0) {
    setClearButtonShown(false);
  } else if (mycancleBtn_->isHidden()) {
    setClearButtonShown(true);
  }
  return true;
}

}  // namespace talvenor
