/*
 * Builds a bank's menu screen, with a nav bar and settings button, a scroll view of menu tiles, a
 * download button and three tab buttons. loadView creates the views, viewDidLoad lays them out and
 * configures them, and each viewWillAppear picks the online or offline bank id in the shared cache
 * and rebuilds the tiles. A tile tap uses its button's tag to find the menu row, then opens either
 * the wrong-questions or favourites list, the results, or the paper list. Every callback holds the
 * screen only weakly.
 */
#include "practice/VC_QuestionsIndex.h"

#include <cmath>

#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "codec/image/image_decoding.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "practice/BankMenuScreen.h"
#include "practice/FirstInTheQuestionBankController.h"
#include "practice/PracticeChrome.h"
#include "practice/PracticeListOpeners.h"
#include "practice/VC_ExamPaperInfo.h"
#include "practice/VC_Performance.h"
#include "practice/VC_WrongQuestions.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "ui/ButtonRemoteImage.h"

namespace talvenor {

using platform::Rect;

namespace {

// Tiles sit three to a line, 100 apart from x=10, so each line spans 310 of the 320 width; the 80
// line height leaves 20 below each 60-high tile.
constexpr double kTileWidth = 100;
constexpr double kTileHeight = 60;
constexpr double kLineHeight = 80;
// Both bar heights are taken off the screen height to size the scroll view and to place the
// download button.
constexpr double kTabBarHeight = 49;
constexpr double kBottomBarHeight = 60;

std::string textOf(const platform::Value& value) { return BankMenuScreen::textOf(value); }

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// A bank counts as the user's when the per-user database has a table named by the bank id.
bool bankIsUsers(const std::string& bank) {
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  return database && database->TableisExist(bank);
}

// The three 107-wide tabs start at x 0, 107 and 214.
std::shared_ptr<platform::Button> tabButton(const std::string& title, int tag, double x) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(x, 0, 107, kTabBarHeight));
  button->setTitle(title, platform::kControlStateNormal);
  button->setTag(tag);
  return button;
}

}  // namespace

VC_QuestionsIndex::~VC_QuestionsIndex() {
  // The scroll view was given a raw `this` as its delegate in viewDidLoad; clearing it here keeps
  // a pointer to a destroyed screen from remaining there.
  if (scr_showTypes) scr_showTypes->setDelegate(nullptr);
}

std::shared_ptr<VC_QuestionsIndex> VC_QuestionsIndex::self() {
  return std::static_pointer_cast<VC_QuestionsIndex>(platform::ViewController::shared_from_this());
}

void VC_QuestionsIndex::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  auto root = view();
  std::weak_ptr<VC_QuestionsIndex> weak = self();
  // Wraps a member function into a tap callback that holds the screen weakly; once the screen is
  // gone the tap does nothing.
  auto run = [weak](void (VC_QuestionsIndex::*action)()) {
    return [weak, action] {
      if (auto screen = weak.lock()) ((*screen).*action)();
    };
  };
  const auto chrome = addPracticeChrome(*root, "", run(&VC_QuestionsIndex::back));
  v_navbar = chrome.navbar;
  lab_tittle = chrome.title;
  btn_set = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(260, 4, 60, 40));
  btn_set->setTitle("设置", platform::kControlStateNormal);
  onTap(*btn_set, run(&VC_QuestionsIndex::btn_setClicked));
  v_navbar->addSubview(btn_set);

  scr_showTypes = std::make_shared<platform::ScrollView>();
  root->addSubview(scr_showTypes);

  const double bottom = platform::Screen::mainScreen().bounds().size.height;
  btn_download = std::make_shared<platform::Button>(platform::ButtonType::Custom,
                                                    Rect(60, bottom - kTabBarHeight - kBottomBarHeight + 10, 200, 40));
  btn_download->setTitle("下载题库", platform::kControlStateNormal);
  onTap(*btn_download, run(&VC_QuestionsIndex::btn_freeDownLoad));
  root->addSubview(btn_download);

  auto tabs = platform::View::create(Rect(0, bottom - kTabBarHeight, 320, kTabBarHeight));
  // The tags run from kFirstTabButtonTag to kFirstTabButtonTag + 2, and btn_tabSelected subtracts
  // the base to get the page index.
  btn_sheng = tabButton("全部题库", kFirstTabButtonTag, 0);
  btn_down = tabButton("我的题库", kFirstTabButtonTag + 1, 107);
  btn_more = tabButton("我的账户", kFirstTabButtonTag + 2, 214);
  for (const auto& button : {btn_sheng, btn_down, btn_more}) {
    button->addTarget(
        button.get(),
        [weak](platform::Control& control) {
          // The cast holds because this target is added only to these buttons.
          if (auto screen = weak.lock()) screen->btn_tabSelected(static_cast<platform::Button&>(control));
        },
        platform::kControlEventTouchUpInside);
    tabs->addSubview(button);
  }
  root->addSubview(tabs);
}

