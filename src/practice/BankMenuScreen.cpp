/*
 * Builds and drives a question-bank menu screen: a practice title bar with back and "more"
 * buttons, over a plain table of entries. The "more" button shows a pop-up menu of four items.
 * Three of them look up a row in otherArr by its title and push a screen for it; the fourth opens
 * display settings. Every callback handed to buttons and menu items holds the screen weakly and
 * does nothing once it is gone. Entry dictionaries use different keys for online and offline data,
 * and the same mode test picks the keys used to find and open the lists. The table's data source
 * and delegate are this screen, unset again in the destructor.
 */
#include "practice/BankMenuScreen.h"

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/ui/device.h"
#include "platform/ui/image_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"
#include "practice/PaperOpener.h"
#include "practice/PracticeChrome.h"
#include "practice/PracticeListOpeners.h"
#include "practice/VC_Performance.h"
#include "practice/VC_Question.h"
#include "practice/VC_Set.h"
#include "practice/VC_WrongQuestions.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"
#include "ui/PopMenu.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kDotsWidth = 35;
constexpr int kDotRadius = 3;
constexpr double kTabBarHeight = 42;
constexpr double kDashPatternOn = 5;
constexpr double kDashPatternOff = 5;

const platform::Font& entryFont() {
  static const platform::Font font = platform::Font::fontWithName("Arial", 13);
  return font;
}

}  // namespace

std::string BankMenuScreen::textOf(const platform::Value& value) {
  // Nil or null gives an empty string; anything else is formatted with "%@".
  return value.isNilOrNull() ? "" : platform::format("%@", value);
}

void BankMenuScreen::rereadOfflineMenu(const std::string& bank) {
  // The database is cleared before the bank is read. With no reader or no menu, the cache's menu
  // becomes an empty array instead of keeping the old one.
  Talvenor_VorqDB::clearDataBase();
  auto reader = Talvenor_VorqDB::sampleDataBase(bank);
  auto menu = reader ? reader->SelectQuemMenuFromTab_exam(bank) : nullptr;
  if (auto cache = MangerCache::getMangerCache()) {
    cache->setMArr_showMenu(menu ? menu->mutableCopy() : platform::Array::make());
  }
}

BankMenuScreen::~BankMenuScreen() {
  // The table holds raw pointers to this screen; clearing them leaves it none to a destroyed
  // screen.
  if (myTableView) {
    myTableView->setDataSource(nullptr);
    myTableView->setDelegate(nullptr);
  }
}

std::shared_ptr<platform::ViewController> BankMenuScreen::selfController() {
  // Uses shared_from_this, so the screen must already be owned by a shared_ptr before any method
  // that calls this runs.
  return std::static_pointer_cast<platform::ViewController>(platform::ViewController::shared_from_this());
}

void BankMenuScreen::buildLayout(const std::string& title) {
  auto root = view();
  std::weak_ptr<platform::ViewController> weak = selfController();
  // Turns a member function into a callback that locks the weak pointer first, so the buttons
  // never keep the screen alive.
  auto run = [weak](void (BankMenuScreen::*action)()) {
    return [weak, action] {
      if (auto screen = std::dynamic_pointer_cast<BankMenuScreen>(weak.lock())) ((*screen).*action)();
    };
  };
  const auto chrome = addPracticeChrome(*root, title, run(&BankMenuScreen::backBtnClicked));
  v_navbar = chrome.navbar;
  v_navbar->setTag(kBankMenuTitleBarTag);
  titleLabel = chrome.title;
  btn_back = chrome.back;

  // Sixty points wide at the root's right edge, as tall as the bar: a root 320 wide puts it at x
  // 260.
  btn_more = MySuspentionPointsBtn::create(Rect(root->frame().size.width - 60, 0, 60, v_navbar->frame().size.height));
  btn_more->setSuspentionPointsWidthAndPointRadius(kDotsWidth, kDotRadius);
  btn_more->setAccessibilityLabel("更多");
  btn_more->setTag(kBankMenuMoreButtonTag);
  btn_more->addTarget(
      btn_more.get(),
      [weak](platform::Control& control) {
        if (auto screen = std::dynamic_pointer_cast<BankMenuScreen>(weak.lock())) {
          screen->rightUpBtnClicked(static_cast<platform::Button&>(control));
        }
      },
      platform::kControlEventTouchUpInside);
  v_navbar->addSubview(btn_more);
  // Resets the bar's frame; the table's top below is read from the moved bar.
  updateUIWithIOS7();

  const double top = v_navbar->frame().maxY();
  const bool iOS7 = platform::Device::currentDevice().systemVersionNumber() >= 7.0;
  auto window = platform::Application::sharedApplication()->keyWindow();
  // Falls back to 320 points when there is no key window.
  const double width = window ? window->frame().size.width : 320;
  // The screen height less the bar's bottom, the 42-point tab bar, and 20 more before system 7.
  // For example, a 480 screen with top 64 gives 374 on 7 and 354 before it.
  const double height = platform::Screen::mainScreen().bounds().size.height - top - kTabBarHeight - (iOS7 ? 0 : 20);
  myTableView = std::make_shared<platform::TableView>(Rect(0, top, width, height), platform::TableViewStyle::Plain);
  myTableView->setDataSource(this);
  myTableView->setDelegate(this);
  myTableView->setBackgroundColor(Unity::getBackColor());
  myTableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  root->addSubview(myTableView);
  // Rows read before the list existed show at once.
  myTableView->reloadData();
}

