/*
 * Adds pull-down-to-refresh and pull-up-to-load-more to a table, using a LoadingView above the
 * content (header) and one below it (footer). The owner forwards scroll events to
 * tableViewDidScroll, which turns either view to pulling or normal from the offset. It also
 * forwards drag ends to tableViewDidEndDragging, which turns a pulling view to loading, opens a
 * 60-point inset and tells the delegate. The owner then calls
 * tableViewDidFinishedLoadingWithMessage, which stamps the date, animates the inset closed and may
 * flash a message. While either view is loading, both scroll handlers do nothing, so only one
 * refresh or load runs at a time.
 */
#include "ui/RefreshTableView.h"

#include <algorithm>

#include "shell/Unity.h"

namespace talvenor {

using platform::EdgeInsets;
using platform::Point;
using platform::Rect;

namespace {
// How far a programmatic refresh pulls: just past the trigger distance.
constexpr double kLaunchPullDistance = 61;
}  // namespace

std::shared_ptr<RefreshTableView> RefreshTableView::create(Rect frame, platform::TableViewStyle style,
                                                           bool dontShowFooterView) {
  // Built before the state views are added, so contentSizeDidChange can run while footerView_ is
  // still null.
  auto table = std::make_shared<RefreshTableView>(frame, style);
  table->build(dontShowFooterView);
  return table;
}

std::shared_ptr<RefreshTableView> RefreshTableView::create(Rect frame,
                                                           const std::weak_ptr<RefreshTableViewDelegate>& delegate,
                                                           bool dontShowFooterView) {
  auto table = create(frame, platform::TableViewStyle::Plain, dontShowFooterView);
  table->setPullingDelegate(delegate);
  return table;
}

void RefreshTableView::build(bool dontShowFooterView) {
  double width = frame().width(), height = frame().height();
  // The header starts one table height above the content, with its bottom at the top edge; the
  // footer starts one height down and is moved under the content by contentSizeDidChange.
  headerView_ = LoadingView::create(Rect(0, -height, width, height), true);
  addSubview(headerView_);
  footerView_ = LoadingView::create(Rect(0, height, width, height), false);
  addSubview(footerView_);
  if (dontShowFooterView) {
    // Only the header gets the flag, and refreshStateLabelText makes its label pick up the new
    // wording at once.
    headerView_->setDontShowFooterView(true);
    headerView_->refreshStateLabelText();
  }
}

bool RefreshTableView::isLoading() const {
  // Either end loading blocks both scroll handlers, so a refresh and a load never overlap.
  return headerView_->state() == kLoadingViewStateLoading || footerView_->state() == kLoadingViewStateLoading;
}

void RefreshTableView::tableViewDidScroll(platform::ScrollView& scrollView) {
  if (isLoading()) return;
  double y = scrollView.contentOffset().y;
  // A negative y means the content is pulled down; past 60 points the header shows that releasing
  // will refresh.
  if (y < -kRefreshTriggerDistance) {
    headerView_->setState(kLoadingViewStatePulling);
    return;
  }
  // Exactly -60 matches neither header test and falls through to the footer checks with a negative
  // offset, which changes nothing.
  if (y > -kRefreshTriggerDistance && y < 0) {
    headerView_->setState(kLoadingViewStateNormal);
    return;
  }
  // At or below the top (or exactly at the trigger distance): how far the
  // content is pulled past its bottom.
  double frameHeight = scrollView.frame().height(), contentHeight = scrollView.contentSize().height;
  // With content taller than the frame, this is how far the bottom edge is pulled up: frame 500,
  // content 800 and y 370 give 500 + 370 - 800 = 70, which is past 60, so the footer turns to
  // pulling. With shorter content the offset itself is the pull.
  double past = contentHeight > frameHeight ? frameHeight + y - contentHeight : y;
  // Once the end is reached, the footer keeps its "no more" state whatever the scroll.
  if (footerView_->state() == kLoadingViewStateReachedTheEnd) return;
  if (past > kRefreshTriggerDistance) {
    footerView_->setState(kLoadingViewStatePulling);
  } else if (past > 0 && past < kRefreshTriggerDistance) {
    footerView_->setState(kLoadingViewStateNormal);
  }
}

void RefreshTableView::tableViewDidEndDragging(platform::ScrollView&) {
  if (isLoading()) return;
  // Holds the table alive while the delegate, called below, may drop its last reference.
  auto keep = shared_from_this();
  // The header is checked first, so a pulling header wins over a pulling footer.
  if (headerView_->state() == kLoadingViewStatePulling) {
    if (footerOnly_) return;
    // Marks this as a refresh, so the content-size change it causes does not trigger the load-more
    // scroll.
    isFooterInAction_ = false;
    headerView_->setState(kLoadingViewStateLoading);
    View::animateWithDuration(kRefreshInsetOpenDuration,
                              [this] { setContentInset(EdgeInsets{kRefreshTriggerDistance, 0, 0, 0}); });
    if (auto delegate = pullingDelegate_.lock()) delegate->pullingTableViewDidStartRefreshing(*this);
  } else if (footerView_->state() == kLoadingViewStatePulling) {
    if (reachedTheEnd_ || headerOnly_) return;
    isFooterInAction_ = true;
    footerView_->setState(kLoadingViewStateLoading);
    View::animateWithDuration(kRefreshInsetOpenDuration,
                              [this] { setContentInset(EdgeInsets{0, 0, kRefreshTriggerDistance, 0}); });
    if (auto delegate = pullingDelegate_.lock()) delegate->pullingTableViewDidStartLoading(*this);
  }
}

void RefreshTableView::tableViewDidFinishedLoadingWithMessage(const std::optional<std::string>& message) {
  auto delegate = pullingDelegate_.lock();
  // Ends whichever end is loading, header first; with neither loading nothing happens.
  if (headerView_->isLoading()) {
    headerView_->setLoading(false);
    headerView_->setState(kLoadingViewStateNormal, false);
    // The delegate's date shows when it gives one; with no delegate or no answer, the time of
    // finishing shows.
    std::optional<platform::Date> date = delegate ? delegate->pullingTableViewRefreshingFinishedDate() : std::nullopt;
    headerView_->updateRefreshDate(date.value_or(platform::Date::now()));
    closeInset(kRefreshInsetCloseDuration, platform::kAnimationOptionCurveEaseOut, message);
  } else if (footerView_->isLoading()) {
    footerView_->setLoading(false);
    footerView_->setState(kLoadingViewStateNormal, false);
    std::optional<platform::Date> date = delegate ? delegate->pullingTableViewLoadingFinishedDate() : std::nullopt;
    footerView_->updateRefreshDate(date.value_or(platform::Date::now()));
    closeInset(kLoadInsetCloseDuration, platform::kAnimationOptionCurveEaseInOut, message);
  }
}

void RefreshTableView::closeInset(double duration, unsigned curve, const std::optional<std::string>& message) {
  // The completion captures a weak reference, so a pending animation does not keep the table
  // alive, and the flash is skipped when the table is gone.
  std::weak_ptr<RefreshTableView> weak = std::static_pointer_cast<RefreshTableView>(shared_from_this());
  View::animateWithDuration(
      duration, 0, curve, [this] { setContentInset(EdgeInsets{}); },
      [weak, message](bool) {
        auto self = weak.lock();
        // A null or empty message gives no flash.
        if (self && message && !message->empty()) self->flashMessage(*message);
      });
}

void RefreshTableView::setReachedTheEnd(bool reached) {
  reachedTheEnd_ = reached;
  // Clearing the flag also returns the footer to normal, so the footer is reset even if it was
  // pulling.
  footerView_->setState(reached ? kLoadingViewStateReachedTheEnd : kLoadingViewStateNormal);
}

void RefreshTableView::setHeaderOnly(bool on) {
  headerOnly_ = on;
  footerView_->setHidden(on);
}

void RefreshTableView::setFooterOnly(bool on) {
  footerOnly_ = on;
  headerView_->setHidden(on);
}

void RefreshTableView::contentSizeDidChange(platform::Size oldSize) {
  TableView::contentSizeDidChange(oldSize);
  // Called from the base class while the table is still being built, before build() has made the
  // footer.
  if (!footerView_) return;  // still being made
  Rect footer = footerView_->frame();
  // With content 300 tall in a 500-point frame the footer goes to 500, just below the visible
  // area; with content 800 tall it goes to 800.
  footer.origin.y = std::max(contentSize().height, frame().height());
  footerView_->setFrame(footer);
  if (!isFooterInAction_) return;
  // Either move is made once per load-more.
  isFooterInAction_ = false;
  if (autoScrollToNextPage_) {
    scrollToNextPage();
  } else {
    Point offset = contentOffset();
    // Without auto-scroll the content is nudged up 44 points to show that new rows arrived.
    setContentOffset(Point{offset.x, offset.y + kLoadMoreNudge});
  }
}

void RefreshTableView::scrollToNextPage() {
  // With offset 200, frame 500 and content 600, the target is min(700, 600) = 600.
  double target = std::min(contentOffset().y + frame().height(), contentSize().height);
  View::animateWithDuration(kPageScrollDuration, 0, platform::kAnimationOptionCurveEaseOut,
                            [this, target] { setContentOffset(Point{0, target}); }, {});
}

void RefreshTableView::launchRefreshing() {
  auto keep = shared_from_this();
  // Jumps to the top without animation so the pull always starts from zero.
  setContentOffset(Point{0, 0}, false);
  View::animateWithDuration(kRefreshInsetOpenDuration, [this] { setContentOffset(Point{0, -kLaunchPullDistance}); });
  // Acts as the release; a refresh starts only if the forwarded scroll event has already turned
  // the header to pulling.
  tableViewDidEndDragging(*this);
}

void RefreshTableView::flashMessage(const std::string& message) {
  // Starts the label 20 points above the visible top edge, just out of sight.
  Rect rect(0, contentOffset().y - kFlashMessageHeight, bounds().width(), kFlashMessageHeight);
  // The label is made once and reused, so a second flash while one shows just changes its text and
  // restarts the slide from where it is.
  if (!msgLabel_) {
    msgLabel_ = platform::Label::create(rect);
    msgLabel_->setFont(platform::Font::systemFontOfSize(14));
    msgLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
    msgLabel_->setTextColor(platform::Color::whiteColor());
    msgLabel_->setTextAlignment(platform::TextAlignment::Center);
    msgLabel_->setBackgroundColor(Unity::getRedColor());
    addSubview(msgLabel_);
  }
  msgLabel_->setText(message);
  std::shared_ptr<platform::Label> label = msgLabel_;
  std::weak_ptr<RefreshTableView> weak = std::static_pointer_cast<RefreshTableView>(shared_from_this());
  // Slides down by its own height, so it ends flush with the visible top edge.
  rect.origin.y += kFlashMessageHeight;
  View::animateWithDuration(
      kFlashSlideDuration, [label, rect] { label->setFrame(rect); },
      [weak, weakLabel = std::weak_ptr<platform::Label>(label)](bool finished) {
        auto self = weak.lock();
        auto shown = weakLabel.lock();
        // Unfinished: a newer flash took the label over and slides on from here.
        if (self && shown && finished) self->slideMessageOut(shown);
      });
}

void RefreshTableView::slideMessageOut(const std::shared_ptr<platform::Label>& label) {
  std::weak_ptr<RefreshTableView> weak = std::static_pointer_cast<RefreshTableView>(shared_from_this());
  // Waits 1.2 seconds after the slide in, then slides back up by 20 points over 0.4 seconds.
  View::animateWithDuration(
      kFlashSlideDuration, kFlashShowDuration, platform::kAnimationOptionCurveLinear,
      [label] {
        Rect frame = label->frame();
        frame.origin.y -= kFlashMessageHeight;
        label->setFrame(frame);
      },
      [weak, weakLabel = std::weak_ptr<platform::Label>(label)](bool finished) {
        auto self = weak.lock();
        auto shown = weakLabel.lock();
        if (!self || !shown || !finished) return;
        shown->removeFromSuperview();
        // The pointer is cleared only if it still names this label, so the next flash makes a new
        // one.
        if (self->msgLabel_ == shown) self->msgLabel_.reset();
      });
}

}  // namespace talvenor
