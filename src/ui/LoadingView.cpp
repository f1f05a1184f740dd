/*
 * Builds and drives the header or footer state view of a pull-to-refresh list. create records
 * which end the view is for, builds the labels, the arrow layer and the spinner, then calls
 * layouts to place them for that end. setState later swaps the arrow and the spinner and rewrites
 * the state line from the current state, the loading_ flag and the sync-wording flag. loading_ is
 * set only by the loading state or by setLoading, so the owner must clear it before the normal and
 * pulling states show again. updateRefreshDate writes the date line on its own.
 */
#include "ui/LoadingView.h"

#include <numbers>

#include "shell/Unity.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/ui/image.h"
#include "platform/ui/transaction.h"

namespace talvenor {

using platform::Rect;

namespace {

// The sync wording is shown as written, without going through localized.
constexpr const char* kSyncPullText = "下拉开始同步";
constexpr const char* kSyncReleaseText = "释放开始同步";
constexpr const char* kSyncLoadingText = "正在同步";

// The main bundle's text for a Chinese key, the key itself when there is no
// translation.
std::string localized(const char* key) { return platform::Bundle::mainBundle()->localizedStringForKey(key, "", ""); }

// Both labels use this: one 12-point red line on a clear background that stretches with the view's
// width.
std::shared_ptr<platform::Label> makeLine() {
  auto label = platform::Label::create();
  label->setFont(platform::Font::systemFontOfSize(12));
  label->setTextColor(Unity::getRedColor());
  label->setTextAlignment(platform::TextAlignment::Left);
  label->setBackgroundColor(platform::Color::clearColor());
  label->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  return label;
}

// The text as a literal of a date pattern, so that letters of a translation
// are not read as pattern fields.
std::string quotedForPattern(const std::string& text) {
  // Single quotes inside the text are doubled, which is the pattern's escape for a literal quote;
  // e.g. it's becomes 'it''s'.
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace

std::shared_ptr<LoadingView> LoadingView::create(Rect frame, bool atTop) {
  auto view = std::make_shared<LoadingView>(frame);
  // atTop_ must be set before build, because layouts picks the frames, the arrow image and the
  // footer text from it.
  view->atTop_ = atTop;
  view->build();
  return view;
}

void LoadingView::build() {
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  setBackgroundColor(platform::Color::clearColor());
  stateLabel_ = makeLine();
  // When called from create the sync flag is still false, so the sync wording appears only after
  // setDontShowFooterView followed by refreshStateLabelText or a state change.
  stateLabel_->setText(dontShowFooterView_ ? std::string(kSyncPullText) : localized("下拉刷新"));
  addSubview(stateLabel_);
  dateLabel_ = makeLine();
  addSubview(dateLabel_);
  arrowView_ = std::make_shared<platform::ImageView>(Rect(0, 0, 20, 20));
  arrow_ = platform::Layer::create();
  arrow_->setFrame(Rect(0, 0, 20, 20));
  arrow_->setContentsGravity(platform::kGravityResizeAspect);
  arrow_->setContents(platform::Image::imageNamed("blueArrow.png"));
  // The arrow is a bare layer on the view's own layer, not a subview, so only its contents, frame
  // and transform drive it.
  layer().addSublayer(arrow_);
  activityView_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
  addSubview(activityView_);
  layouts();
}

void LoadingView::layouts() {
  double w = bounds().width(), h = bounds().height();
  Rect arrowRect;
  if (atTop_) {
    arrow_->setContents(platform::Image::imageNamed("blueArrow"));
    // The header's lines are measured from its bottom edge and the footer's from its top; e.g. a
    // 60-high header puts the state line at y 10 and the date line at y 30.
    stateLabel_->setFrame(Rect(80, h - 50, w, 20));
    dateLabel_->setFrame(Rect(80, h - 30, w, 20));
    arrowRect = Rect(20, h - 50, 20, 40);
  } else {
    arrow_->setContents(platform::Image::imageNamed("blueArrowDown"));
    // The footer's state line is rewritten on every layout, replacing any state text set before.
    stateLabel_->setText(localized("上拉加载"));
    stateLabel_->setFrame(Rect(80, 10, w, 20));
    dateLabel_->setFrame(Rect(80, 30, w, 20));
    arrowRect = Rect(20, 10, 20, 40);
  }
  arrowView_->setFrame(arrowRect);
  arrow_->setFrame(arrowRect);
  // The spinner is centred on the arrow's spot, so the two swap in place.
  activityView_->setCenter(platform::Point{arrowRect.midX(), arrowRect.midY()});
  // With actions disabled, the arrow snaps back to its default direction instead of turning;
  // state_ keeps its value.
  platform::Transaction::begin();
  platform::Transaction::setDisableActions(true);
  arrow_->setTransform(platform::Transform3D::identity());
  platform::Transaction::commit();
}

void LoadingView::refreshStateLabelText() {
  if (dontShowFooterView_) stateLabel_->setText(std::string(kSyncPullText));
}

void LoadingView::showArrow(const platform::Transform3D& transform, double duration) {
  arrow_->setHidden(false);
  activityView_->stopAnimating();
  activityView_->setHidden(true);
  platform::Transaction::begin();
  platform::Transaction::setAnimationDuration(duration);
  arrow_->setTransform(transform);
  platform::Transaction::commit();
}

void LoadingView::setState(int state, bool animated) {
  // Repeating the current state returns at once, so the arrow does not animate again.
  if (state == state_) return;
  // The state is stored before the loading checks, so a state refused while loading is not shown
  // later by setting the same value again, since that returns early.
  state_ = state;
  // 0.18 s when animated, 0 for an instant turn.
  double duration = animated ? kLoadingViewArrowTurnDuration : 0;
  switch (state) {
    case kLoadingViewStateNormal:
      if (loading_) return;
      showArrow(platform::Transform3D::identity(), duration);
      if (atTop_) {
        stateLabel_->setText(dontShowFooterView_ ? std::string(kSyncPullText) : localized("下拉刷新"));
      } else {
        stateLabel_->setText(localized("上拉加载更多"));
      }
      return;
    case kLoadingViewStatePulling:
      if (loading_) return;
      // A half turn about the z axis flips the arrow to point the other way.
      showArrow(platform::Transform3D::makeRotation(std::numbers::pi, 0, 0, 1), duration);
      if (atTop_) {
        stateLabel_->setText(dontShowFooterView_ ? std::string(kSyncReleaseText) : localized("释放刷新"));
      } else {
        stateLabel_->setText(localized("释放加载更多"));
      }
      return;
    case kLoadingViewStateLoading:
      arrow_->setHidden(true);
      activityView_->setHidden(false);
      activityView_->startAnimating();
      // Only setLoading clears this; until then the normal and pulling states leave the view as it
      // is.
      loading_ = true;
      if (dontShowFooterView_) {
        stateLabel_->setText(std::string(kSyncLoadingText));
      } else {
        stateLabel_->setText(localized(atTop_ ? "正在刷新" : "正在加载"));
      }
      return;
    case kLoadingViewStateReachedTheEnd:
      // The header ignores the end state but has still stored it.
      if (atTop_) return;
      arrow_->setHidden(true);
      stateLabel_->setText(localized("没有了哦"));
      return;
    default:
      return;
  }
}

void LoadingView::updateRefreshDate(platform::Date date) {
  platform::Date now = platform::Date::now();
  // Calendar components between the date and now, so a date 1 day and 5 hours ago gives days 1 and
  // gets the one-day word.
  platform::DateDifference elapsed = platform::Calendar::currentCalendar().difference(date, now);
  std::string pattern = "yyyy-MM-dd HH:mm";
  // Only dates less than a month away get a day word: days 3 or more keeps the full pattern, and
  // days 0 or below, meaning today or a date ahead, gets the today word.
  if (elapsed.years == 0 && elapsed.months == 0) {
    const char* day = nullptr;
    if (elapsed.days == 2) day = "前天";
    else if (elapsed.days == 1) day = "昨天";
    else if (elapsed.days <= 0) day = "今天";
    // The translation is quoted so the formatter prints it literally; e.g. a date two days old
    // shows the quoted word followed by HH:mm.
    if (day) pattern = quotedForPattern(localized(day)) + " HH:mm";
  }
  platform::DateFormatter formatter(pattern);
  dateLabel_->setText(platform::format("%@: %@", localized("最后更新"), formatter.stringFromDate(date)));
}

}  // namespace talvenor
