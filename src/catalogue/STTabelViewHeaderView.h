// STTabelViewHeaderView: the header of the recommended list, 234 points
// high before today's free banks arrive. From the top: a paging banner of
// topics (five empty placeholder pages until the topics arrive) that moves
// on a page every 3 s, with its page dots; the notice line, a marquee; the
// daily clock of the two free windows (12:00-13:00 and 18:00-19:00): before
// a window it names the window's start, during one it counts down the
// minutes and seconds left, after the last it says the day's windows are
// over; then one tile per free bank of today from y 204, and the heading
// of the list rows under them. Taps on a topic, a tile's button or the
// action for tomorrow's free banks go to the delegate.
//
// The banner's and the clock's timers hold the header weakly and are
// stopped when it goes, so nothing fires into a header that has gone.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "catalogue/ST_Book_List.h"
#include "catalogue/STTableViewHeaderView_BookView.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"

namespace talvenor {

class CyclingLabel;
class DotPageControl;
class ScrollingLabel;
class STTabelViewHeaderView;

inline constexpr double kListHeaderHeight = 234;
inline constexpr double kFreeTilesTop = 204;     // y of the first free bank's tile
inline constexpr double kBannerHeight = 150;
inline constexpr int kBannerTag = 8769;
inline constexpr int kTopicImageTagBase = 567;   // + topic index
inline constexpr int kFreeTileButtonTagBase = kBookTileButtonTagBase;
inline constexpr int kNoticeLabelTag = 101;
inline constexpr double kBannerStepSeconds = 3.0;
inline constexpr double kClockTickSeconds = 0.5;
inline constexpr const char* kDefaultNotice = "每日12:00-13:00，18:00-19:00，两个时段限免，请抓紧时间抢购！";

// What the header's controls ask of the list.
class STTabelViewHeaderViewDelegate {
 public:
  virtual ~STTabelViewHeaderViewDelegate() = default;
  virtual void freeGetBookBtnClicked(const std::shared_ptr<ST_Book_List_Item>& item) = 0;
  virtual void gotoTommorowFreeBooksController() = 0;
  virtual void gotoTopicController(const platform::DictionaryRef& topic) = 0;
  // The table the header heads (the list's myTableView), so that a header
  // that has grown is set on it again; none by default.
  virtual std::shared_ptr<platform::TableView> tableViewForHeader() { return nullptr; }
};

class STTabelViewHeaderView final : public platform::View, public platform::ScrollViewDelegate {
 public:
  // Use create(): the header's timers and taps find it through a weak
  // reference.
  explicit STTabelViewHeaderView(platform::Rect frame) : View(frame) {}
  ~STTabelViewHeaderView() override;
  // initWithFrame: builds the parts and starts both timers.
  static std::shared_ptr<STTabelViewHeaderView> create(platform::Rect frame);

  // Today's free banks ("AppFreeEbook" of the free-banks reply): the notice
  // line shows its "Notice" (cleared when missing), its "BookInfo" become
  // the tiles, the heading moves under them and the header grows by a
  // tile's height per bank. A later call replaces the tiles.
  void refreshTodayBooks(const platform::Value& freeBooks);
  // The topics ("AppSpecial" of the topics reply): one banner page each,
  // showing its "ImgUrl"; a tap opens it. Anything but an array leaves the
  // banner as it is.
  void refreshTopic(const platform::Value& topics);

