/*
 * Builds a companion-bank item in two steps: create() makes it and adds its parts, then showBank
 * fills them from an ST_Book_List_Item. The item keeps only weak references to its parts, so they
 * live as long as its view tree holds them. showBank loads the cover by URL through a callback.
 * When no picture comes back, the callback puts a bundled one in its place, then fits it into the
 * 85-point square.
 */
#include "catalogue/DetailCooperateBookView.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/BankCell.h"
#include "platform/foundation/format.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kCoverSide = 85;
constexpr double kLabelFontSize = 12;

// Gives all three text lines one look: the shared font at 12 points and the shared text colour,
// centred on a clear background.
std::shared_ptr<platform::Label> itemLabel(Rect frame) {
  auto label = platform::Label::create(frame);
  label->setFont(platform::Font::fontWithName(Unity::getFontName(), kLabelFontSize));
  label->setTextColor(Unity::getTextColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setBackgroundColor(platform::Color::clearColor());
  return label;
}

}  // namespace

std::shared_ptr<DetailCooperateBookView> DetailCooperateBookView::create(Rect frame) {
  auto item = std::make_shared<DetailCooperateBookView>(frame);
  item->build();
  return item;
}

void DetailCooperateBookView::build() {
  setBackgroundColor(platform::Color::clearColor());
  auto cover = std::make_shared<platform::ImageView>(Rect(11, 5, kCoverSide, kCoverSide));
  addSubview(cover);
  bookImageView_ = cover;
  // The labels stack under the cover, which ends at 5 + 85 = 90: the name at 92 (18 high), the
  // downloads at 110 and the size at 125. Each is 107 - 4 = 103 wide, with a 2-point margin on
  // both sides.
  auto name = itemLabel(Rect(2, 92, kCooperateItemWidth - 4, 18));
  addSubview(name);
  bookNameLabel_ = name;
  auto downloads = itemLabel(Rect(2, 110, kCooperateItemWidth - 4, 15));
  addSubview(downloads);
  bookDownCntLabel_ = downloads;
  auto size = itemLabel(Rect(2, 125, kCooperateItemWidth - 4, 15));
  addSubview(size);
  bookSizeLabel_ = size;
  auto badge = std::make_shared<platform::ImageView>(Rect(kCooperateItemWidth - 30, 5, 25, 25));
  badge->setHidden(true);
  addSubview(badge);
  freeGetBookImageView_ = badge;
  // The button covers the item: a tap anywhere on it chooses the bank.
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  // Added last, so it lies above every other part of the item.
  button->setFrame(bounds());
  addSubview(button);
  freeGetBookBtn_ = button;
}

void DetailCooperateBookView::showBank(const ST_Book_List_Item& bank) {
  // The callback holds the item weakly and returns if the item or its cover is gone.
  // shared_from_this needs the item to be owned by a shared_ptr, which create() provides.
  std::weak_ptr<DetailCooperateBookView> weakItem =
      std::static_pointer_cast<DetailCooperateBookView>(shared_from_this());
  setImageWithURL(bookImageView(), platform::URL::URLWithString(bank.item_Pic),
                  [weakItem](std::shared_ptr<platform::Image> image, platform::ErrorRef, RemoteImageCacheType) {
                    auto item = weakItem.lock();
                    auto cover = item ? item->bookImageView() : nullptr;
                    if (!cover) return;
                    // On a failed load the placeholder is set here, then fitted the same way a
                    // loaded picture is.
                    if (!image) {
                      image = bundlePicture("e_nopic.png");
                      cover->setImage(image);
                    }
                    fitImageViewInSquare(*cover, image.get(), platform::Point{11, 5}, kCoverSide);
                  });
  bookNameLabel()->setText(bank.item_Name);
  bookDownCntLabel()->setText(platform::format("下载：%@次", bank.item_down));
  bookSizeLabel()->setText(
      platform::format("大小：%@", platform::format("%.2fM", static_cast<double>(bank.item_size) / 1024 / 1024)));
}

}  // namespace talvenor
