// CustomLoadView: one bank as a 320 x 130 row of the user's banks tab, and
// of its edit screen. A row shows the bank's cover (fitted into a 110-point
// square), its name and a subtitle that follows the row state:
//
//   state 1 (listed) and 2 (downloaded)  "共<count>题"
//   state 3 (downloading)                "已下载：<bar %>%", the bar shown
//   state 4 (added, paused)              "开始下载", the bar made but hidden
//
// The download row also carries a hidden 48-point status button whose
// pictures and selected flag record the state (the row's tap stands for
// it), and the update badge over the cover when the bank has a newer
// package. The edit row carries a select button instead (tag row + 1; the
// row's tap toggles it). A record without an "exam_id" gives an empty row.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/RatingView.h"
#include "shell/VerticalAlignmentLabel.h"
#include "platform/foundation/collections.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr double kLoadViewHeight = 130;
inline constexpr double kLoadViewCoverSide = 110;
// The subtitle label's tag.
inline constexpr int kLoadViewSubtitleTag = 2;

// The row's status button stands for the row: a tap on a row that is not
// downloaded goes to the delegate with it (its tag is the row index).
class CustomLoadViewDelegate {
 public:
  virtual ~CustomLoadViewDelegate() = default;
  virtual void buttonStatusClicked(const std::shared_ptr<platform::Button>& button) = 0;
};

class CustomLoadView final : public platform::View {
 public:
  explicit CustomLoadView(platform::Rect frame) : View(frame) {}

  // The download row of the record; `selected` sets the status button's
  // selected flag (a running state-4 row). The delegate is held weakly.
  static std::shared_ptr<CustomLoadView> customTheLoadView(const platform::DictionaryRef& record, bool selected,
                                                           std::weak_ptr<CustomLoadViewDelegate> delegate);
  // The edit row of the database row at `index`.
  static std::shared_ptr<CustomLoadView> customEditTheLoadView(const platform::DictionaryRef& row, long index);

  // The record's values ("%@" of each).
  const std::string& str_examid() const { return str_examid_; }
  const std::string& str_examname() const { return str_examname_; }
  const std::string& str_count() const { return str_count_; }
  const std::string& str_size() const { return str_size_; }
  const std::string& str_status() const { return str_status_; }

  // Parts; nullptr in an empty row, and where the kind of row has none.
  std::shared_ptr<VerticalAlignmentLabel> titleLabel() const { return title_; }
  std::shared_ptr<platform::Label> subtitleLabel() const { return subtitle_; }
  std::shared_ptr<RatingView> progressView() const { return progress_; }
  std::shared_ptr<platform::Button> statusButton() const { return statusButton_; }
  std::shared_ptr<platform::Button> selectButton() const { return selectButton_; }
  std::shared_ptr<platform::ImageView> coverView() const { return cover_; }
  std::shared_ptr<platform::ImageView> updateBadge() const { return badge_; }

  // Whether any button directly inside the row is selected (a running
  // download row, a row chosen for deletion).
  bool hasSelectedButton() const;

  // Forwards the button to the delegate's buttonStatusClicked.
  void btn_statusClick(const std::shared_ptr<platform::Button>& button);

 private:
  // What both kinds of row share: the values, the title and subtitle
  // labels, the cover; false for a record without an "exam_id".
  bool buildCommon(const platform::DictionaryRef& record, double subtitleTop,
                   const std::shared_ptr<platform::Image>& placeholder);

  std::string str_examid_, str_examname_, str_count_, str_size_, str_status_;
  std::weak_ptr<CustomLoadViewDelegate> delegate_;
  std::shared_ptr<VerticalAlignmentLabel> title_;
  std::shared_ptr<platform::Label> subtitle_;
  std::shared_ptr<RatingView> progress_;
  std::shared_ptr<platform::Button> statusButton_;
  std::shared_ptr<platform::Button> selectButton_;
  std::shared_ptr<platform::ImageView> cover_;
  std::shared_ptr<platform::ImageView> badge_;
};

// The list cell ("load") showing the row view: the cell's earlier content
// goes, it takes no selection look; `row` may be nullptr (an empty cell).
std::shared_ptr<platform::TableViewCell> cellShowingLoadView(platform::TableView& table,
                                                             const std::shared_ptr<CustomLoadView>& row);
// The height of list row `index`: its view's, or 64 past the rows.
double loadViewRowHeight(const std::vector<std::shared_ptr<CustomLoadView>>& rows, long index);

// The list background of the user's banks screens (242/242/242).
platform::Color bankListBackground();

// The subtitle of a row in `state` ("1" to "4"; others give "") with the
// record's count and, for state 3, the bar's value (0 to 1).
std::string loadViewSubtitle(const std::string& state, const std::string& count, float bar);

}  // namespace talvenor
