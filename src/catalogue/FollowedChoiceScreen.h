// FollowedChoiceScreen: what the three screens of the followed-category
// choice share (the chooser, the sub-level and the search): the in-memory
// copy of the followed list, the followed panel with a row and a minus
// button per followed category, the bottom bar with "选择完毕，立即进入",
// removing a record, and the refresh notification on which the screen
// reloads the file and redraws its panel.
//
// Each screen says where the panel lives and what moves down below it;
// the sub-level and the search also own themselves while their view is
// shown over another screen (an overlay), until they end once.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/control.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

namespace platform {
class Button;
class ScrollView;
class TableView;
class View;
struct IndexPath;
}  // namespace platform

// Seconds of the panel's, the bar's and the overlays' animations.
inline constexpr double kChoiceAnimationDuration = 0.3;
// Height of the bottom bar.
inline constexpr double kCompleteBarHeight = 30;

class FollowedChoiceScreen : public platform::ViewController {
 public:
  ~FollowedChoiceScreen() override;

  // Redraws the followed panel from the list: its rows, its height, what
  // lies below it and the bottom bar.
  void refreshContentTohaveSelectedClassesView(const platform::ArrayRef& list);
  // The minus button of row `index`: removes that record.
  void deleteClass(long index);
  // The finish button: the light status bar (system 7 on), then
  // "haveSelectedAttentionClassesComplete".
  void immediatelyGotoMainView();
  // The refresh notification: reload the file into haveDelectedArr and
  // redraw the panel.
  void refreshHeaderViewAccordingTheAttentionClasses();

  const platform::ArrayRef& haveDelectedArr() const { return haveDelectedArr_; }
  std::shared_ptr<platform::View> haveSelectedClassesView() const { return haveSelectedClassesView_; }
  std::shared_ptr<platform::View> headerView() const { return headerView_; }
  std::shared_ptr<platform::View> completeView() const { return completeView_; }
  platform::Rect headerViewFrame() const { return headerViewFrame_; }
  platform::Rect mainscrollViewFrame() const { return mainscrollViewFrame_; }
  bool isFirstRefresh() const { return isFirstRefresh_; }
  // Whether the screen still owns itself as an overlay.
  bool isShownAsOverlay() const { return keepAlive_ != nullptr; }

 protected:
  FollowedChoiceScreen();

  // Where the panel goes when it is first made.
  virtual void attachPanel(const std::shared_ptr<platform::View>& panel) = 0;
  // Moves what lies below the panel for a panel `total` points high.
  virtual void placeBelowPanel(double total) = 0;
  // Whether this refresh animates (the chooser always; the others after
  // their first).
  virtual bool animatesPanelRefresh() const { return isFirstRefresh_; }
  // The scroll view or table that the bottom bar shortens.
  virtual std::shared_ptr<platform::View> mainContentView() const = 0;
  // Told whether the list has records, before the rows are drawn.
  virtual void followedListShown(bool nonEmpty) { (void)nonEmpty; }

  // An action that reaches the screen only while it lives: its views may
  // outlast it (an overlay ended by the finished choice leaves with the
  // chooser's view).
  template <typename Fn>
  platform::Control::Action screenAction(Fn fn) {
    std::weak_ptr<platform::ViewController> weak = self<platform::ViewController>();
    return [weak, fn](platform::Control& sender) {
      if (auto alive = weak.lock()) fn(sender);
    };
  }

  // A right swipe on the screen's view runs `action` while the screen lives.
  void addRightSwipe(std::function<void()> action);

  // For a panel at the top of a table's header: `bar` moves down from
  // headerViewFrame by `total`, the header grows to total + the saved
  // height + `extra` and is set on the table again.
  void placeInTableHeader(platform::TableView& table, platform::View& bar, double total, double extra);
  // A tapped row of `records`: deselected; a category already followed is
  // refused (answers false); otherwise answers true with the category.
  bool takeTappedRow(platform::TableView& table, const platform::IndexPath& indexPath,
                     const platform::Array& records, platform::Value* category);
  // Follows the category under its `titleKey` name, or shows why not.
  void follow(const platform::Value& category, std::string_view titleKey);

  // Builds the hidden bottom bar on the screen's view.
  void addCompleteView();
  // Empties haveDelectedArr and fills it from the file.
  void reloadFollowedList();
  // Observes the refresh notification for the screen's lifetime.
  void observeRefreshNotification();

  // ---- Overlays ----
  // Shows this screen's view over `host` with an opacity animation from
  // 0 to 1; the screen owns itself until it ends.
  void showAsOverlay(const std::shared_ptr<platform::View>& host);
  // Observes "haveSelectedAttentionClassesComplete": the screen ends at
  // once, its view leaving together with the chooser's.
  void endOnChoiceComplete();
  // Fades the view out, removes it and ends the screen (once).
  void fadeOutAndEnd();
  // Stops observing everything and lets go of itself (once).
  void endScreen();

  platform::ArrayRef haveDelectedArr_;
  std::shared_ptr<platform::View> haveSelectedClassesView_;
  std::shared_ptr<platform::View> headerView_;
  platform::Rect headerViewFrame_;
  platform::Rect mainscrollViewFrame_;
  std::shared_ptr<platform::View> completeView_;
  bool isFirstRefresh_ = false;

 private:
  // Draws the title and one row per record; answers the panel's height.
  double fillPanel(const platform::Array& list);
  void addPanelRow(const platform::Dictionary& record, long index, double y);
  void showCompleteViewFor(bool nonEmpty);

  std::shared_ptr<platform::ViewController> keepAlive_;
  bool ending_ = false;
};

}  // namespace talvenor