void VC_QuestionsIndex::updateUIWithIOS7() {
  v_navbar->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kPracticeBarHeight));
  // The scroll view's height is the screen height minus the nav bar, the tab bar and the bottom
  // bar.
  scr_showTypes->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kPracticeBarHeight), 320,
                               TalvenorClient::getScreenHeight() - kPracticeBarHeight - kTabBarHeight -
                                   kBottomBarHeight));
}

void VC_QuestionsIndex::viewDidLoad() {
  updateUIWithIOS7();
  lab_tittle->setText(isDownloaded() ? str_tittle : str_lab_title);
  view()->setBackgroundColor(platform::Color::fromRGB255(242, 242, 242));
  scr_showTypes->setDelegate(this);
  scr_showTypes->setBounces(true);
  scr_showTypes->setShowsHorizontalScrollIndicator(false);
  scr_showTypes->setShowsVerticalScrollIndicator(false);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // A cache with no exam id is checked as an empty bank name.
  btn_download->setHidden(bankIsUsers(cache->str_examid().value_or("")));
}

void VC_QuestionsIndex::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  // The selection is reset at each appearance, since tab taps change it.
  btn_sheng->setSelected(!isDownloaded());
  btn_down->setSelected(isDownloaded());
  btn_more->setSelected(false);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // The exam id is set before setScrollView, because offlineIconPath reads it while building the
  // tiles.
  if (str_fromWhere == "talvenor") {
    cache->setMArr_showMenu(cache->mArr_showMenus());
    cache->setStr_examid(cache->str_examid_online());
  } else {
    cache->setStr_examid(cache->str_examid_offline());
  }
  setScrollView();
}

void VC_QuestionsIndex::setScrollView() {
  // A copy of the subview list is taken before the views are removed from it.
  const auto old = scr_showTypes->subviews();
  for (const auto& subview : old) subview->removeFromSuperview();
  // Downloaded banks reload the offline menu into the cache before it is read.
  if (isDownloaded()) FirstInTheQuestionBankController::readOfflineMenu();
  auto cache = MangerCache::getMangerCache();
  auto menu = cache ? cache->mArr_showMenu() : nullptr;
  const std::size_t count = menu ? menu->count() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto row = menu->objectAtIndex(i).asDictionary();
    if (!row) continue;
    auto tile = customOneViewWith(*row, static_cast<int>(i));
    tile->setFrame(Rect(10 + 100.0 * static_cast<double>(i % 3), kLineHeight * static_cast<double>(i / 3) + 20,
                        kTileWidth, kTileHeight));
    scr_showTypes->addSubview(tile);
  }
  // For example 7 tiles make 3 lines and 240 points of content; no tiles give 0.
  const double lines = std::ceil(static_cast<double>(count) / 3);
  scr_showTypes->setContentSize(platform::Size{320, kLineHeight * lines});
}

std::optional<std::string> VC_QuestionsIndex::offlineIconPath(const std::string& imageUrl) {
  const std::string name = platform::lastPathComponent(imageUrl);
  if (name.empty() || name == "." || name == ".." || name == "/") return std::nullopt;
  auto cache = MangerCache::getMangerCache();
  const std::string bank = cache ? cache->str_examid().value_or("") : "";
  const std::string userId = TalvenorClient::getUserID();
  const bool inUsersFolder = !userId.empty() && TalvenorClient::TheFileManagerAndImagesIsExist(bank, name);
  // A path is returned when the file is in the user's folder. With a user id but no file there,
  // the path is built with an empty user id; with no user id at all, no path is returned.
  if (!inUsersFolder && userId.empty()) return std::nullopt;
  return TalvenorClient::TheFileManagerImagesFile(bank, inUsersFolder ? userId : "", name);
}

std::shared_ptr<platform::View> VC_QuestionsIndex::customOneViewWith(const platform::Dictionary& row, int index) {
  auto tile = platform::View::create(Rect(0, 0, kTileWidth, kTileHeight));
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(30, 0, 40, 40));
  button->setBackgroundColor(platform::Color::clearColor());
  // The tag is the menu index, which btn_selectedType uses to read the row back.
  button->setTag(index);
  auto label = platform::Label::create(Rect(0, 40, kTileWidth, 20));
  label->setFont(platform::Font::fontWithName("Arial Rounded MT Bold", 15));
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setBackgroundColor(platform::Color::clearColor());
  // Online rows use the keys "imgURL" and "name"; downloaded rows use "ImageUrl" and "Name".
  if (str_fromWhere == "talvenor") {
    setImageWithURL(button, platform::URL::URLWithString(textOf(row.objectForKey("imgURL"))),
                    platform::kControlStateNormal);
    label->setText(textOf(row.objectForKey("name")));
  } else {
    if (auto path = offlineIconPath(textOf(row.objectForKey("ImageUrl")))) {
      if (auto image = decodeOutsideImageFile(*path)) {
        button->setImage(image, platform::kControlStateNormal);
      }
    }
    label->setText(textOf(row.objectForKey("Name")));
  }
  std::weak_ptr<VC_QuestionsIndex> weak = self();
  button->addTarget(
      button.get(),
      [weak](platform::Control& control) {
        if (auto screen = weak.lock()) screen->btn_selectedType(static_cast<platform::Button&>(control));
      },
      platform::kControlEventTouchUpInside);
  // The name under the icon opens the tile too.
  label->setUserInteractionEnabled(true);
  // The label's tap holds the button only weakly, and it does nothing once either the screen or
  // the button is gone.
  std::weak_ptr<platform::Button> weakButton = button;
  label->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, weakButton](platform::GestureRecognizer&) {
    auto screen = weak.lock();
    auto icon = weakButton.lock();
    if (screen && icon) screen->btn_selectedType(*icon);
  }));
  tile->addSubview(button);
  tile->addSubview(label);
  return tile;
}

