/*
 * Builds the screen of tomorrow's free banks: a scroll view holding a description plate, a day,
 * hour, minute and second countdown, and a column of bank tiles. viewDidLoad lays out the views,
 * starts a repeating timer whose weakly held callback redraws the countdown on each tick, and
 * shows the handed-over offer when it is a non-empty dictionary. refreshTodayBooks sizes the plate
 * to the description and rebuilds freeBooksArr_, then addBooks replaces the tiles and resizes the
 * scroll content. A tile tap maps its tag back to an index in freeBooksArr_, so the array and the
 * tiles must always be rebuilt together.
 */
#include "catalogue/TommorowFreeBooksViewController.h"

#include <algorithm>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/FreeBanksRequest.h"
#include "catalogue/STTabelViewHeaderView.h"
#include "catalogue/VC_ThridType.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/format.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/device.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kScrollTop = 48;
constexpr double kDescriptionCap = 95;      // points the description may take
constexpr double kPlatePadding = 20;        // the plate's height over the description's
constexpr double kLeastContentHeight = 436;  // the description and two tiles
// The same tag is passed when the overlay is added and when it is removed, so both request blocks
// take down the overlay that getTodayFreeBooks put up.
constexpr int kOverlayTag = 1;
constexpr double kOwnRequestTimeout = 10;  // seconds
constexpr const char* kFirstDescription =
    "每天限免两本书，12:00-13:00，18:00-19:00，每天提供两次机会，在两个时段内限时狂抢。一旦错过永不再有！";

platform::Font descriptionFont() { return platform::Font::fontWithName("Arial", 14); }

// Digit labels are size 20 in the red color; unit words and the heading are size 14 in the text
// color. All have clear backgrounds so the scroll view shows through.
std::shared_ptr<platform::Label> countdownLabel(Rect frame, const std::string& text, bool digit) {
  auto label = platform::Label::create(frame);
  label->setText(text);
  label->setFont(platform::Font::fontWithName(Unity::getFontName(), digit ? 20 : 14));
  label->setTextColor(digit ? Unity::getRedColor() : Unity::getTextColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setBackgroundColor(platform::Color::clearColor());
  return label;
}

}  // namespace

// Stopping the timer and cancelling the request with its delegates cleared ends them outright, so
// neither keeps ticking or finishing after the screen is gone.
TommorowFreeBooksViewController::~TommorowFreeBooksViewController() {
  stopTimer();
  if (request_) request_->clearDelegatesAndCancel();
}

void TommorowFreeBooksViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  baseView()->setBackgroundColor(Unity::getBackColor());
  auto bar = CustomNavigationBar::create(Rect(0, -20, 320, 68), "title_background.png", "明日限免题库",
                                         "search_back.png", "", "", "");
  bar->setDelegate(self<TommorowFreeBooksViewController>());
  view()->addSubview(bar);

  const double width = view()->frame().width();
  // The 640×1136 pixel mode gets a 458-point scroll view; every other mode gets 370.
  const bool tallScreen = platform::Screen::mainScreen().currentModeSize() == platform::Size{640, 1136};
  bgScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, kScrollTop, width, tallScreen ? 458 : 370));
  // When Unity::currentVersion() is anything other than 2, the scroll view moves 20 points up and
  // keeps its size.
  if (Unity::currentVersion() != 2) {  // below system 7
    Rect frame = bgScrollView_->frame();
    frame.origin = {0, frame.origin.y - 20};
    bgScrollView_->setFrame(frame);
  }
  baseView()->addSubview(bgScrollView_);

  bgImageView_ = std::make_shared<platform::ImageView>(Rect(10, 7, width - 20, 86));
  bgImageView_->setImage(stretchedBundlePicture("dialog_back.png"));
  bgScrollView_->addSubview(bgImageView_);
  contentLabel_ = platform::Label::create(Rect(20, 17, width - 40, 66));
  contentLabel_->setFont(descriptionFont());
  contentLabel_->setTextColor(Unity::getTextColor());
  contentLabel_->setBackgroundColor(platform::Color::clearColor());
  // With 100 lines and word wrap, the label's line count never cuts the text; the height that
  // refreshTodayBooks measures is the limit.
  contentLabel_->setNumberOfLines(100);
  contentLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
  // This fixed text stays until an offer arrives and refreshTodayBooks replaces it.
  contentLabel_->setText(std::string(kFirstDescription));
  bgScrollView_->addSubview(contentLabel_);
  buildCountdown();

  // The block holds only a weak pointer, so the timer does not keep the screen alive, and a tick
  // after the screen is gone does nothing.
  std::weak_ptr<TommorowFreeBooksViewController> weak = self<TommorowFreeBooksViewController>();
  myTimer_ = platform::Timer::scheduledTimer(kClockTickSeconds, true, [weak](platform::Timer&) {
    if (auto screen = weak.lock()) screen->watchTheTimeAccordingCurrentTime();
  });

  // A missing or empty offer leaves the fixed description and no tiles, while the countdown still
  // runs.
  auto offer = rootDict_.asDictionary();
  if (offer && offer->count() > 0) refreshTodayBooks(rootDict_);
}

