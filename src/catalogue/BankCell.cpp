/*
 * Lays a bank out in a SearchResultCell. `fillBankCell` starts from the cell's restored layout,
 * then sets the title height from the measured title. It writes the second line in one of three
 * forms, puts the size beside it and starts loading the cover. When the cover arrives, or fails
 * and the bundle picture stands in, the callback fades it in, fits it into the square with
 * `fitImageViewInSquare` and moves the labels to its right. The callback holds the cell weakly, so
 * a cell released before its image loads is left alone.
 */
#include "catalogue/BankCell.h"

#include <algorithm>
#include <cmath>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Rect;

namespace {

// The title is never taller than 70 points, and the second line never starts below y 78.
constexpr double kTitleHeightLimit = 70;
constexpr double kSecondLineLowest = 78;
constexpr double kCoverFadeDuration = 0.5;  // seconds

// The labels follow the fitted cover: the name and the size start 8 points
// to its right, the second line 20 points before the size label's end.
void placeLabelsBesideCover(SearchResultCell& cell) {
  const Rect cover = cell.bookImageView()->frame();
  const double x = cover.origin.x + cover.size.width + 8;
  auto name = cell.bookNameLabel();
  Rect nameFrame = name->frame();
  // The name's width runs from the new x to the layout title frame's width plus 110, so it ends at
  // the same edge however wide the cover fitted. Example: title width 200 and a cover ending at x
  // 62 give x 70 and width 240.
  nameFrame.size.width = SearchResultCell::titleFrame().size.width + 110 - x;
  nameFrame.origin.x = x;
  name->setFrame(nameFrame);
  auto size = cell.bookSizeLabel();
  Rect sizeFrame = size->frame();
  sizeFrame.origin.x = x;
  size->setFrame(sizeFrame);
  auto second = cell.bookDownLoadCntLabel();
  Rect secondFrame = second->frame();
  // Example: a size label at x 70 and 100 points wide puts the second line at x 150.
  secondFrame.origin.x = sizeFrame.origin.x + sizeFrame.size.width - 20;
  second->setFrame(secondFrame);
}

}  // namespace

void fillBankCell(SearchResultCell& cell, const ST_Book_List_Item& bank, const std::string& name,
                  BankCellSecondLine secondLine, double coverSide) {
  // Restoring first means the frames read below start from the cell's base layout, not from where
  // an earlier fill's cover callback moved them.
  cell.restoreLayout();
  const platform::Font font = platform::Font::fontWithName(Unity::getFontName(), 13);

  auto title = cell.bookNameLabel();
  title->setFont(font);
  title->setTextColor(Unity::getTextColor());
  // The height is measured for Unity::getNewTitile(name, false) at the label's current width and
  // then capped. Example: a measured 85 points becomes 70.
  const double titleHeight = std::min(
      kTitleHeightLimit,
      Unity::getLabelRealSizeAccording(font, title->frame().size.width, Unity::getNewTitile(name, false)).height);
  title->setText(name);
  Unity::refreshTheNewTypeTitle(*title, name, false);
  Rect titleFrame = title->frame();
  titleFrame.size.height = titleHeight;
  title->setFrame(titleFrame);

  auto second = cell.bookDownLoadCntLabel();
  second->setTextColor(Unity::getTextColor());
  // Both download forms use this text; %@ inserts item_down as it stands.
  const std::string downloads = platform::format("下载：%@ 次", bank.item_down);
  if (secondLine == BankCellSecondLine::Date) {
    second->setText(bank.item_Date);
  } else if (secondLine == BankCellSecondLine::RedDownloads) {
    platform::TextAttributes plain;
    plain.font = font;
    plain.foregroundColor = Unity::getTextColor();
    platform::AttributedString text(downloads, plain);
    // Only the first occurrence of the count is red, and the byte offset from find is converted to
    // UTF-16 units. Example: count "12" follows "下载：", which is 3 units, giving range {3,2}. An
    // empty count is skipped, because find would match it at 0 with an empty range.
    const std::size_t at = downloads.find(bank.item_down);
    if (at != std::string::npos && !bank.item_down.empty()) {
      platform::TextAttributes red = plain;
      red.foregroundColor = platform::Color::redColor();
      const std::size_t start = platform::utf16Length(downloads.substr(0, at));
      text.addAttributes(red, platform::Range{start, platform::utf16Length(bank.item_down)});
    }
    second->setAttributedText(text);
  } else {
    second->setText(downloads);
  }
  second->setFont(font);
  // The second line and the size share one top, 10 points under the title and no lower than 78.
  // Example: a title at y 10 that is 40 high gives 60; one that is 70 high gives 90, cut to 78.
  const double lineTop = std::min(titleFrame.origin.y + titleHeight + 10, kSecondLineLowest);
  Rect secondFrame = second->frame();
  secondFrame.origin.y = lineTop;
  second->setFrame(secondFrame);

  auto size = cell.bookSizeLabel();
  // item_size is divided by 1024 twice and shown to one decimal: 3,145,728 shows as "大小：3.0M".
  size->setText(platform::format("大小：%.1fM", static_cast<double>(bank.item_size) / 1024 / 1024));
  size->setFont(font);
  size->setTextColor(Unity::getTextColor());
  Rect sizeFrame = size->frame();
  sizeFrame.origin.y = lineTop;
  size->setFrame(sizeFrame);

  auto cover = cell.bookImageView();
  // The callback holds the cell only weakly and does nothing once it has gone; shared_from_this
  // requires the cell to be owned by a shared_ptr.
  std::weak_ptr<SearchResultCell> weakCell = std::static_pointer_cast<SearchResultCell>(cell.shared_from_this());
  setImageWithURL(cover, platform::URL::URLWithString(bank.item_Pic),
                  [weakCell, coverSide](std::shared_ptr<platform::Image> image, platform::ErrorRef,
                                        RemoteImageCacheType) {
                    auto shown = weakCell.lock();
                    if (!shown) return;
                    auto view = shown->bookImageView();
                    // When the load gives no image, the bundle placeholder is set and is what gets
                    // fitted.
                    if (!image) {
                      image = bundlePicture("e_nopic.png");
                      view->setImage(image);
                    }
                    Unity::fadeIn(view, kCoverFadeDuration, false);
                    // Fitting from the layout's fixed cover corner, not the view's current frame,
                    // gives the same result however many times a cell is filled.
                    fitImageViewInSquare(*view, image.get(), SearchResultCell::coverFrame().origin, coverSide);
                    placeLabelsBesideCover(*shown);
                  });
}

void fitImageViewInSquare(platform::ImageView& imageView, const platform::Image* image, platform::Point corner,
                          double side) {
  if (!image) return;
  const platform::Size size = image->size();
  // A zero or negative dimension would break the ratio, so such an image leaves the frame as it
  // was.
  if (size.width <= 0 || size.height <= 0) return;
  // Example: side 80.6 becomes 80. A 200×400 image (ratio 2) gets width 40 and height 80, set 20
  // points in from the corner's x. A square image fills the whole square.
  const double square = std::trunc(side);
  double width = square;
  double height = square;
  const double ratio = size.height / size.width;
  if (ratio > 1) {
    width = size.width * square / size.height;
  } else if (ratio < 1) {
    height = size.height * square / size.width;
  }
  imageView.setFrame(Rect(corner.x + (square - width) / 2, corner.y + (square - height) / 2, width, height));
}

}  // namespace talvenor
