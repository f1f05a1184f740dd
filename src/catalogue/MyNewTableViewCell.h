// MyNewTableViewCell: a list row of three banks side by side, each with its
// cover, its name, a line of information and a "clicked" picture over the
// cover. It has no behaviour of its own: the bank list fills it and makes
// its covers tappable (STBookTableView::cellAddImageViewClickedTgr).
// Nothing in the application creates it.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace talvenor {

inline constexpr double kThreeBankRowHeight = 170;

class MyNewTableViewCell final : public platform::TableViewCell {
 public:
  // One bank's parts.
  struct Column {
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::Label> bookName;
    std::shared_ptr<platform::Label> otherInfo;
    std::shared_ptr<platform::ImageView> clickedImageView;
  };

  static std::shared_ptr<MyNewTableViewCell> create(std::optional<std::string> reuseIdentifier);
  explicit MyNewTableViewCell(std::optional<std::string> reuseIdentifier);

  // Columns 0 (first), 1 (second) and 2 (third).
  const Column& column(std::size_t index) const { return columns_.at(index); }
  const std::shared_ptr<platform::ImageView>& firstImageView() const { return columns_[0].imageView; }
  const std::shared_ptr<platform::ImageView>& secondImageView() const { return columns_[1].imageView; }
  const std::shared_ptr<platform::ImageView>& thirdImageView() const { return columns_[2].imageView; }

 private:
  void build();

  std::array<Column, 3> columns_;
};

}  // namespace talvenor
