// AttributedTableViewCell: a list cell that shows a bank's summary as
// attributed text (RichLabel) with its search keyword or its detail text
// coloured, plus an image view, a title label and two information labels
// that start empty. Nothing in the application creates it.
//
// The summary label fills the cell inset by 20 points horizontally and 10
// vertically, in the system font of 16 points, wrapped on words over as
// many lines as it needs, aligned to the bottom.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "ui/RichLabel.h"

namespace talvenor {

inline constexpr double kAttributedSummaryFontSize = 16;
inline constexpr double kAttributedSummaryWidth = 280;

class AttributedTableViewCell final : public platform::TableViewCell {
 public:
  static std::shared_ptr<AttributedTableViewCell> create(std::optional<std::string> reuseIdentifier);
  explicit AttributedTableViewCell(std::optional<std::string> reuseIdentifier);

  // The row height for a summary: its height in the system font of 16
  // points within 280 points, taken up to the next whole point, + 20.
  static double heightForCellWithText(const std::string& text);

  // Hides the standard labels and fits the summary label into the bounds.
  void layoutSubviews() override;

  // Sets the summary text and colours it by tableType: kinds 1 and 2 show
  // the first occurrence of detailText in light grey; kind 4 every
  // occurrence of keyWord in red.
  void searchResluView(const std::string& text);

  std::string summaryText;
  std::string keyWord;
  std::string detailText;
  int tableType = 0;

  const std::shared_ptr<RichLabel>& summaryLabel() const { return summaryLabel_; }
  const std::shared_ptr<platform::ImageView>& bookImageView() const { return bookImageView_; }
  const std::shared_ptr<platform::Label>& bookLabel() const { return bookLabel_; }
  const std::shared_ptr<platform::Label>& bookInfoLeftLabel() const { return bookInfoLeftLabel_; }
  const std::shared_ptr<platform::Label>& bookInfoRightLabel() const { return bookInfoRightLabel_; }

 private:
  void build();

  std::shared_ptr<RichLabel> summaryLabel_;
  std::shared_ptr<platform::ImageView> bookImageView_;
  std::shared_ptr<platform::Label> bookLabel_;
  std::shared_ptr<platform::Label> bookInfoLeftLabel_;
  std::shared_ptr<platform::Label> bookInfoRightLabel_;
};

}  // namespace talvenor
