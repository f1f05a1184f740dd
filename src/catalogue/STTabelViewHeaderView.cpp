/*
 * Lays out the recommended list's header, top to bottom: a paging banner of topic images with
 * dots, moved on by a repeating timer; a notice row with a marquee; a clock row; the free-bank
 * tiles; and a "重磅推荐" heading. The clock row shows the next start time, or during hours 12 and 18
 * a minute-and-second countdown shown by four cycling digits. create() must be used, because
 * build() takes shared_from_this() for the weak captures in the timers, the tap blocks and the
 * button. Those captures call back into the header only while it is alive. The topic reply and the
 * free-banks reply may arrive in either order. addBooks resizes the header and sets it again as
 * its table's header. Taps on topics, tiles and the button all go to the delegate.
 */
#include "catalogue/STTabelViewHeaderView.h"

#include <cmath>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/string_drawing.h"
#include "ui/CyclingLabel.h"
#include "ui/DotPageControl.h"
#include "ui/ImageViewRemoteImage.h"
#include "ui/ScrollingLabel.h"

namespace talvenor {

using platform::Rect;

namespace {

// The page count and the wrap point of the auto-scroll until the first topic reply sets the real
// count.
constexpr int kPlaceholderPages = 5;
// Images are inset 2 points on the left, right and top; their bottom stays at the banner's bottom
// (y 2, height kBannerHeight - 2).
constexpr double kBannerInset = 2;
constexpr double kNoticeFontSize = 13;
constexpr double kHeadingGap = 5;  // points between the last tile and the heading
// How long the scroll-up transition of one digit change lasts.
constexpr double kDigitTransitionSeconds = 0.5;
// The starting text of the digits, in order: minutes tens, minutes units, seconds tens, seconds
// units.
constexpr const char* kFirstDigits[4] = {"1", "2", "1", "2"};

// The rows under the banner, as the header's layout places them.
constexpr double kNoticeRowTop = kBannerHeight;
constexpr double kNoticeRowHeight = 24;
constexpr double kClockRowTop = kNoticeRowTop + kNoticeRowHeight;
// The clock row fills the space from the bottom of the notice row down to the top of the tiles.
constexpr double kClockRowHeight = kFreeTilesTop - kClockRowTop;

platform::Font sharedFont(double size) { return platform::Font::fontWithName(Unity::getFontName(), size); }

// Each label gets the shared font and text colour on a clear background.
std::shared_ptr<platform::Label> plainLabel(Rect frame, const std::string& text, double fontSize) {
  auto label = platform::Label::create(frame);
  label->setText(text);
  label->setFont(sharedFont(fontSize));
  label->setTextColor(Unity::getTextColor());
  label->setBackgroundColor(platform::Color::clearColor());
  return label;
}

}  // namespace

STTabelViewHeaderView::~STTabelViewHeaderView() {
  // Both timers repeat, so they are stopped here; their blocks hold the header only weakly. The
  // banner's raw delegate pointer is cleared too.
  if (advTimer_) advTimer_->invalidate();
  if (clockTimer_) clockTimer_->invalidate();
  if (imagesScrollView_) imagesScrollView_->setDelegate(nullptr);
}

std::shared_ptr<STTabelViewHeaderView> STTabelViewHeaderView::create(Rect frame) {
  auto header = std::make_shared<STTabelViewHeaderView>(frame);
  // build() runs only after the shared pointer exists, since shared_from_this() is not usable
  // during construction.
  header->build();
  return header;
}

void STTabelViewHeaderView::build() {
  topicItemsNum_ = kPlaceholderPages;
  buildBanner();
  buildNoticeLine();
  buildClock();
  // A first position only; addBooks moves the heading under the last tile.
  heavyRecommendLabel_ = plainLabel(Rect(10, kFreeTilesTop + kHeadingGap, frame().width() - 20, 20), "重磅推荐", 15);
  heavyRecommendLabel_->setTextColor(Unity::getRedColor());
  addSubview(heavyRecommendLabel_);
  // Timers fire only from the run loop after build returns, so the digits made in
  // addScrollTimeLabel exist by the first clock tick.
  startTimers();
  addScrollTimeLabel();
}

// ---- Banner ----

void STTabelViewHeaderView::buildBanner() {
  const double width = frame().width();
  imagesScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, 0, width, kBannerHeight));
  // Zero width until layBannerPages sets the real width.
  imagesScrollView_->setContentSize(platform::Size{0, kBannerHeight});
  imagesScrollView_->setDelegate(this);
  imagesScrollView_->setTag(kBannerTag);
  imagesScrollView_->setPagingEnabled(true);
  imagesScrollView_->setShowsHorizontalScrollIndicator(false);
  addSubview(imagesScrollView_);

  for (int i = 1; i <= kPlaceholderPages; ++i) {
    // Counts which of "sun-1.png" to "sun-5.png" the bundle has; that many placeholder pages are
    // laid, while the dots still number five.
    if (bundlePicture(platform::format("sun-%d.png", i))) ++imagesCount_;
  }

  pageControl_ = DotPageControl::create(Rect(0, kBannerHeight - 12, width, 8));
  pageControl_->setIndicatorMargin(2);
  pageControl_->setIndicatorDiameter(2);
  pageControl_->setNumberOfPages(kPlaceholderPages);
  pageControl_->setPageIndicatorImage(bundlePicture("pageNormal.png"));
  pageControl_->setCurrentPageIndicatorImage(bundlePicture("pageSelected.png"));
  addSubview(pageControl_);

  // The placeholder pages are empty image views; no image is set on them.
  layBannerPages(static_cast<int>(imagesCount_));
}

