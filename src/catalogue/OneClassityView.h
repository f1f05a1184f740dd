// OneClassityView: a category list, which nothing in the application
// creates. Over a vertical scroll view each group (an ST_Book_Class_Item
// with children) shows its short name as a red title "[name]" and its
// children's short names as buttons in a grid of three columns; a row left
// short is filled with buttons titled "11232". A button's tag is the
// group's number (from 1) x 1000 + the child's index, and a tap hands that
// tag to the delegate.
//
// The delegate is held weakly: its owner keeps the view.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/ST_Book_Class.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr const char* kOneClassFillerTitle = "11232";
inline constexpr int kOneClassGroupTagStep = 1000;

class OneClassityViewDelegate {
 public:
  virtual ~OneClassityViewDelegate() = default;
  virtual void OneClassitySeleteBtn(int tag) { (void)tag; }
  virtual void OneClassitySeleteBtnNew(int tag) { (void)tag; }
};

class OneClassityView final : public platform::View {
 public:
  // Use create(): the scroll view is added while the view is made.
  explicit OneClassityView(platform::Rect frame) : View(frame) {}
  static std::shared_ptr<OneClassityView> create(platform::Rect frame);

  void setDelegate(std::weak_ptr<OneClassityViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Replaces the groups and lays them out again.
  void updateViewData(std::vector<std::shared_ptr<ST_Book_Class_Item>> groups);
  // The older layout: every group as one button of a single three-column
  // grid (black titles, red when highlighted), tagged 1000 + its index.
  void loadListContent();
  // Gives the buttons of group `index` (from 0; tags 1000 x index + 1000 +
  // the child's index) the short names of `rows`, in order.
  void refreshTheBtns(const std::vector<std::shared_ptr<ST_Book_Class_Item>>& rows, int index);
  // A grid button: with groups present, its tag goes to the delegate.
  void tempBtnPressed(int tag);

  // The grid's frame for `count` buttons from `top`, and a button's frame.
  static double gridHeight(std::size_t count);
  static platform::Rect buttonFrame(std::size_t index, double top);

  const std::vector<std::shared_ptr<ST_Book_Class_Item>>& myDataArray() const { return myDataArray_; }
  const std::shared_ptr<platform::ScrollView>& myScrollView() const { return myScrollView_; }

 private:
  void build();
  void clearContent();
  void updateViewDataNew();
  // Lays the children of group `order` (from 1) as a grid from `top`;
  // answers the grid's height.
  double loadListContentNew(double top, const std::vector<std::shared_ptr<ST_Book_Class_Item>>& children,
                            int order);
  std::shared_ptr<platform::Button> gridButton(platform::Rect frame, const std::string& title, int tag);

  std::vector<std::shared_ptr<ST_Book_Class_Item>> myDataArray_;
  std::weak_ptr<OneClassityViewDelegate> delegate_;
  std::shared_ptr<platform::ScrollView> myScrollView_;
};

}  // namespace talvenor