void BankMenuScreen::updateUIWithIOS7() {
  // The bar is always 320 wide, whatever the root's width.
  v_navbar->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kPracticeBarHeight));
}

std::shared_ptr<platform::Layer> BankMenuScreen::addDashLine(Rect rect, platform::Color colour) {
  auto layer = platform::Layer::create();
  // Draws into an offscreen image of the rect's size; the layer shows that image, not a live path.
  platform::beginImageContextWithOptions(rect.size, false, 0);
  if (auto* context = platform::DrawingContext::current()) {
    // The line is as thick as the rect is tall, drawn along the image's top edge.
    context->setLineWidth(rect.size.height);
    context->setStrokeColor(colour);
    // Dashes of 5 on and 5 off from phase 0: a rect 100 wide gets 10 dashes.
    context->setLineDash(0, {kDashPatternOn, kDashPatternOff});
    context->beginPath();
    context->moveToPoint(0, 0);
    context->addLineToPoint(rect.size.width, 0);
    context->strokePath();
  }
  auto image = platform::imageFromCurrentImageContext();
  platform::endImageContext();
  layer->setFrame(rect);
  layer->setContents(image);
  return layer;
}

std::string BankMenuScreen::entryText(const platform::Dictionary& entry, bool online) {
  // Online entries use typeName, falling back to Name when it is nil or null; offline ones use
  // PaperName, falling back to Name when its text is empty.
  if (online) {
    const auto name = entry.objectForKey("typeName");
    return textOf(name.isNilOrNull() ? entry.objectForKey("Name") : name);
  }
  const std::string paper = textOf(entry.objectForKey("PaperName"));
  return paper.empty() ? textOf(entry.objectForKey("Name")) : paper;
}

std::string BankMenuScreen::measuredHeight(const std::string& text) {
  // Returns the height as "%f" text, e.g. 34.5 becomes "34.500000", so callers must parse it.
  return platform::format("%f", Unity::getLabelRealSizeAccording(entryFont(), kEntryLabelWidth, text).height);
}

std::shared_ptr<platform::TableViewCell> BankMenuScreen::entryCell(platform::TableView& tableView,
                                                                  const std::string& text, double height,
                                                                  bool chapter) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("entry");
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "entry");
  auto content = cell->contentView();
  // A reused cell's old subviews are removed first, so labels don't stack on top of each other.
  const auto old = content->subviews();
  for (const auto& subview : old) subview->removeFromSuperview();
  cell->setBackgroundColor(platform::Color::clearColor());

  auto label = platform::Label::create(Rect(20, 10, kEntryLabelWidth, height));
  label->setNumberOfLines(10);
  label->setFont(entryFont());
  label->setBackgroundColor(platform::Color::clearColor());
  label->setText(text);
  content->addSubview(label);
  if (chapter) {
    // Chapters get an arrow 7 by 10 set 18 points in from the cell's right edge, at y (height +
    // 10) / 2 (e.g. height 40 gives 25), and blue label text.
    auto arrow = std::make_shared<platform::ImageView>(Rect(cell->frame().size.width - 18, (height + 10) / 2, 7, 10));
    arrow->setImage(bundlePicture("right_arrow.png"));
    content->addSubview(arrow);
    label->setTextColor(platform::Color::fromRGB255(0, 132, 202));
  }
  return cell;
}

