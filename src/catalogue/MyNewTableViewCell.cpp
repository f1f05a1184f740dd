/*
 * Lays out a fixed-size row cell of three equal columns across a 320-point width. build() runs
 * once from create(), after the object is shared. For each column it places the cover, two centred
 * labels below it and a hidden second picture on the cover's exact frame, then adds all four to
 * the content view. The cell only builds views and sets no content or handlers. Whoever fills it
 * reaches the parts through column() and the image-view accessors.
 */
#include "catalogue/MyNewTableViewCell.h"

#include "shell/Unity.h"

namespace talvenor {

using platform::Rect;

namespace {

// Each column is a third of 320 points, about 106.67, so columns start at about 0, 106.67 and
// 213.33.
constexpr double kColumnWidth = 320.0 / 3;
constexpr double kCoverWidth = 80;
constexpr double kCoverHeight = 110;

// Each label is centred and has a clear background, so the text sits over the row without hiding
// it.
std::shared_ptr<platform::Label> columnLabel(Rect frame, double fontSize) {
  auto label = platform::Label::create(frame);
  label->setFont(platform::Font::fontWithName(Unity::getFontName(), fontSize));
  label->setTextColor(Unity::getTextColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setBackgroundColor(platform::Color::clearColor());
  return label;
}

}  // namespace

std::shared_ptr<MyNewTableViewCell> MyNewTableViewCell::create(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<MyNewTableViewCell>(std::move(reuseIdentifier));
  // build() runs after make_shared so that the cell is complete before anyone gets it.
  cell->build();
  return cell;
}

MyNewTableViewCell::MyNewTableViewCell(std::optional<std::string> reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void MyNewTableViewCell::build() {
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const double left = kColumnWidth * static_cast<double>(i);
    // Centres the 80-point cover in its column. The margin is (106.67 − 80) / 2 ≈ 13.33, so column
    // 1's cover starts at about 120.
    const double coverX = left + (kColumnWidth - kCoverWidth) / 2;
    Column& column = columns_[i];
    column.imageView = std::make_shared<platform::ImageView>(Rect(coverX, 8, kCoverWidth, kCoverHeight));
    // The name spans the column less 4 points on each side, starting just under the cover, which
    // ends at y 118.
    column.bookName = columnLabel(Rect(left + 4, 122, kColumnWidth - 8, 20), 13);
    column.otherInfo = columnLabel(Rect(left + 4, 142, kColumnWidth - 8, 18), 11);
    // Shares the cover's exact frame so it can be shown over the cover. It starts hidden so the
    // cover stays visible.
    column.clickedImageView = std::make_shared<platform::ImageView>(Rect(coverX, 8, kCoverWidth, kCoverHeight));
    column.clickedImageView->setHidden(true);
    for (const std::shared_ptr<platform::View>& part :
         {std::static_pointer_cast<platform::View>(column.imageView),
          std::static_pointer_cast<platform::View>(column.bookName),
          std::static_pointer_cast<platform::View>(column.otherInfo),
          std::static_pointer_cast<platform::View>(column.clickedImageView)}) {
      contentView()->addSubview(part);
    }
  }
}

}  // namespace talvenor