std::vector<std::shared_ptr<platform::ImageView>> STTabelViewHeaderView::layBannerPages(int pages) {
  const double width = frame().width();
  // The content is exactly `pages` banner widths, so paging stops on the last image.
  imagesScrollView_->setContentSize(platform::Size{width * pages, kBannerHeight});
  std::vector<std::shared_ptr<platform::ImageView>> images;
  for (int i = 0; i < pages; ++i) {
    auto image = std::make_shared<platform::ImageView>(
        Rect(i * width + kBannerInset, kBannerInset, width - 2 * kBannerInset, kBannerHeight - kBannerInset));
    image->setUserInteractionEnabled(true);
    imagesScrollView_->addSubview(image);
    images.push_back(std::move(image));
  }
  // Keeps the dots above the banner's images.
  bringSubviewToFront(pageControl_.get());
  return images;
}

void STTabelViewHeaderView::refreshTopic(const platform::Value& topics) {
  auto list = topics.asArray();
  // A reply that is not an array leaves the current pages as they are.
  if (!list) return;
  // Iterates over a copy, because removeFromSuperview changes the subview list.
  for (const auto& page : std::vector<std::shared_ptr<platform::View>>(imagesScrollView_->subviews())) {
    page->removeFromSuperview();
  }
  imagesScrollView_->setContentOffset(platform::Point{0, 0});
  booksArray_ = list;
  // This count also sets where runTimerToScrollTheHeaderViewScrollView wraps back to the first
  // page.
  topicItemsNum_ = static_cast<int>(list->count());
  pageControl_->setNumberOfPages(topicItemsNum_);
  std::weak_ptr<STTabelViewHeaderView> weak = std::static_pointer_cast<STTabelViewHeaderView>(shared_from_this());
  const auto images = layBannerPages(topicItemsNum_);
  for (std::size_t m = 0; m < images.size(); ++m) {
    const auto& image = images[m];
    // The tag encodes the topic's index; scrollImagesClicked subtracts the base again.
    image->setTag(kTopicImageTagBase + static_cast<int>(m));
    auto topic = list->objectAtIndex(m).asDictionary();
    // A non-dictionary entry still gets a tappable page, but no image.
    if (topic) setImageWithURL(image, platform::URL::URLWithString(topic->stringForKey("ImgUrl")));
    image->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [weak](platform::GestureRecognizer& recognizer) {
          auto header = weak.lock();
          auto tapped = recognizer.view();
          if (header && tapped) header->scrollImagesClicked(tapped->tag());
        }));
  }
}

void STTabelViewHeaderView::scrollImagesClicked(int tag) {
  const long index = tag - kTopicImageTagBase;
  // Tags outside the topics array are ignored.
  if (index < 0 || static_cast<std::size_t>(index) >= booksArray_->count()) return;
  auto topic = booksArray_->objectAtIndex(static_cast<std::size_t>(index)).asDictionary();
  auto delegate = delegate_.lock();
  if (topic && delegate) delegate->gotoTopicController(topic);
}

