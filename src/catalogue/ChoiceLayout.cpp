/*
 * Builds the shared top bar, its buttons and the table below it, sizing each from the key window's
 * width and the main screen's height so they span whichever screen the app runs on.
 */
#include "catalogue/ChoiceLayout.h"

#include "shell/Unity.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kBarHeight = 44;

}  // namespace

double keyWindowWidth() {
  // With no key window yet, the main screen's width is used instead.
  if (auto window = platform::Application::sharedApplication()->keyWindow()) return window->frame().size.width;
  return platform::Screen::mainScreen().bounds().size.width;
}

double mainScreenHeight() { return platform::Screen::mainScreen().bounds().size.height; }

bool isSystem7OrLater() { return platform::Device::currentDevice().systemVersionNumber() >= 7; }

std::shared_ptr<platform::View> makeChoiceTopBar(const std::string& title, int titleTag) {
  const double width = keyWindowWidth();
  // Only the top edge comes from getIOS7OriginY; the 44-point height is the same on every system.
  auto bar = platform::View::create(Rect(0, TalvenorClient::getIOS7OriginY(0), width, kBarHeight));
  bar->setBackgroundColor(Unity::getGreenColor());
  // The title leaves 60 points at each side for the bar's buttons; on a 320-point window it is 200
  // wide.
  auto label = platform::Label::create(Rect(60, 0, width - 120, kBarHeight));
  label->setTag(titleTag);
  label->setText(title);
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setTextColor(platform::Color::whiteColor());
  label->setBackgroundColor(platform::Color::clearColor());
  bar->addSubview(label);
  return bar;
}

std::shared_ptr<platform::Button> makeChoiceButton(const std::string& title, Rect frame) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, frame);
  button->setTitle(title, platform::kControlStateNormal);
  button->titleLabel()->setFont(platform::Font::fontWithName("Arial", 14));
  return button;
}

std::shared_ptr<platform::TableView> makeChoiceTable(const platform::View& bar) {
  const Rect frame = bar.frame();
  auto table = std::make_shared<platform::TableView>(
      Rect(0, frame.origin.y + frame.size.height, keyWindowWidth(), mainScreenHeight() - frame.size.height),
      platform::TableViewStyle::Plain);
  table->setBackgroundColor(Unity::getBackColor());
  return table;
}

}  // namespace talvenor
