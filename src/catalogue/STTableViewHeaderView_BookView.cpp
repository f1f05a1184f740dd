#include "catalogue/STTableViewHeaderView_BookView.h"

#include "app/shell/Unity.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace talvenor {

using platform::Rect;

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

  auto makeLabel = [&](Rect frame) {
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::fontWithName(Unity::getFontName(), 13));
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
  auto badgeLabel = makeLabel(Rect(250, 85, 60, 24));
  badgeLabel->setText("免费下载");
  badgeLabel->setTextAlignment(platform::TextAlignment::Center);
  freeGetLabel_ = badgeLabel;

  // The button covers the tile: a tap anywhere on it chooses the bank.
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setFrame(bounds());
  addSubview(button);
  freeGetBookBtn_ = button;
}

}  // namespace talvenor
