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

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "Tools/share/StrictNumber.h"
#include "app/RunnerUsage.h"
#include "app/RunnerWords.h"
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

using Words = std::vector<std::string>;

// Why the words of a form are wrong, or none when they fit it: between
// `least` and `most` words, the words at `ids` whole numbers named by
// `idNames`, the word at `origin` "online" or "download".
struct Form {
  std::string_view usage;
  std::size_t least, most;
  std::vector<std::pair<std::size_t, const char*>> ids;  // position, name
  std::size_t origin;
};

std::optional<RunnerOutcome> misfit(const Words& words, const Form& form) {
  if (words.size() < form.least) return RunnerOutcome::wrongArgument("too few words", form.usage);
  if (words.size() > form.most) return RunnerOutcome::wrongArgument("too many words", form.usage);
  for (const auto& [at, name] : form.ids) {
    const auto id = readWholeNumber(words[at], name, 0, LLONG_MAX);
    if (!id.value) return RunnerOutcome::wrongArgument(id.refusal, form.usage);
  }
  const std::string& origin = words[form.origin];
  if (origin != "online" && origin != "download") {
    return RunnerOutcome::wrongArgument("\"" + origin + "\" is neither online nor download", form.usage);
  }
  return std::nullopt;
}

RunnerOutcome noWindow() { return RunnerOutcome::failed("no window shows"); }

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

RunnerOutcome openPaper(const Words& words) {
  if (auto wrong = misfit(words, {runner_usage::kOpenPaper, 3, 4, {{0, "bank"}, {1, "paper"}}, 2})) return *wrong;
  const std::string& bank = words[0];
  const std::string& paper = words[1];
  const std::string module = words.size() == 4 ? words[3] : kDefaultPaperModule;
  auto host = frontMostScreen();
  if (!host) return noWindow();
  const bool online = words[2] == "online";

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
  return RunnerOutcome::done();
}

// The lists slide in over the front-most screen with the module names of
// the bank menus' rows.
RunnerOutcome openList(const Words& words) {
  if (auto wrong = misfit(words, {runner_usage::kOpenList, 3, 3, {{1, "bank"}}, 2})) return *wrong;
  const std::string& kind = words[0];
  const std::string& bank = words[1];
  if (kind != "wrong" && kind != "favourites" && kind != "results") {
    return RunnerOutcome::wrongArgument("\"" + kind + "\" is not a list", runner_usage::kOpenList);
  }
  auto host = frontMostScreen();
  if (!host) return noWindow();
  const bool online = words[2] == "online";
  makeCurrentBank(bank, online);
  const std::string mode = online ? "talvenor" : "download";
  if (kind == "results") {
    pushPerformance(host, mode, "Statistics");
  } else if (kind == "wrong") {
    pushWrongQuestions(host, mode, {kWrongQuestionsTitle, "-1", "", "Wronredo"});
  } else {
    pushWrongQuestions(host, mode, {kFavouritesTitle, "-2", "", "FileManager"});
  }
  return RunnerOutcome::done();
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
RunnerOutcome openBank(const Words& words) {
  if (auto wrong = misfit(words, {runner_usage::kOpenBank, 2, 2, {{0, "bank"}}, 1})) return *wrong;
  const std::string& bank = words[0];
  const std::string& origin = words[1];
  auto host = frontMostScreen();
  if (!host) return noWindow();
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  if (origin == "download") {
    auto record = usersBank(bank);
    if (!record) return RunnerOutcome::failed("bank " + bank + " is not among the user's banks");
    cache->setStr_examid(bank);
    cache->setStr_examid_offline(bank);
    cache->setStr_size(record->objectForKey("exam_size").stringValue());
    cache->setStr_count(record->objectForKey("exam_q_count").stringValue());
    pushBankMenu(host, record->objectForKey("exam_name").stringValue(), "download");
    return RunnerOutcome::done();
  }
  cache->setStr_examid_online(bank);
  withOnlineMenu(bank, [host, bank] { pushBankMenu(host, "题库 " + bank, "talvenor"); });
  return RunnerOutcome::done();
}

// The tile menu of a bank, downloaded or online, as a bank page would open
// it; its tiles lead on into the lists and the question screen.
RunnerOutcome openTiles(const Words& words) {
  if (auto wrong = misfit(words, {runner_usage::kOpenTiles, 2, 2, {{0, "bank"}}, 1})) return *wrong;
  const std::string& bank = words[0];
  const std::string& origin = words[1];
  auto host = frontMostScreen();
  if (!host) return noWindow();
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  auto tiles = std::make_shared<VC_QuestionsIndex>();
  tiles->str_fromWhere = origin == "online" ? "talvenor" : "download";
  if (origin == "download") {
    auto record = usersBank(bank);
    if (!record) return RunnerOutcome::failed("bank " + bank + " is not among the user's banks");
    cache->setStr_examid(bank);
    cache->setStr_examid_offline(bank);
    tiles->str_tittle = record->objectForKey("exam_name").stringValue();
    tiles->question_size = record->objectForKey("exam_size").stringValue();
    tiles->question_count = record->objectForKey("exam_q_count").stringValue();
    Unity::pushToViewControllerCurrentViewController(host, tiles, true, {});
    return RunnerOutcome::done();
  }
  cache->setStr_examid(bank);
  cache->setStr_examid_online(bank);
  tiles->str_lab_title = "题库 " + bank;
  withOnlineMenu(bank, [host, tiles] { Unity::pushToViewControllerCurrentViewController(host, tiles, true, {}); });
  return RunnerOutcome::done();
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

RunnerOutcome RunnerOpenScreen::open(const std::string& arguments) {
  Words all = words(arguments);
  if (all.empty()) return RunnerOutcome::wrongArgument("no screen named", runner_usage::kOpen);
  const std::string name = all.front();
  const Words rest(all.begin() + 1, all.end());
  if (name == "paper") return openPaper(rest);
  if (name == "list") return openList(rest);
  if (name == "bank") return openBank(rest);
  if (name == "tiles") return openTiles(rest);
  if (!rest.empty()) {
    return RunnerOutcome::wrongArgument("open " + name + " takes no more words", runner_usage::kOpen);
  }
  if (name == "older-home") return RunnerOlderHome::open();
  if (name == "search") {
    // The home tab's search screen, which no control of the application opens.
    auto home = std::dynamic_pointer_cast<STMainViewController>(AppDelegate::getInstance()->mainViewController());
    if (!home) return RunnerOutcome::failed("the home tab is not loaded");
    home->gotoSearchViewController();
    return RunnerOutcome::done();
  }
  if (auto screen = accountScreen(name)) {
    auto host = frontMostScreen();
    if (!host) return noWindow();
    Unity::pushToViewControllerCurrentViewController(host, screen, true, {});
    return RunnerOutcome::done();
  }
  return RunnerOutcome::wrongArgument("no screen is named \"" + name + "\"", runner_usage::kOpen);
}

}  // namespace talvenor
