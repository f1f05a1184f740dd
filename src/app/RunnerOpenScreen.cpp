#include "app/RunnerOpenScreen.h"
#include "app/AppDelegate.h"
#include "app/RunnerOlderHome.h"
#include "catalogue/STMainViewController.h"

#include "account/AboutViewController.h"
#include "account/VC_Login.h"
#include "account/VC_Register.h"
#include "account/VC_TextPages.h"
#include "account/VC_ThreeLogin.h"
#include "shell/Unity.h"

#include <functional>
#include <memory>
#include <sstream>

#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "shell/ReplyValue.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "practice/FirstInTheQuestionBankController.h"
#include "practice/PracticeListOpeners.h"
#include "practice/VC_QuestionsIndex.h"
#include "practice/VC_Performance.h"
#include "practice/VC_Question.h"
#include "practice/VC_WrongQuestions.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {
namespace {

constexpr const char* kDefaultPaperModule = "Examtest";

// The screen new screens are presented over: the last one presented.
std::shared_ptr<platform::ViewController> frontMostScreen() {
  auto window = platform::Application::sharedApplication()->keyWindow();
  auto screen = window ? window->rootViewController() : nullptr;
  while (screen && screen->presentedViewController()) screen = screen->presentedViewController();
  return screen;
}

// Which buttons a menu row's screen hides, by its module name.
std::string sendStateFor(const std::string& module) {
  const bool practice = module == "Chapter" || module == "MenuLittle" || module == "Homework" || module == "MenuAdd";
  return practice ? "NO" : "YES";
}

// Makes the bank the current one of the data mode, as a bank menu leaves
// it.
void makeCurrentBank(const std::string& bank, bool online) {
  auto cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  if (online) {
    cache->setStr_examid_online(bank);
  } else {
    cache->setStr_examid_offline(bank);
  }
  cache->setStr_examid(bank);
}

bool openPaper(std::istringstream& words, std::ostream& out) {
  std::string bank, paper, origin, module;
  if (!(words >> bank >> paper >> origin) || (origin != "online" && origin != "download")) {
    out << "! usage: open paper BANK PAPER online|download [MODULE]\n";
    return false;
  }
  if (!(words >> module)) module = kDefaultPaperModule;
  auto host = frontMostScreen();
  if (!host) return false;
  const bool online = origin == "online";

  makeCurrentBank(bank, online);
  auto cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_menuName(module);
  cache->setStr_testPaperID(paper);
  cache->setStr_testPaperName(paper);

  auto screen = std::make_shared<VC_Question>();
  screen->str_isonline = online ? "talvenor" : "download";
  screen->str_questionID = paper;
  screen->str_questionsType = "1";
  screen->str_MenuName = module;
  screen->str_menuType = module;
  screen->str_fromWhere = module;
  screen->str_issend = sendStateFor(module);
  host->presentViewController(screen, true);
  return true;
}

// The lists slide in over the front-most screen with the module names of
// the bank menus' rows.
bool openList(std::istringstream& words, std::ostream& out) {
  std::string kind, bank, origin;
  if (!(words >> kind >> bank >> origin) || (origin != "online" && origin != "download") ||
      (kind != "wrong" && kind != "favourites" && kind != "results")) {
    out << "! usage: open list wrong|favourites|results BANK online|download\n";
    return false;
  }
  auto host = frontMostScreen();
  if (!host) return false;
  const bool online = origin == "online";
  makeCurrentBank(bank, online);
  const std::string mode = online ? "talvenor" : "download";
  if (kind == "results") {
    pushPerformance(host, mode, "Statistics");
  } else if (kind == "wrong") {
    pushWrongQuestions(host, mode, {kWrongQuestionsTitle, "-1", "", "Wronredo"});
  } else {
    pushWrongQuestions(host, mode, {kFavouritesTitle, "-2", "", "FileManager"});
  }
  return true;
}

// The user's bank record of the id, or nullptr.
platform::DictionaryRef usersBank(const std::string& bank) {
  // The current user's file, not one a previous user left open.
  TalvenorDB::clearDataBase();
  auto banks = TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->getTheExam_offlineFromDB();
  if (!banks) return nullptr;
  for (const auto& value : *banks) {
    auto record = value.asDictionary();
    if (record && record->objectForKey("exam_id").stringValue() == bank) return record;
  }
  return nullptr;
}

// Asks the question-bank service for the bank's online menu, keeps it in
// MangerCache's mArr_showMenus as a catalogue bank page does, then runs
// `then`.
void withOnlineMenu(const std::string& bank, std::function<void()> then) {
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getNewOnlineDoExcerciseURL());
  ReqProtocol::PostNewOnlineDoExcercise(*request, bank);
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakRequest, then = std::move(then)] {
    auto finished = weakRequest.lock();
    const auto menu = replyField(JSONValue(finished ? finished->responseString() : std::nullopt), "QuemMenu");
    MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID())
        ->setMArr_showMenus(menu.asArray() ? menu.asArray()->mutableCopy() : platform::Array::make());
    then();
  });
  request->startAsynchronous();
}

