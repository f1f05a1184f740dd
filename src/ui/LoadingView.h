// The state view at either end of a pull-to-refresh table: an arrow that
// turns when the user has pulled far enough, a spinner while the list
// loads, a line saying what releasing will do and a line with the time of
// the last update. The header view reads "pull down to refresh" (or, with
// the sync wording, "pull down to sync"); the footer "pull up to load more".
//
// States: 0 normal, 1 pulling (release to act), 2 loading, 3 reached the
// end (footer only). While loading, states 0 and 1 are only stored.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view.h"

namespace talvenor {

enum LoadingViewState : int {
  kLoadingViewStateNormal = 0,
  kLoadingViewStatePulling = 1,
  kLoadingViewStateLoading = 2,
  kLoadingViewStateReachedTheEnd = 3,
};

// Seconds the arrow takes to turn.
inline constexpr double kLoadingViewArrowTurnDuration = 0.18;

class LoadingView : public platform::View {
 public:
  // Use create(): the view adds subviews while it is made.
  explicit LoadingView(platform::Rect frame) : View(frame) {}
  // initWithFrame:atTop: a header (atTop) or footer state view, laid out.
  static std::shared_ptr<LoadingView> create(platform::Rect frame, bool atTop);

  int state() const { return state_; }
  // Animated.
  void setState(int state) { setState(state, true); }
  // Nothing when the state is the current one; see the class comment.
  void setState(int state, bool animated);
  // Shows "最后更新: <when>": "今天", "昨天" or "前天" and the time for a
  // date up to two whole days back (or ahead), the full date otherwise.
  void updateRefreshDate(platform::Date date);
  // With the sync wording, the state line becomes "下拉开始同步".
  void refreshStateLabelText();
  // Places labels, arrow and spinner for the view's size and end.
  void layouts();

  bool isLoading() const { return loading_; }
  void setLoading(bool on) { loading_ = on; }
  bool isAtTop() const { return atTop_; }
  void setAtTop(bool on) { atTop_ = on; }
  bool dontShowFooterView() const { return dontShowFooterView_; }
  void setDontShowFooterView(bool on) { dontShowFooterView_ = on; }

  const std::shared_ptr<platform::Label>& stateLabel() const { return stateLabel_; }
  const std::shared_ptr<platform::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<platform::Layer>& arrow() const { return arrow_; }
  const std::shared_ptr<platform::ActivityIndicatorView>& activityView() const { return activityView_; }

 private:
  void build();
  // Arrow shown, spinner stopped and hidden, arrow turned to `transform`
  // over `duration` seconds.
  void showArrow(const platform::Transform3D& transform, double duration);

  std::shared_ptr<platform::Label> stateLabel_;
  std::shared_ptr<platform::Label> dateLabel_;
  // Where the arrow and the spinner go; never shown.
  std::shared_ptr<platform::ImageView> arrowView_;
  std::shared_ptr<platform::ActivityIndicatorView> activityView_;
  std::shared_ptr<platform::Layer> arrow_;
  bool loading_ = false;
  bool atTop_ = false;
  bool dontShowFooterView_ = false;
  int state_ = kLoadingViewStateNormal;
};

}  // namespace talvenor