void STTabelViewHeaderView::runTimerToScrollTheHeaderViewScrollView() {
  const double width = frame().width();
  const platform::Point offset = imagesScrollView_->contentOffset();
  const double x = std::trunc(offset.x);
  // Steps one page until the last page, then back to 0. For example, with width 320 and 5 pages, x
  // 1280 is not below 1280, so the next offset is 0. Truncating ignores fractional offsets.
  const double next = x < (topicItemsNum_ - 1) * width ? x + width : 0;
  imagesScrollView_->setContentOffset(platform::Point{next, offset.y}, false);
}

void STTabelViewHeaderView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  const double width = frame().width();
  if (width <= 0) return;
  // The cast truncates, so x 700 at width 320 lights dot 2. A zero width returns early instead of
  // dividing.
  pageControl_->setCurrentPage(static_cast<std::int32_t>(scrollView.contentOffset().x / width));
}

void STTabelViewHeaderView::scrollViewWillBeginDragging(platform::ScrollView&) {
  // The auto-scroll pauses while the user drags, by pushing its fire date to the distant future.
  advTimer_->setFireDate(platform::Date::distantFuture());
}

void STTabelViewHeaderView::scrollViewDidEndDragging(platform::ScrollView&, bool) {
  // The auto-scroll resumes one full step after the drag ends, not at once.
  advTimer_->setFireDate(platform::Date::now().dateByAddingTimeInterval(kBannerStepSeconds));
}

// ---- Notice line ----

void STTabelViewHeaderView::buildNoticeLine() {
  const double width = frame().width();
  roolLabelSuperView_ = platform::View::create(Rect(0, kNoticeRowTop, width, kNoticeRowHeight));
  // Clipping hides the label outside the row while it moves from x 320 to -width.
  roolLabelSuperView_->setClipsToBounds(true);
  addSubview(roolLabelSuperView_);
  roolLabel_ = plainLabel(Rect(10, 2, width - 20, 20), "", kNoticeFontSize);
  roolLabelSuperView_->addSubview(roolLabel_);

  marqueeLabel_ = ScrollingLabel::create(roolLabel_->frame(), 10, 20);
  marqueeLabel_->setTag(kNoticeLabelTag);
  marqueeLabel_->setMarqueeType(kScrollingLabelContinuous);
  marqueeLabel_->setAnimationCurve(platform::kAnimationOptionCurveLinear);
  marqueeLabel_->setContinuousMarqueeExtraBuffer(50);
  marqueeLabel_->setNumberOfLines(1);
  marqueeLabel_->setOpaque(false);
  marqueeLabel_->setEnabled(true);
  marqueeLabel_->setTextAlignment(platform::TextAlignment::Left);
  marqueeLabel_->setBackgroundColor(platform::Color::clearColor());
  marqueeLabel_->setFont(sharedFont(kNoticeFontSize));
  // Shown until refreshTodayBooks sets the reply's notice.
  marqueeLabel_->setText(std::string(kDefaultNotice));
  roolLabelSuperView_->addSubview(marqueeLabel_);
}

void STTabelViewHeaderView::roolLabelCommitAnimation() {
  const std::string text = marqueeLabel_->text().value_or("");
  // The text's single-line width plus 5 points, measured within 3000 x 3000.
  const double width =
      platform::sizeWithFont(text, sharedFont(kNoticeFontSize), platform::Size{3000, 3000}).width + 5;
  roolLabel_->setText(text);
  Rect start = roolLabel_->frame();
  start.origin.x = 320;
  start.size.width = width;
  roolLabel_->setFrame(start);
  std::weak_ptr<STTabelViewHeaderView> weak = std::static_pointer_cast<STTabelViewHeaderView>(shared_from_this());
  View::beginAnimations("testAnimation", nullptr);
  // Duration grows with width at 8.8 s per 280 points; for example a 140-point text takes 4.4 s.
  View::setAnimationDuration(width * 8.8 / 280);
  View::setAnimationCurve(platform::kAnimationOptionCurveLinear);
  // Repeated without end: each finished run starts the next.
  View::setAnimationDidStop([weak](const std::string&, bool finished, void*) {
    // Restarts only when the run finished, so an interrupted animation ends the loop.
    if (auto header = weak.lock(); header && finished) header->roolLabelCommitAnimation();
  });
  Rect end = start;
  end.origin.x = -width;
  roolLabel_->setFrame(end);
  View::commitAnimations();
}