void VC_QuestionsIndex::btn_selectedType(platform::Button& tile) {
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // For downloaded banks the menu is reread before the cache's menu is read below.
  if (isDownloaded()) {
    cache->setStr_isonline("downloaded");
    BankMenuScreen::rereadOfflineMenu(cache->str_examid_offline().value_or(""));
  }
  auto menu = cache->mArr_showMenu();
  if (!menu || menu->empty()) {
    TalvenorClient::showTheMessage(kMissingDownloadMessage);
    return;
  }
  // A negative tag cast to size_t becomes a very large index and is rejected by the bound check.
  const auto index = static_cast<std::size_t>(tile.tag());
  if (index >= menu->count()) return;
  auto row = menu->objectAtIndex(index).asDictionary();
  if (!row) return;
  const bool offline = isDownloaded();
  const std::string title = textOf(row->objectForKey(offline ? "Name" : "name"));
  const std::string flag = textOf(row->objectForKey(offline ? "Flag" : "flag"));
  const std::string menuId = textOf(row->objectForKey(offline ? "tb_dic_MenuManageID" : "MenuManageButtonID"));
  const std::string module = textOf(row->objectForKey("ModuleName"));
  cache->setStr_menuName(title);
  // The title's prefix picks the destination: wrong questions and favourites share one list
  // screen, results have their own screen, and everything else opens the paper list.
  if (startsWith(title, kWrongQuestionsTitle) || startsWith(title, kFavouritesTitle)) {
    pushWrongQuestions(self(), str_fromWhere, {title, flag, menuId, module});
  } else if (startsWith(title, kResultsTitle)) {
    pushPerformance(self(), str_fromWhere, module);
    cache->setStr_menuName(title);
  } else {
    auto list = std::make_shared<VC_ExamPaperInfo>();
    list->str_isonline = str_fromWhere;
    list->str_name = title;
    list->str_flag = flag;
    list->str_menuID = menuId;
    list->ModuleName = module;
    const auto name = row->objectForKey("Name");
    // A "Name" key wins whenever it is present; otherwise "name" is used.
    list->str_tittle = name.isAbsent() ? textOf(row->objectForKey("name")) : textOf(name);
    Unity::pushToViewControllerCurrentViewController(self(), list, true, nullptr);
  }
}

void VC_QuestionsIndex::btn_tabSelected(platform::Button& sender) {
  const int tab = sender.tag() - kFirstTabButtonTag;
  // Tags outside the three tabs are ignored.
  if (tab < 0 || tab > 2) return;
  btn_sheng->setSelected(tab == 0);
  btn_down->setSelected(tab == 1);
  btn_more->setSelected(tab == 2);
  if (auto host = AppShellHost::current()) host->changePageUseIndex(tab);
}

void VC_QuestionsIndex::btn_setClicked() { openDisplaySettings(self()); }

void VC_QuestionsIndex::btn_freeDownLoad() {
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  const std::string bank = cache->str_examid().value_or("");
  auto host = AppShellHost::current();
  // The host is given the bank id even when the bank turns out to be added already.
  if (host) host->setStr_examid(bank);
  // An already added bank shows a message and leaves the cache info and the notification
  // untouched.
  if (bankIsUsers(bank)) {
    TalvenorClient::showTheMessage(kBankAlreadyAddedMessage);
    return;
  }
  // The cache info is replaced by one entry holding the bank id, the shown title, the size and the
  // count.
  cache->setMArr_Info(platform::Array::make({platform::Value(platform::Dictionary::make(
      {{"exam_id", platform::Value(bank)},
       {"exam_name", platform::Value(lab_tittle->text().value_or(""))},
       {"size", platform::Value(question_size)},
       {"count", platform::Value(question_count)}}))}));
  // The notification is posted before the host switches to page 1.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kBackToHomeworkNotification);
  if (host) host->changePageUseIndex(1);
}

void VC_QuestionsIndex::back() { Unity::popViewController(self()); }

}  // namespace talvenor
