/*
 * Builds the bank tile, fills it for one bank and stacks tiles in a container. create() makes the
 * tile under a shared pointer, then build() adds the cover, name, size and download labels, badge
 * and a tile-wide button, keeping only weak references because the view tree owns the parts.
 * showBank() fills those parts and, by style, either keeps the badge or hides it and lowers the
 * labels. layBankTiles() stacks tiles, fills each and routes its button's tag to a callback. The
 * cover is fitted only once its asynchronous load finishes.
 */
#include "catalogue/STTableViewHeaderView_BookView.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/BankCell.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kLabelDrop = 20;  // points the labels move down without the badge
constexpr double kLabelFontSize = 13;

// "下载：%@次" with the count in red.
platform::AttributedString downloadsText(const std::string& count, const platform::Font& font) {
  const std::string text = platform::format("下载：%@次", count);
  platform::TextAttributes plain;
  plain.font = font;
  plain.foregroundColor = Unity::getTextColor();
  platform::AttributedString shown(text, plain);
  // find gives a char offset into the formatted string, but the attributed range counts UTF-16
  // units, so the prefix is measured again. For count "42" the red range is {3, 2}, just after
  // "下载：". Only the first match is coloured, and an empty count leaves the text plain.
  const std::size_t at = text.find(count);
  if (at != std::string::npos && !count.empty()) {
    platform::TextAttributes red = plain;
    red.foregroundColor = Unity::getRedColor();
    shown.addAttributes(red, platform::Range{platform::utf16Length(text.substr(0, at)), platform::utf16Length(count)});
  }
  return shown;
}

}  // namespace

std::shared_ptr<STTableViewHeaderView_BookView> STTableViewHeaderView_BookView::create(Rect frame) {
  auto tile = std::make_shared<STTableViewHeaderView_BookView>(frame);
  tile->build();
  return tile;
}

void STTableViewHeaderView_BookView::build() {
  const platform::Point corner = coverCorner();
  auto cover = std::make_shared<platform::ImageView>(
      Rect(corner.x, corner.y, kBookTileCoverSide, kBookTileCoverSide));
  addSubview(cover);
  bookImageView_ = cover;

  auto name = VerticalAlignmentLabel::create(Rect(120, 7, 190, 40));
  name->setVerticalAlignment(VerticalAlignmentTop);
  name->setFont(platform::Font::fontWithName(Unity::getFontName(), 14));
  name->setTextColor(Unity::getTextColor());
  addSubview(name);
  bookNameLabel_ = name;

  // Each label gets the shared font at 13 points, the shared text colour and a clear background,
  // and is added to the tile before it is returned.
  auto makeLabel = [&](Rect frame) {
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::fontWithName(Unity::getFontName(), kLabelFontSize));
    label->setTextColor(Unity::getTextColor());
    label->setBackgroundColor(platform::Color::clearColor());
    addSubview(label);
    return label;
  };
  bookSizeLabel_ = makeLabel(Rect(120, 50, 90, 20));
  bookDownCntLabel_ = makeLabel(Rect(210, 50, 100, 20));

  auto badge = std::make_shared<platform::ImageView>(Rect(250, 85, 60, 24));
  addSubview(badge);
  freeGetBookImageView_ = badge;
  // It has the same frame as the badge picture and is added after it, so the text sits over the
  // picture.
  auto badgeLabel = makeLabel(Rect(250, 85, 60, 24));
  badgeLabel->setText("免费下载");
  badgeLabel->setTextAlignment(platform::TextAlignment::Center);
  freeGetLabel_ = badgeLabel;

  // The button covers the tile: a tap anywhere on it chooses the bank.
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  // It is added last, so it lies above every other part and takes the taps. Its tag and target are
  // left to the caller, as layBankTiles does.
  button->setFrame(bounds());
  addSubview(button);
  freeGetBookBtn_ = button;
}


void STTableViewHeaderView_BookView::showBank(const ST_Book_List_Item& bank, BankTileStyle style) {
  // The load callback holds the tile weakly. A tile that goes before its cover arrives is not kept
  // alive, and the callback then does nothing.
  std::weak_ptr<STTableViewHeaderView_BookView> weakTile =
      std::static_pointer_cast<STTableViewHeaderView_BookView>(shared_from_this());
  setImageWithURL(bookImageView(), platform::URL::URLWithString(bank.item_Pic),
                  [weakTile](std::shared_ptr<platform::Image> image, platform::ErrorRef, RemoteImageCacheType) {
                    auto tile = weakTile.lock();
                    auto cover = tile ? tile->bookImageView() : nullptr;
                    if (!cover) return;
                    // A failed load gets the placeholder. Either way, the shown image is fitted
                    // into the 105-point square at (7, 7).
                    if (!image) {
                      image = bundlePicture("tk_nopic.jpg");
                      cover->setImage(image);
                    }
                    fitImageViewInSquare(*cover, image.get(), coverCorner(), kBookTileCoverSide);
                  });
  auto name = bookNameLabel();
  name->setNumberOfLines(100);
  name->setLineBreakMode(platform::LineBreakMode::CharWrap);
  if (style.decoratedName) {
    name->setText(Unity::getNewTitile(bank.item_Name, false));
    Unity::refreshTheNewTypeTitle(*name, bank.item_Name, false);
  } else {
    name->setText(bank.item_Name);
  }
  auto size = bookSizeLabel();
  // The size is divided by 1024 twice, so 3145728 gives "大小：3.00M".
  size->setText(platform::format("大小：%@", platform::format("%.2fM", static_cast<double>(bank.item_size) / 1024 / 1024)));
  auto downloads = bookDownCntLabel();
  downloads->setAttributedText(
      downloadsText(bank.item_down, platform::Font::fontWithName(Unity::getFontName(), kLabelFontSize)));
  // With the badge, the labels stay at y 50 and the badge stays visible.
  if (style.freeBadge) return;
  for (const std::shared_ptr<platform::View>& label : {std::static_pointer_cast<platform::View>(size),
                                                       std::static_pointer_cast<platform::View>(downloads)}) {
    // The drop is added to the current frame. Each call without the badge lowers the labels
    // another 20 points: y 70 after one call, 90 after a second on the same tile.
    Rect frame = label->frame();
    frame.origin.y += kLabelDrop;
    label->setFrame(frame);
  }
  freeGetBookImageView()->setHidden(true);
  freeGetLabel()->setHidden(true);
}

std::vector<std::shared_ptr<STTableViewHeaderView_BookView>> layBankTiles(
    platform::View& container, const std::vector<std::shared_ptr<ST_Book_List_Item>>& banks, double top,
    double width, BankTileStyle style, const std::function<void(int tag)>& onTap) {
  std::vector<std::shared_ptr<STTableViewHeaderView_BookView>> tiles;
  for (std::size_t i = 0; i < banks.size(); ++i) {
    auto tile = STTableViewHeaderView_BookView::create(
        Rect(0, top + kBookTileHeight * static_cast<double>(i), width, kBookTileHeight));
    container.addSubview(tile);
    tile->showBank(*banks[i], style);
    auto button = tile->freeGetBookBtn();
    button->setTag(kBookTileButtonTagBase + static_cast<int>(i));
    // onTap is copied into the action, so it lives as long as the button. The tag, 879 + index, is
    // read from the button at the tap.
    button->addTarget(&container, [onTap](platform::Control& sender) { onTap(sender.tag()); },
                      platform::kControlEventTouchUpInside);
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

}  // namespace talvenor
