// A table with pull-down-to-refresh at its top and pull-up-to-load-more at
// its bottom. The owner forwards its scroll view's did-scroll and
// did-end-dragging events; the table shows in a state view at each end
// what releasing will do, tells its delegate when a refresh or a load
// starts, holds the list's inset open (60 points) while the owner fetches
// and closes it when the owner reports the end, stamping the state view
// with the time of the last update and optionally flashing a short message
// under the top edge.
//
// The delegate is not owned. Either end can be switched off (header-only,
// footer-only); the footer shows "no more" once the owner says the end is
// reached, which it does after finishing, since finishing returns the
// footer to its normal state.
//
// Thread safety: main thread only; the delegate is called synchronously.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "ui/LoadingView.h"

namespace talvenor {

class RefreshTableView;

class RefreshTableViewDelegate {
 public:
  virtual ~RefreshTableViewDelegate() = default;
  // The header started refreshing: fetch the first page.
  virtual void pullingTableViewDidStartRefreshing(RefreshTableView& tableView) = 0;
  // The footer started loading: fetch the next page.
  virtual void pullingTableViewDidStartLoading(RefreshTableView& tableView) { (void)tableView; }
  // The dates to show as the last update; nullopt: the delegate does not
  // answer (or has no date), and the time of finishing shows.
  virtual std::optional<platform::Date> pullingTableViewRefreshingFinishedDate() { return std::nullopt; }
  virtual std::optional<platform::Date> pullingTableViewLoadingFinishedDate() { return std::nullopt; }
};

inline constexpr double kRefreshTriggerDistance = 60;       // points pulled past an end
inline constexpr double kRefreshInsetOpenDuration = 0.18;   // seconds
inline constexpr double kRefreshInsetCloseDuration = 0.36;  // after a refresh, seconds
inline constexpr double kLoadInsetCloseDuration = 0.18;     // after a load, seconds
inline constexpr double kLoadMoreNudge = 44;                // points
inline constexpr double kPageScrollDuration = 0.7;          // seconds
inline constexpr double kFlashMessageHeight = 20;           // points
inline constexpr double kFlashSlideDuration = 0.4;          // seconds, each way
inline constexpr double kFlashShowDuration = 1.2;           // seconds between the slides

class RefreshTableView : public platform::TableView {
 public:
  // Use create(): the table adds its state views while it is made.
  RefreshTableView(platform::Rect frame, platform::TableViewStyle style) : TableView(frame, style) {}

  // initWithFrame:style:andDontShowFooterView: the header above the content
  // and the footer below it, each the table's size. The flag gives the
  // header the sync wording; the footer keeps its own.
  static std::shared_ptr<RefreshTableView> create(platform::Rect frame, platform::TableViewStyle style,
                                                  bool dontShowFooterView = false);
  // initWithFrame:pullingDelegate:(andDontShowFooterView:): plain style.
  static std::shared_ptr<RefreshTableView> create(platform::Rect frame,
                                                  const std::weak_ptr<RefreshTableViewDelegate>& delegate,
                                                  bool dontShowFooterView = false);

  // The owner's scroll handlers call these with the table.
  void tableViewDidScroll(platform::ScrollView& scrollView);
  void tableViewDidEndDragging(platform::ScrollView& scrollView);

  // Ends a refresh or a load (nothing when neither runs): the state view
  // shows the last update, the inset closes, and then a non-empty message
  // flashes.
  void tableViewDidFinishedLoading() { tableViewDidFinishedLoadingWithMessage(std::nullopt); }
  void tableViewDidFinishedLoadingWithMessage(const std::optional<std::string>& message);
  // Starts a refresh as if the user had pulled down: the content is pulled
  // to 61 points above the top (the owner's forwarded scroll event turns
  // the header to pulling) and released.
  void launchRefreshing();
  // Slides the message in under the top edge, shows it and slides it out.
  void flashMessage(const std::string& message);
  // Scrolls one frame height on, no further than the content height.
  void scrollToNextPage();
  void updateFrame(const platform::Rect& frame) { setFrame(frame); }

  std::weak_ptr<RefreshTableViewDelegate> pullingDelegate() const { return pullingDelegate_; }
  void setPullingDelegate(std::weak_ptr<RefreshTableViewDelegate> delegate) { pullingDelegate_ = std::move(delegate); }
  bool autoScrollToNextPage() const { return autoScrollToNextPage_; }
  void setAutoScrollToNextPage(bool on) { autoScrollToNextPage_ = on; }
  bool reachedTheEnd() const { return reachedTheEnd_; }
  // The footer shows "no more" (state 3) or goes back to normal.
  void setReachedTheEnd(bool reached);
  bool isHeaderOnly() const { return headerOnly_; }
  // Hides the footer; no load starts.
  void setHeaderOnly(bool on);
  bool isFooterOnly() const { return footerOnly_; }
  // Hides the header; no refresh starts.
  void setFooterOnly(bool on);

  const std::shared_ptr<LoadingView>& headerView() const { return headerView_; }
  const std::shared_ptr<LoadingView>& footerView() const { return footerView_; }
  // The flash message's label while one shows, else nullptr.
  const std::shared_ptr<platform::Label>& messageLabel() const { return msgLabel_; }

 protected:
  // Keeps the footer under the content and moves on after a load-more.
  void contentSizeDidChange(platform::Size oldSize) override;

 private:
  void build(bool dontShowFooterView);
  bool isLoading() const;
  // Closes the inset of a finished end and then flashes the message.
  void closeInset(double duration, unsigned curve, const std::optional<std::string>& message);
  void slideMessageOut(const std::shared_ptr<platform::Label>& label);

  std::shared_ptr<LoadingView> headerView_;
  std::shared_ptr<LoadingView> footerView_;
  std::shared_ptr<platform::Label> msgLabel_;
  bool isFooterInAction_ = false;  // a load-more started; cleared by the move after it
  bool autoScrollToNextPage_ = false;
  bool reachedTheEnd_ = false;
  bool headerOnly_ = false;
  bool footerOnly_ = false;
  std::weak_ptr<RefreshTableViewDelegate> pullingDelegate_;
};

}  // namespace talvenor