  const std::vector<std::shared_ptr<ST_Book_List_Item>>& freeBooksArr() const { return freeBooksArr_; }
  const platform::ArrayRef& booksArray() const { return booksArray_; }
  void setDelegate(std::weak_ptr<STTabelViewHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // ---- Actions ----
  // A tile's button: the bank of index tag - 879 goes to the delegate.
  void freeGetBtnClicked(int tag);
  // A tap on a banner image: the topic of index tag - 567 goes to the delegate.
  void scrollImagesClicked(int tag);
  // The action for tomorrow's free banks.
  void lookTomorrowFreeThings();

  // ---- Timers ----
  // The banner's step: the next page, or the first after the last.
  void runTimerToScrollTheHeaderViewScrollView();
  // The clock's tick: shows the window panel or the countdown for `now`
  // in the device's calendar.
  void watchTheTimeAccordingCurrentTime();
  void showClockAt(platform::Date now);

  // ---- Banner scrolling ----
  // The current dot follows the offset; a drag pauses the banner, its end
  // lets it go on 3 s later.
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

  // Scrolls the plain notice label from x 320 to minus its width at 280 /
  // 8.8 points a second, over and over, instead of the marquee. Nothing
  // sends it.
  void roolLabelCommitAnimation();

  // ---- Parts ----
  const std::shared_ptr<platform::ScrollView>& imagesScrollView() const { return imagesScrollView_; }
  const std::shared_ptr<DotPageControl>& pageControl() const { return pageControl_; }
  int topicItemsNum() const { return topicItemsNum_; }
  std::size_t imagesCount() const { return imagesCount_; }
  const std::shared_ptr<platform::Timer>& advTimer() const { return advTimer_; }
  const std::shared_ptr<platform::Timer>& clockTimer() const { return clockTimer_; }
  const std::shared_ptr<ScrollingLabel>& marqueeLabel() const { return marqueeLabel_; }
  const std::shared_ptr<platform::Label>& roolLabel() const { return roolLabel_; }
  const std::shared_ptr<platform::View>& countDownView() const { return countDownView_; }
  // Tens and ones of the minutes left, then of the seconds left.
  const std::array<std::shared_ptr<CyclingLabel>, 4>& digits() const { return digits_; }
  const std::shared_ptr<platform::View>& beginTimeView() const { return beginTimeView_; }
  const std::shared_ptr<platform::Label>& beginTimeLabel() const { return beginTimeLabel_; }
  const std::shared_ptr<platform::Label>& todayLabel() const { return todayLabel_; }
  const std::shared_ptr<platform::Label>& beginLabel() const { return beginLabel_; }
  const std::shared_ptr<platform::Label>& heavyRecommendLabel() const { return heavyRecommendLabel_; }
  const std::shared_ptr<platform::Button>& tomorrowButton() const { return tomorrowButton_; }
  const std::vector<std::shared_ptr<STTableViewHeaderView_BookView>>& tiles() const { return tiles_; }

 private:
  void build();
  void buildBanner();
  void buildNoticeLine();
  void buildClock();
  void addScrollTimeLabel();
  void startTimers();
  // Gives the banner `pages` pages: an image view each, the dots in front.
  std::vector<std::shared_ptr<platform::ImageView>> layBannerPages(int pages);
  void addBooks();
  void setDigit(CyclingLabel& digit, int value);

  std::shared_ptr<platform::ScrollView> imagesScrollView_;
  std::shared_ptr<DotPageControl> pageControl_;
  std::size_t imagesCount_ = 0;  // placeholder images ("sun-%d.png"); only their number is used
  platform::ArrayRef booksArray_ = platform::Array::make();
  int topicItemsNum_ = 5;
  std::shared_ptr<platform::Timer> advTimer_;
  std::shared_ptr<platform::Timer> clockTimer_;
  std::shared_ptr<platform::View> roolLabelSuperView_;
  std::shared_ptr<platform::Label> roolLabel_;
  std::shared_ptr<ScrollingLabel> marqueeLabel_;
  std::shared_ptr<platform::View> countDownView_;
  std::array<std::shared_ptr<platform::Label>, 4> digitOutlets_;  // frames and fonts of the digits
  std::array<std::shared_ptr<CyclingLabel>, 4> digits_;
  std::shared_ptr<platform::View> beginTimeView_;
  std::shared_ptr<platform::Label> beginTimeLabel_;
  std::shared_ptr<platform::Label> todayLabel_;
  std::shared_ptr<platform::Label> beginLabel_;
  std::shared_ptr<platform::Button> tomorrowButton_;
  std::shared_ptr<platform::Label> heavyRecommendLabel_;
  std::vector<std::shared_ptr<ST_Book_List_Item>> freeBooksArr_;
  std::vector<std::shared_ptr<STTableViewHeaderView_BookView>> tiles_;
  std::weak_ptr<STTabelViewHeaderViewDelegate> delegate_;
};

}  // namespace talvenor