void TommorowFreeBooksViewController::buildCountdown() {
  bgScrollView_->addSubview(countdownLabel(Rect(10, 108, 300, 20), "距明日限免开始还有：", false));
  const double y = 140;
  dayLabel_ = countdownLabel(Rect(20, y, 40, 30), "", true);
  hourLabel_ = countdownLabel(Rect(85, y, 40, 30), "", true);
  minuteLabel_ = countdownLabel(Rect(165, y, 40, 30), "", true);
  secondLabel_ = countdownLabel(Rect(230, y, 40, 30), "", true);
  // The four digit labels start empty and are first filled on the timer's first tick.
  for (const auto& digits : {dayLabel_, hourLabel_, minuteLabel_, secondLabel_}) bgScrollView_->addSubview(digits);
  bgScrollView_->addSubview(countdownLabel(Rect(60, y, 20, 30), "天", false));
  bgScrollView_->addSubview(countdownLabel(Rect(125, y, 35, 30), "小时", false));
  bgScrollView_->addSubview(countdownLabel(Rect(205, y, 20, 30), "分", false));
  bgScrollView_->addSubview(countdownLabel(Rect(270, y, 20, 30), "秒", false));
}

// ---- The offer ----

void TommorowFreeBooksViewController::refreshTodayBooks(const platform::Value& value) {
  auto offer = value.asDictionary();
  // A missing dictionary or a non-string "Description" gives an empty description, which is
  // measured and laid out like any other.
  const std::string* text = offer ? offer->objectForKey("Description").asString() : nullptr;
  const std::string description = text ? *text : "";
  double height =
      Unity::getLabelRealSizeAccording(descriptionFont(), contentLabel_->frame().width(), description).height;
  // Example: a description 40 points high gives a 60-point plate at y (100 − 40 − 20) / 2 − 3 =
  // 17, with the label at y 27 and 40 high. When the height plus the 20-point padding exceeds 95,
  // the height is set to 95.
  if (height + kPlatePadding > kDescriptionCap) height = kDescriptionCap;
  Rect plate = bgImageView_->frame();
  plate.origin.y = (100 - height - kPlatePadding) / 2 - 3;
  plate.size.height = height + kPlatePadding;
  bgImageView_->setFrame(plate);
  Rect label = contentLabel_->frame();
  label.origin.y = plate.origin.y + 10;
  label.size.height = height;
  contentLabel_->setFrame(label);
  contentLabel_->setText(description);
  // A missing offer passes an empty Value to fromOfferEntries; whatever it returns replaces the
  // earlier list.
  freeBooksArr_ = ST_Book_List_Item::fromOfferEntries(offer ? offer->objectForKey("BookInfo") : platform::Value());
  addBooks();
}

void TommorowFreeBooksViewController::addBooks() {
  // The old tiles go first because each tile's tag indexes the array that has just been replaced.
  for (const auto& tile : tiles_) tile->removeFromSuperview();
  tiles_.clear();
  const double width = view()->frame().width();
  std::weak_ptr<TommorowFreeBooksViewController> weak = self<TommorowFreeBooksViewController>();
  // The tiles' callback holds the screen weakly, so the tiles do not keep it alive.
  tiles_ = layBankTiles(*bgScrollView_, freeBooksArr_, kFreeBankTilesTop, width,
                        BankTileStyle{.decoratedName = true, .freeBadge = false}, [weak](int tag) {
                          if (auto screen = weak.lock()) screen->freeGetBtnClicked(tag);
                        });
  // Room for every tile: two fit the description's page, more reach further.
  const double tilesEnd = kFreeBankTilesTop + kBookTileHeight * static_cast<double>(freeBooksArr_.size());
  // With no tiles the content is 436 high. Tiles only lengthen it once 198 plus n tile heights
  // passes 436.
  bgScrollView_->setContentSize(platform::Size{width, std::max(kLeastContentHeight, tilesEnd)});
}

