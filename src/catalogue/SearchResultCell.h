// SearchResultCell: the bank row of the lists, built in code: the cover
// on the left in a 100-point square, the title to its right (at x 110),
// and the size and the download count (or date) on one line below the
// title. The list lays the labels out again for each row from the frames
// of this layout (`layoutFrame`), so a reused cell starts afresh.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace talvenor {

class SearchResultCell final : public platform::TableViewCell {
 public:
  // The frames of the layout.
  static platform::Rect coverFrame() { return {5, 11, 100, 100}; }
  static platform::Rect titleFrame() { return {110, 8, 200, 40}; }
  static platform::Rect sizeFrame() { return {110, 58, 90, 20}; }
  static platform::Rect countFrame() { return {200, 58, 110, 20}; }

  explicit SearchResultCell(std::optional<std::string> reuseIdentifier);
  static std::shared_ptr<SearchResultCell> create(std::optional<std::string> reuseIdentifier);

  std::shared_ptr<platform::ImageView> bookImageView() const { return bookImageView_; }
  std::shared_ptr<platform::Label> bookNameLabel() const { return bookNameLabel_; }
  std::shared_ptr<platform::Label> bookDownLoadCntLabel() const { return bookDownLoadCntLabel_; }
  std::shared_ptr<platform::Label> bookSizeLabel() const { return bookSizeLabel_; }

  // Puts the four outlets back on the frames of the layout.
  void restoreLayout();

 private:
  std::shared_ptr<platform::ImageView> bookImageView_;
  std::shared_ptr<platform::Label> bookNameLabel_;
  std::shared_ptr<platform::Label> bookDownLoadCntLabel_;
  std::shared_ptr<platform::Label> bookSizeLabel_;
};

}  // namespace talvenor