// ---- Clock ----

void STTabelViewHeaderView::buildClock() {
  const double width = frame().width();
  // Both clock views share one frame; showClockAt shows exactly one of them.
  beginTimeView_ = platform::View::create(Rect(0, kClockRowTop, 210, kClockRowHeight));
  todayLabel_ = plainLabel(Rect(10, 5, 60, 20), "今日：", 14);
  beginTimeLabel_ = plainLabel(Rect(70, 5, 50, 20), "", 14);
  beginTimeLabel_->setTextColor(Unity::getRedColor());
  beginLabel_ = plainLabel(Rect(120, 5, 90, 20), "开始限免", 14);
  for (const auto& label : {todayLabel_, beginTimeLabel_, beginLabel_}) beginTimeView_->addSubview(label);
  addSubview(beginTimeView_);

  countDownView_ = platform::View::create(Rect(0, kClockRowTop, 210, kClockRowHeight));
  countDownView_->setHidden(true);
  countDownView_->addSubview(plainLabel(Rect(10, 5, 80, 20), "限免剩余：", 14));
  // Minute digits sit at x 90 and 110, the colon at 128, second digits at 140 and 160.
  const double digitX[4] = {90, 110, 140, 160};
  for (std::size_t i = 0; i < 4; ++i) {
    // These labels are never added to a view; addScrollTimeLabel copies their frame and font into
    // the cycling digits.
    digitOutlets_[i] = plainLabel(Rect(digitX[i], 5, 18, 20), "", 14);
  }
  countDownView_->addSubview(plainLabel(Rect(128, 5, 12, 20), ":", 14));
  addSubview(countDownView_);

  tomorrowButton_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  // The button sits 100 points in from the header's right edge.
  tomorrowButton_->setFrame(Rect(width - 100, kClockRowTop + 3, 90, 24));
  tomorrowButton_->setTitle("明日限免", platform::kControlStateNormal);
  std::weak_ptr<STTabelViewHeaderView> weak = std::static_pointer_cast<STTabelViewHeaderView>(shared_from_this());
  tomorrowButton_->addTarget(
      this, [weak](platform::Control&) { if (auto header = weak.lock()) header->lookTomorrowFreeThings(); },
      platform::kControlEventTouchUpInside);
  addSubview(tomorrowButton_);
}

void STTabelViewHeaderView::addScrollTimeLabel() {
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& outlet = digitOutlets_[i];
    auto digit = CyclingLabel::create(outlet->frame(), kCyclingLabelTransitionEffectScrollUp);
    digit->setFont(outlet->font());
    digit->setText(std::string(kFirstDigits[i]), false);
    digit->setTransitionDuration(kDigitTransitionSeconds);
    digit->setTextAlignment(platform::TextAlignment::Center);
    digit->setClipsToBounds(true);
    // setTimeLabelStyle: white on the shared red.
    digit->setBackgroundColor(Unity::getRedColor());
    digit->setTextColor(platform::Color::whiteColor());
    countDownView_->addSubview(digit);
    digits_[i] = std::move(digit);
  }
}

void STTabelViewHeaderView::startTimers() {
  std::weak_ptr<STTabelViewHeaderView> weak = std::static_pointer_cast<STTabelViewHeaderView>(shared_from_this());
  advTimer_ = platform::Timer::scheduledTimer(kBannerStepSeconds, true, [weak](platform::Timer&) {
    if (auto header = weak.lock()) header->runTimerToScrollTheHeaderViewScrollView();
  });
  clockTimer_ = platform::Timer::scheduledTimer(kClockTickSeconds, true, [weak](platform::Timer&) {
    if (auto header = weak.lock()) header->watchTheTimeAccordingCurrentTime();
  });
}

void STTabelViewHeaderView::watchTheTimeAccordingCurrentTime() { showClockAt(platform::Date::now()); }

