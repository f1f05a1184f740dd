/*
 * Builds the result row's cover view and three labels on the fixed frames declared in the header
 * and adds them to the content view. restoreLayout moves them back to those frames, so create must
 * run first: the constructor leaves the outlets null and restoreLayout uses them.
 */
#include "catalogue/SearchResultCell.h"

namespace talvenor {

SearchResultCell::SearchResultCell(std::optional<std::string> reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<SearchResultCell> SearchResultCell::create(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<SearchResultCell>(std::move(reuseIdentifier));
  cell->bookImageView_ = std::make_shared<platform::ImageView>(coverFrame());
  cell->bookNameLabel_ = platform::Label::create(titleFrame());
  cell->bookSizeLabel_ = platform::Label::create(sizeFrame());
  cell->bookDownLoadCntLabel_ = platform::Label::create(countFrame());
  // Clear label backgrounds let the cell's own background show behind the text.
  for (const auto& label : {cell->bookNameLabel_, cell->bookSizeLabel_, cell->bookDownLoadCntLabel_}) {
    label->setBackgroundColor(platform::Color::clearColor());
  }
  auto content = cell->contentView();
  content->addSubview(cell->bookImageView_);
  content->addSubview(cell->bookNameLabel_);
  content->addSubview(cell->bookSizeLabel_);
  content->addSubview(cell->bookDownLoadCntLabel_);
  return cell;
}

void SearchResultCell::restoreLayout() {
  bookImageView_->setFrame(coverFrame());
  bookNameLabel_->setFrame(titleFrame());
  bookSizeLabel_->setFrame(sizeFrame());
  bookDownLoadCntLabel_->setFrame(countFrame());
}

}  // namespace talvenor