void pushBankMenu(const std::shared_ptr<platform::ViewController>& host, const std::string& title,
                  const std::string& origin) {
  auto menu = std::make_shared<FirstInTheQuestionBankController>();
  menu->str_tittle = title;
  menu->str_fromWhere = origin;
  Unity::pushToViewControllerCurrentViewController(host, menu, true, {});
}

// The bank menu as the user's banks tab opens a downloaded bank, or as a
// catalogue bank page opens an online one once the bank's online menu has
// arrived.
bool openBank(std::istringstream& words, std::ostream& out) {
  std::string bank, origin;
  if (!(words >> bank >> origin) || (origin != "online" && origin != "download")) {
    out << "! usage: open bank BANK online|download\n";
    return false;
  }
  auto host = frontMostScreen();
  if (!host) return false;
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  if (origin == "download") {
    auto record = usersBank(bank);
    if (!record) {
      out << "! bank " << bank << " is not among the user's banks\n";
      return false;
    }
    cache->setStr_examid(bank);
    cache->setStr_examid_offline(bank);
    cache->setStr_size(record->objectForKey("exam_size").stringValue());
    cache->setStr_count(record->objectForKey("exam_q_count").stringValue());
    pushBankMenu(host, record->objectForKey("exam_name").stringValue(), "download");
    return true;
  }
  cache->setStr_examid_online(bank);
  withOnlineMenu(bank, [host, bank] { pushBankMenu(host, "题库 " + bank, "talvenor"); });
  return true;
}

// The tile menu of a bank, downloaded or online, as a bank page would open
// it; its tiles lead on into the lists and the question screen.
bool openTiles(std::istringstream& words, std::ostream& out) {
  std::string bank, origin;
  if (!(words >> bank >> origin) || (origin != "online" && origin != "download")) {
    out << "! usage: open tiles BANK online|download\n";
    return false;
  }
  auto host = frontMostScreen();
  if (!host) return false;
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  auto tiles = std::make_shared<VC_QuestionsIndex>();
  tiles->str_fromWhere = origin == "online" ? "talvenor" : "download";
  if (origin == "download") {
    auto record = usersBank(bank);
    if (!record) {
      out << "! bank " << bank << " is not among the user's banks\n";
      return false;
    }
    cache->setStr_examid(bank);
    cache->setStr_examid_offline(bank);
    tiles->str_tittle = record->objectForKey("exam_name").stringValue();
    tiles->question_size = record->objectForKey("exam_size").stringValue();
    tiles->question_count = record->objectForKey("exam_q_count").stringValue();
    Unity::pushToViewControllerCurrentViewController(host, tiles, true, {});
    return true;
  }
  cache->setStr_examid(bank);
  cache->setStr_examid_online(bank);
  tiles->str_lab_title = "题库 " + bank;
  withOnlineMenu(bank, [host, tiles] { Unity::pushToViewControllerCurrentViewController(host, tiles, true, {}); });
  return true;
}

// The account screens slide in over the front-most screen, as the settings
// tab opens them.
std::shared_ptr<platform::ViewController> accountScreen(const std::string& name) {
  if (name == "login") return std::make_shared<VC_Login>(VC_Login::kSettingsLayout);
  if (name == "register") return std::make_shared<VC_Register>();
  if (name == "three-login") return std::make_shared<VC_ThreeLogin>(VC_ThreeLogin::kScreenLayout);
  if (name == "about") return std::make_shared<AboutViewController>();
  if (name == "help") return std::make_shared<VC_Help>();
  if (name == "terms") return std::make_shared<VC_ServiceItem>();
  return nullptr;
}

}  // namespace

bool RunnerOpenScreen::open(const std::string& arguments, std::ostream& out) {
  std::istringstream words(arguments);
  std::string name;
  words >> name;
  if (name == "paper") return openPaper(words, out);
  if (name == "list") return openList(words, out);
  if (name == "bank") return openBank(words, out);
  if (name == "tiles") return openTiles(words, out);
  if (name == "older-home") return RunnerOlderHome::open(out);
  if (name == "search") {
    // The home tab's search screen, which no control of the application opens.
    auto home = std::dynamic_pointer_cast<STMainViewController>(AppDelegate::getInstance()->mainViewController());
    if (!home) return false;
    home->gotoSearchViewController();
    return true;
  }
  if (auto screen = accountScreen(name)) {
    auto host = frontMostScreen();
    if (!host) return false;
    Unity::pushToViewControllerCurrentViewController(host, screen, true, {});
    return true;
  }
  out << "! no screen named: " << name << "\n";
  return false;
}

}  // namespace talvenor
