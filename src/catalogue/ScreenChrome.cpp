/*
 * Builds the green top of the screens made in code. addStatusStrip adds the 20-point strip only on
 * system 7 and later. addTitleBar adds the full-width bar at the status offset with a centred
 * white 18-point title, and it hands the label back through titleLabel when the caller asks for
 * it.
 */
#include "catalogue/ScreenChrome.h"

#include "shell/Unity.h"
#include "catalogue/ChoiceLayout.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

void addStatusStrip(platform::View& root) {
  if (!isSystem7OrLater()) return;
  auto strip = std::make_shared<platform::View>(Rect(0, 0, 320, 20));
  strip->setBackgroundColor(Unity::getGreenColor());
  root.addSubview(strip);
}

std::shared_ptr<platform::View> addTitleBar(platform::View& root, const std::string& title,
                                            std::shared_ptr<platform::Label>* titleLabel) {
  auto bar = std::make_shared<platform::View>(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kScreenTitleBarHeight));
  bar->setBackgroundColor(Unity::getGreenColor());
  // The label spans x 60 to 260, which leaves 60 points on each side for the buttons the caller
  // adds.
  auto label = platform::Label::create(Rect(60, 0, 200, kScreenTitleBarHeight));
  label->setFont(platform::Font::systemFontOfSize(18));
  label->setBackgroundColor(platform::Color::clearColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setTextColor(platform::Color::whiteColor());
  label->setText(title);
  bar->addSubview(label);
  root.addSubview(bar);
  if (titleLabel) *titleLabel = label;
  return bar;
}

}  // namespace talvenor