void BankMenuScreen::openPaper(std::string questionId, std::string questionsType, std::string title,
                               std::string moduleName, std::string paperName) {
  // The send state comes from the module name and goes in as the fifth field, before the paper
  // name.
  const std::string issend = sendStateForModule(moduleName);
  openPaperScreen(*this,
                  {std::move(questionId), std::move(questionsType), std::move(title), std::move(moduleName), issend,
                   std::move(paperName)},
                  dataMode());
}

// ---- The "more" menu ----

void BankMenuScreen::rightUpBtnClicked(platform::Button& sender) {
  std::weak_ptr<platform::ViewController> weak = selfController();
  // The builder captures weak by reference only while the items are made; each item's callback
  // keeps its own copy.
  auto item = [&weak](const char* title, void (BankMenuScreen::*action)()) {
    auto entry = PopMenuItem::menuItem(title, nullptr, weak, [weak, action](PopMenuItem&) {
      if (auto screen = std::dynamic_pointer_cast<BankMenuScreen>(weak.lock())) ((*screen).*action)();
    });
    entry->normalColor = Unity::getGreenColor();
    return entry;
  };
  const PopMenuItems items = {item(kWrongQuestionsTitle, &BankMenuScreen::redoTheErrorTheme),
                              item(kFavouritesTitle, &BankMenuScreen::myCollections),
                              item(kResultsTitle, &BankMenuScreen::perfomanceSratistics),
                              item(kDisplaySettingsTitle, &BankMenuScreen::systemSetConfigure)};
  // Tint and title font are set on PopMenu as a whole, before it is shown.
  PopMenu::setTintColor(platform::Color::whiteColor());
  PopMenu::setTitleFont(platform::Font::fontWithName("Arial", 14));
  PopMenu::showMenuInView(view(), sender.frame(), items);
}

platform::DictionaryRef BankMenuScreen::otherRowTitled(const std::string& title) const {
  // The key is picked by mode. Values that aren't dictionaries are skipped, the last matching row
  // wins, and a null otherArr gives an empty result.
  const char* key = isOnlineMode() ? "name" : "Name";
  platform::DictionaryRef found;
  if (!otherArr) return found;
  for (const auto& value : *otherArr) {
    auto row = value.asDictionary();
    if (row && textOf(row->objectForKey(key)) == title) found = row;
  }
  return found;
}

void BankMenuScreen::openOtherList(const std::string& title) {
  auto row = otherRowTitled(title);
  // Without a matching row an alert is shown and nothing is pushed.
  if (!row) {
    Unity::showAlert(kBankDataErrorMessage);
    return;
  }
  const bool online = isOnlineMode();
  // Name, flag and menu ID keys depend on the mode; ModuleName is read the same way in both.
  pushWrongQuestions(selfController(), dataMode(),
                     {textOf(row->objectForKey(online ? "name" : "Name")),
                      textOf(row->objectForKey(online ? "flag" : "Flag")),
                      textOf(row->objectForKey(online ? "MenuManageButtonID" : "tb_dic_MenuManageID")),
                      textOf(row->objectForKey("ModuleName"))});
}

void BankMenuScreen::redoTheErrorTheme() { openOtherList(kWrongQuestionsTitle); }

void BankMenuScreen::myCollections() { openOtherList(kFavouritesTitle); }

void BankMenuScreen::perfomanceSratistics() {
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // In download mode the cache is marked downloaded and the offline menu reread for its stored
  // exam ID (empty if none) before the row is looked up.
  if (dataMode() == "download") {
    cache->setStr_isonline("downloaded");
    rereadOfflineMenu(cache->str_examid_offline().value_or(""));
  }
  // The menu name is recorded even when no row is then found.
  cache->setStr_menuName(kResultsTitle);
  auto row = otherRowTitled(kResultsTitle);
  if (!row) {
    Unity::showAlert(kBankDataErrorMessage);
    return;
  }
  pushPerformance(selfController(), dataMode(), textOf(row->objectForKey("ModuleName")));
}

void BankMenuScreen::systemSetConfigure() { openDisplaySettings(selfController()); }

void BankMenuScreen::backBtnClicked() { Unity::popViewController(selfController()); }

}  // namespace talvenor
