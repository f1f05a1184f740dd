// How a bank is shown in a `SearchResultCell` (the lists' rows and the
// detail page's companion strip): the decorated name in 13-point type at
// most 70 points high, a second line under it (the download count with the
// count in red, a plain count, or a date) beside the size, and the cover
// fitted into a square at the layout's cover corner once it has loaded
// ("e_nopic.png" when it fails), the labels moving to its right.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "catalogue/ST_Book_List.h"
#include "catalogue/SearchResultCell.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"

namespace talvenor {

enum class BankCellSecondLine {
  RedDownloads,    // "下载：%@ 次" with the count in red
  PlainDownloads,  // the same text, one colour
  Date,            // the bank's date
};

// Fills the cell for the bank, shown under `name`; the cover square has
// the side `coverSide` (points).
void fillBankCell(SearchResultCell& cell, const ST_Book_List_Item& bank, const std::string& name,
                  BankCellSecondLine secondLine, double coverSide);

// Fits the image view to the image's proportions inside the square of side
// `side` (truncated to whole points) whose top-left corner is `corner`,
// centred: a tall image takes the square's height, a wide one its width.
// Nothing without an image.
void fitImageViewInSquare(platform::ImageView& imageView, const platform::Image* image, platform::Point corner,
                          double side);

}  // namespace talvenor