void STTabelViewHeaderView::showClockAt(platform::Date now) {
  const platform::DateComponents at = platform::Calendar::currentCalendar().components(now);
  // The countdown runs for the whole hours 12:00 to 12:59 and 18:00 to 18:59.
  const bool inWindow = at.hour == 12 || at.hour == 18;
  beginTimeView_->setHidden(inWindow);
  countDownView_->setHidden(!inWindow);
  if (inWindow) {
    // Counts down to the end of the hour. For example, at 12:34:05 minutes is 25 and seconds is
    // 54, so the digits read 2, 5, 5, 4.
    const int minutes = 59 - at.minute;
    const int seconds = 59 - at.second;
    setDigit(*digits_[0], minutes >= 10 ? minutes / 10 : 0);
    setDigit(*digits_[1], minutes % 10);
    setDigit(*digits_[2], seconds >= 10 ? seconds / 10 : 0);
    setDigit(*digits_[3], seconds % 10);
    return;
  }
  // From 19:00 on the row reads "已结束" with no time and no "开始限免". Before noon it shows "12:00";
  // from 13 to 17 it shows "18:00".
  const bool over = at.hour >= 19;
  beginTimeLabel_->setText(over ? "" : at.hour < 12 ? "12:00" : "18:00");
  todayLabel_->setText(over ? "已结束" : "今日：");
  beginLabel_->setHidden(over);
}

void STTabelViewHeaderView::setDigit(CyclingLabel& digit, int value) {
  // Unchanged digits are skipped, so the scroll-up transition plays only when a value changes.
  if (platform::lenientInt(digit.text().value_or("")) == value) return;
  digit.setText(platform::format("%d", value), true);
}

// ---- Today's free banks ----

void STTabelViewHeaderView::refreshTodayBooks(const platform::Value& freeBooks) {
  auto offer = freeBooks.asDictionary();
  const std::string* notice = offer ? offer->objectForKey("Notice").asString() : nullptr;
  // A reply without a string "Notice" clears the marquee text. A non-dictionary reply also reads
  // "BookInfo" from an empty value.
  marqueeLabel_->setText(notice ? std::optional<std::string>(*notice) : std::nullopt);
  // Restarts the marquee so it scrolls the new text from its start.
  marqueeLabel_->restartLabel();
  freeBooksArr_ = ST_Book_List_Item::fromOfferEntries(offer ? offer->objectForKey("BookInfo") : platform::Value());
  addBooks();
}

void STTabelViewHeaderView::addBooks() {
  // Old tiles are removed first, so a repeated reply does not stack tiles.
  for (const auto& tile : tiles_) tile->removeFromSuperview();
  tiles_.clear();
  const double width = frame().width();
  std::weak_ptr<STTabelViewHeaderView> weak = std::static_pointer_cast<STTabelViewHeaderView>(shared_from_this());
  tiles_ = layBankTiles(*this, freeBooksArr_, kFreeTilesTop, width, BankTileStyle{.decoratedName = true, .freeBadge = true},
                        [weak](int tag) {
                          if (auto header = weak.lock()) header->freeGetBtnClicked(tag);
                        });
  // The dots stay in front whichever reply came first.
  bringSubviewToFront(pageControl_.get());
  // The heading goes under the last tile, however many there are.
  const double tilesHeight = kBookTileHeight * static_cast<double>(freeBooksArr_.size());
  Rect heading = heavyRecommendLabel_->frame();
  heading.origin.y = kFreeTilesTop + tilesHeight + kHeadingGap;
  heavyRecommendLabel_->setFrame(heading);
  Rect grown = frame();
  grown.size.height = kListHeaderHeight + tilesHeight;
  setFrame(grown);
  auto delegate = delegate_.lock();
  auto table = delegate ? delegate->tableViewForHeader() : nullptr;
  // The header is set on the table again after its height changes, so the table lays its rows out
  // under the new height.
  if (table) table->setTableHeaderView(std::static_pointer_cast<platform::View>(shared_from_this()));
}

void STTabelViewHeaderView::freeGetBtnClicked(int tag) {
  const long index = tag - kFreeTileButtonTagBase;
  // Tags that do not map into the current tiles are ignored.
  if (index < 0 || static_cast<std::size_t>(index) >= freeBooksArr_.size()) return;
  if (auto delegate = delegate_.lock()) delegate->freeGetBookBtnClicked(freeBooksArr_[static_cast<std::size_t>(index)]);
}

void STTabelViewHeaderView::lookTomorrowFreeThings() {
  if (auto delegate = delegate_.lock()) delegate->gotoTommorowFreeBooksController();
}

}  // namespace talvenor