// ---- Countdown ----

void TommorowFreeBooksViewController::watchTheTimeAccordingCurrentTime() { showCountdownAt(platform::Date::now()); }

// Example: at 10:20:30, g = 26, which gives 1 day, 26 % 24 − 1 = 1 hour, 39 minutes and 29 seconds
// (25:39:29). At 12:00:00, g = 24 is under 25, which gives 0 days and 35 − 12 = 23 hours, then 59
// minutes and 59 seconds.
void TommorowFreeBooksViewController::showCountdownAt(platform::Date now) {
  const platform::DateComponents at = platform::Calendar::currentCalendar().components(now);
  // To 12:00 of the next day, less one second.
  const int g = 36 - at.hour;
  const int days = g < 25 ? 0 : g / 24;
  const int hours = g < 25 ? 35 - at.hour : g % 24 - 1;
  dayLabel_->setText(platform::format("%d", days));
  hourLabel_->setText(platform::format("%d", hours));
  minuteLabel_->setText(platform::format("%d", 59 - at.minute));
  secondLabel_->setText(platform::format("%d", 59 - at.second));
}

// ---- Actions ----

void TommorowFreeBooksViewController::freeGetBtnClicked(int tag) {
  // Example: tag 880 gives index 1. A tag outside the array is ignored, for example a tap that
  // arrives after the list has shrunk.
  const long index = tag - kFreeTileButtonTagBase;
  if (index < 0 || static_cast<std::size_t>(index) >= freeBooksArr_.size()) return;
  const auto& bank = *freeBooksArr_[static_cast<std::size_t>(index)];
  // The detail page gets the list item's name and id.
  auto detail = std::make_shared<VC_ThridType>();
  detail->str_tittle = bank.item_Name;
  detail->str_questionID = bank.item_Id;
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), detail, true, {});
}

void TommorowFreeBooksViewController::leftBtnPressed(platform::Button&) {
  // Setting the flag before popping makes getTodayFreeBooks's blocks drop any reply that arrives
  // afterwards.
  isRelease_ = true;
  stopTimer();
  Unity::popViewController(self<platform::ViewController>());
}

void TommorowFreeBooksViewController::stopTimer() {
  // Checking isValid lets both the back button and the destructor call this.
  if (myTimer_ && myTimer_->isValid()) myTimer_->invalidate();
}

void TommorowFreeBooksViewController::getTodayFreeBooks() {
  Unity::addLoadingView(nullptr, kOverlayTag, "正在加载，请稍后...");
  // Cancelling the earlier request with its delegates cleared leaves only the newest request's
  // blocks able to touch request_.
  if (request_) request_->clearDelegatesAndCancel();
  request_ = freeBanksRequest(2, 1, kTomorrowsOffer, kOwnRequestTimeout);
  std::weak_ptr<TommorowFreeBooksViewController> weak = self<TommorowFreeBooksViewController>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request_;
  // The overlay is removed before any check, so it goes even when the screen is gone or has been
  // left. The block holds its own request only weakly.
  request_->setCompletionBlock([weak, weakRequest] {
    Unity::removeLoadingView(nullptr, kOverlayTag);
    auto screen = weak.lock();
    auto finished = weakRequest.lock();
    if (!screen || screen->isRelease_ || !finished) return;
    screen->request_ = nullptr;
    // When freeBanksOffer yields nothing, the offer already shown stays as it is.
    if (auto offer = freeBanksOffer(finished->responseString())) screen->refreshTodayBooks(*offer);
  });
  request_->setFailedBlock([weak] {
    Unity::removeLoadingView(nullptr, kOverlayTag);
    auto screen = weak.lock();
    if (!screen || screen->isRelease_) return;
    screen->request_ = nullptr;
    TalvenorClient::showTheMessage("网络连接失败！请检查网络连接情况！");
  });
  request_->startAsynchronous();
}

}  // namespace talvenor
