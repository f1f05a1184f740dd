// Opening a downloaded bank's paper on the question screen, offline: a
// bank with one paper of 200 questions in 5 sections, the screen presented
// until its question page holds the first question (the page's "creat" has
// run). A first visit copies the paper into the per-user database; a repeat
// visit finds it there.
//
// Side by side, a raw baseline that does the same essential work without
// the application: plain sqlite3 reading the paper's nodes, each node's
// questions and the first question's row (the first visit also inserting
// the 200 per-user rows in one transaction), the template file and its
// script read, and the "creat" call built by hand with JSON escaping and
// run with the template's script in a fresh script context.
//
// Run by hand: bench_question_open --benchmark_repetitions=7
// --benchmark_report_aggregates_only=true and compare the medians of each
// visit with its baseline.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/AppShellHost.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/page_markup.h"
#include "platform/ui/script_context.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBank = "41";
constexpr const char* kPaper = "7001";
constexpr int kSections = 5;
constexpr int kQuestionsPerSection = 40;
// The first question's stem carries this mark, so the page can be seen to
// show it.
constexpr const char* kFirstStemMark = "Q-0001-stem";
// An open that takes longer than this has failed.
constexpr double kDeadlineSeconds = 30;

// ---------------------------------------------------------------------------
// Plain sqlite3.

class Sqlite final {
 public:
  explicit Sqlite(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~Sqlite() { sqlite3_close(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  bool ok() const { return db_ != nullptr; }
  bool exec(const std::string& sql) { return db_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (db_) sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    return statement;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string column(sqlite3_stmt* statement, int index) {
  const auto* text = sqlite3_column_text(statement, index);
  return text ? reinterpret_cast<const char*>(text) : "";
}

void bindText(sqlite3_stmt* statement, int index, const std::string& value) {
  sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

std::string questionId(int number) { return std::to_string(700000 + number); }

// Writes the bank's database: every column TEXT, as the server packs them.
bool writeBank(const std::string& path) {
  Sqlite db(path);
  if (!db.ok()) return false;
  std::ostringstream sql;
  sql << "BEGIN;"
         "CREATE TABLE tb_L_QueMenu (Name TEXT, ImageUrl TEXT, tb_dic_MenuManageID TEXT, QuePLanID TEXT, Flag TEXT,"
         " ModuleName TEXT, \"Order\" TEXT);"
         "INSERT INTO tb_L_QueMenu VALUES ('模拟试卷', '', '102', '41', 'F102', 'Examtest', '1');"
         "CREATE TABLE Tb_E_ChapterClassTypeID (Name TEXT, ParentId TEXT, ClassTypeid TEXT, ChildState TEXT,"
         " Flag TEXT, Deep TEXT);"
         "CREATE TABLE tb_l_DownPaperQuePlan (PaperID TEXT, Flag TEXT, ClassTypeid TEXT);"
         "INSERT INTO tb_l_DownPaperQuePlan VALUES ('7001', 'F102', '');"
         "CREATE TABLE tb_E_ExamPaper (ExamPaperID TEXT, PaperName TEXT);"
         "INSERT INTO tb_E_ExamPaper VALUES ('7001', '模拟试卷（二百题）');"
         "CREATE TABLE tb_Dic_QuestionType (QuestionTypeID TEXT, Name TEXT);"
         "INSERT INTO tb_Dic_QuestionType VALUES ('1', '单项选择题');"
         "CREATE TABLE tb_E_ExamPaperNode (PaperNodeID TEXT, PaperID TEXT, PaperNodeName TEXT, ListOrder TEXT);"
         "CREATE TABLE tb_E_ExamPaperNodeQuestion (PaperID TEXT, PaperNodeID TEXT, QuestionID TEXT, ListOrder TEXT);"
         "CREATE TABLE tb_E_Question (QuestionID TEXT, QuestionCode TEXT, PID TEXT, QuestionTypeID TEXT,"
         " QuestionBaseTypeCode TEXT, QuestionScore TEXT, AnswerNum TEXT, SelectAnswer TEXT, SelectAnswerScore TEXT,"
         " StandardAnswer TEXT, QuestionAnalysis TEXT, QuestionContent TEXT, VideoPath TEXT);";
  int number = 0;
  for (int section = 1; section <= kSections; ++section) {
    const std::string node = "7001" + std::to_string(section);
    sql << "INSERT INTO tb_E_ExamPaperNode VALUES ('" << node << "', '7001', '第" << section << "部分 单项选择题', '"
        << section << "');";
    for (int order = 1; order <= kQuestionsPerSection; ++order) {
      ++number;
      const std::string id = questionId(number);
      const std::string mark = number == 1 ? std::string(kFirstStemMark) : "Q-" + std::to_string(number);
      sql << "INSERT INTO tb_E_ExamPaperNodeQuestion VALUES ('7001', '" << node << "', '" << id << "', '" << order
          << "');"
          << "INSERT INTO tb_E_Question VALUES ('" << id << "', '" << number << "', '0', '1', 'single', '1.5', '4',"
          << " '库存现金|银行存款|应收账款|交易性金融资产', '', 'C', '<br />应收账款属于企业的“应收款项”。',"
          << " '<p>" << mark << " 下列各项中，不属于企业货币资金的是（　）。</p>', '');";
    }
  }
  sql << "COMMIT;";
  return db.exec(sql.str());
}

// ---------------------------------------------------------------------------
// The baseline.

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

class QuietPage final : public platform::PageHost {
 public:
  void pageDidAlert(const std::string&) override {}
  void pageDidAssignLocation(const std::string&) override {}
  double pageBodyHeight(const std::string&) override { return 0; }
};

// The baseline's open; false when something did not answer as expected.
bool baselineOpen(const std::string& bankPath, const std::string& userPath, bool firstVisit) {
  Sqlite bank(bankPath, SQLITE_OPEN_READONLY);
  if (!bank.ok()) return false;
  std::vector<std::string> ids;
  sqlite3_stmt* nodes =
      bank.prepare("SELECT PaperNodeID,PaperNodeName,ListOrder FROM tb_E_ExamPaperNode WHERE PaperID=? ORDER BY ListOrder");
  sqlite3_stmt* listed = bank.prepare(
      "SELECT e.QuestionID,q.PID,q.QuestionBaseTypeCode FROM tb_E_ExamPaperNodeQuestion e INNER JOIN tb_E_Question q"
      " ON e.QuestionID = q.QuestionID WHERE e.PaperID=? AND e.PaperNodeID=? ORDER BY e.ListOrder");
  bindText(nodes, 1, kPaper);
  while (sqlite3_step(nodes) == SQLITE_ROW) {
    sqlite3_reset(listed);
    bindText(listed, 1, kPaper);
    bindText(listed, 2, column(nodes, 0));
    while (sqlite3_step(listed) == SQLITE_ROW) ids.push_back(column(listed, 0));
  }
  sqlite3_finalize(nodes);
  sqlite3_finalize(listed);
  if (ids.size() != kSections * kQuestionsPerSection) return false;

  const char* questionColumns =
      "SELECT QuestionID,QuestionBaseTypeCode,QuestionScore,SelectAnswer,StandardAnswer,QuestionAnalysis,"
      "QuestionContent,VideoPath,PID,QuestionCode FROM tb_E_Question WHERE QuestionID=?";
  sqlite3_stmt* question = bank.prepare(questionColumns);
  bindText(question, 1, ids.front());
  if (sqlite3_step(question) != SQLITE_ROW) return false;
  const std::string options = column(question, 3), answer = column(question, 4), analysis = column(question, 5),
                    stem = column(question, 6);
  sqlite3_finalize(question);

  if (firstVisit) {
    Sqlite user(userPath);
    sqlite3_stmt* all = bank.prepare(
        "SELECT q.QuestionID,q.QuestionBaseTypeCode,q.QuestionScore,q.SelectAnswer,q.StandardAnswer,"
        "q.QuestionAnalysis,q.QuestionContent,q.VideoPath,q.PID,q.QuestionCode FROM tb_E_ExamPaperNodeQuestion e"
        " INNER JOIN tb_E_Question q ON e.QuestionID = q.QuestionID WHERE e.PaperID=?");
    bindText(all, 1, kPaper);
    if (!user.exec("BEGIN")) return false;
    sqlite3_stmt* insert = user.prepare(
        "INSERT INTO tab_question_offline (exam_id, testpaper_id, example_type, question_id, question_score,"
        " question_xuanxiang, answer_right, Analysis, quextion_tigan, question_videourl, PID, qNo, ismake, isright,"
        " iscollect, status) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'0','0','0','2')");
    int inserted = 0;
    while (sqlite3_step(all) == SQLITE_ROW) {
      sqlite3_reset(insert);
      bindText(insert, 1, kBank);
      bindText(insert, 2, kPaper);
      bindText(insert, 3, column(all, 1));
      bindText(insert, 4, column(all, 0));
      for (int index = 2; index < 10; ++index) bindText(insert, index + 3, column(all, index));
      if (sqlite3_step(insert) != SQLITE_DONE) return false;
      ++inserted;
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(all);
    if (!user.exec("COMMIT") || inserted != kSections * kQuestionsPerSection) return false;
  }

  const fs::path resources = TALVENOR_RESOURCES_DIR;
  const platform::PageFile page = platform::parsePageFile(readFile(resources / "choose.html"));
  QuietPage host;
  platform::ScriptContext scripts(host, platform::PageStart{"file://" + (resources / "choose.html").string(), "file://",
                                                          page.title, page.bodyHTML},
                                  platform::ScriptLimits{});
  for (const auto& script : page.scripts) {
    if (script.source.empty()) {
      scripts.evaluate(script.text);
    } else {
      scripts.evaluate(readFile(resources / script.source));
    }
  }
  const std::string call = "creat(" + jsonString(options) + ", " + jsonString("1." + stem) + ", " +
                           jsonString(answer) + ", " + jsonString(analysis) + ");";
  if (!scripts.evaluate(call)) return false;
  return scripts.bodyHTML().find(kFirstStemMark) != std::string::npos;
}

// ---------------------------------------------------------------------------
// The application's side.

class HostDelegate final : public platform::ApplicationDelegate, public AppShellHost {
 public:
  std::shared_ptr<platform::ViewController> allControllController() const override { return root; }
  std::shared_ptr<platform::View> myCustomTabBar() const override { return nullptr; }
  std::shared_ptr<platform::ScrollView> pageScrollView() const override { return nullptr; }
  std::shared_ptr<platform::ViewController> mainViewController() const override { return nullptr; }
  void changePageUseIndex(long) override {}
  const std::string& str_examid() const override { return examid; }
  void setStr_examid(std::string id) override { examid = std::move(id); }
  std::shared_ptr<platform::ViewController> root;
  std::string examid = kBank;
};

template <typename Condition>
bool serveUntil(Condition done) {
  auto loop = platform::RunLoop::main();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadlineSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    loop->runOnce(platform::kDefaultRunLoopMode, 0.001);
  }
  return true;
}

// A sandbox with the downloaded bank, a key window and the per-user
// databases, made once for every benchmark of the run.
class OpenHost final {
 public:
  static OpenHost& shared() {
    static OpenHost* host = new OpenHost();
    return *host;
  }

  const std::string& error() const { return error_; }
  const std::string& bankPath() const { return bankPath_; }
  const std::string& baselineUserPath() const { return baselineUserPath_; }

  // Presents the screen on the paper and serves the loop until its page
  // shows the first question; the screen is dismissed before answering.
  bool open() {
    auto cache = MangerCache::sampleMangerCacheWith(std::nullopt);
    cache->setStr_examid_offline(kBank);
    cache->setStr_examid(kBank);
    cache->setStr_menuName("Examtest");
    cache->setStr_testPaperID(kPaper);
    cache->setStr_testPaperName(kPaper);
    auto screen = std::make_shared<VC_Question>();
    screen->str_isonline = "download";
    screen->str_questionID = kPaper;
    screen->str_questionsType = "1";
    screen->str_MenuName = "Examtest";
    screen->str_menuType = "Examtest";
    screen->str_fromWhere = "Examtest";
    screen->str_issend = "YES";
    root_->presentViewController(screen, false);
    const bool shown = serveUntil([&] {
      auto page = screen->web_questionView;
      return page && !page->isLoading() && page->pageBodyHTML().find(kFirstStemMark) != std::string::npos;
    });
    return shown;
  }

  // Closes the screen and lets the closing and the screen's work run out.
  void close() {
    if (auto screen = root_->presentedViewController()) screen->dismissViewControllerAnimated(false);
    serveUntil([&] { return !root_->presentedViewController(); });
    for (int turn = 0; turn < 20; ++turn) platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0.001);
  }

  // Removes the paper's per-user rows, so the next open is a first visit.
  bool forgetPaper(const std::string& userPath) {
    Sqlite user(userPath);
    return user.exec("DELETE FROM tab_question_offline");
  }
  std::string appUserPath() const { return sandbox_->documents() + "/TalvenorDB"; }

 private:
  OpenHost() {
    platform::RunLoop::setUpMainThread();
    platform::Bundle::setMainBundlePath(TALVENOR_RESOURCES_DIR);
    sandbox_ = platform::Sandbox::makeTemporary();
    if (!sandbox_) {
      error_ = "no sandbox";
      return;
    }
    platform::Sandbox::setCurrent(sandbox_);
    platform::UserDefaults::resetStandardUserDefaults();
    static std::shared_ptr<platform::Sandbox> toRemove = sandbox_;
    std::atexit([] { toRemove->removeFromDisk(); });

    const fs::path bankFolder = fs::path(sandbox_->caches()) / "downloaded" / kBank;
    fs::create_directories(bankFolder);
    bankPath_ = (bankFolder / "vorq_update.db").string();
    if (!writeBank(bankPath_)) {
      error_ = "the bank could not be written";
      return;
    }
    // The baseline's per-user database has the application's table.
    baselineUserPath_ = (fs::path(sandbox_->temporary()) / "BaselineDB").string();
    {
      Sqlite user(baselineUserPath_);
      if (!user.exec("CREATE TABLE tab_question_offline (exam_id TEXT, menu_type TEXT, testpaper_id INTEGER,"
                     " testpaper_name INTEGER, example_type TEXT, question_type TEXT, questionson_type TEXT,"
                     " question_id TEXT, question_count TEXT, question_longtigan INTEGER, quextion_tigan TEXT,"
                     " question_score TEXT, question_xuanxiang TEXT, question_videourl INTEGER, answer_right INTEGER,"
                     " answer_choose INTEGER, ismake INTEGER, isright INTEGER, iscollect INTEGER, status INTEGER,"
                     " Analysis TEXT, PID TEXT, qNo TEXT, starttime TEXT, endtime TEXT)")) {
        error_ = "the baseline's database could not be made";
        return;
      }
    }

    root_ = std::make_shared<platform::ViewController>();
    host_ = std::make_shared<HostDelegate>();
    host_->root = root_;
    platform::Application::sharedApplication()->setDelegate(host_);
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();

    // One visit makes the per-user database and its tables and checks the
    // page shows the question.
    if (!open()) error_ = "the question page did not show the first question";
    close();
  }

  std::shared_ptr<platform::Sandbox> sandbox_;
  std::string bankPath_;
  std::string baselineUserPath_;
  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<HostDelegate> host_;
  std::shared_ptr<platform::Window> window_;
  std::string error_;
};

// Times opens of the screen; a first visit forgets the copied paper before
// each open.
void timeVisits(benchmark::State& state, bool firstVisit) {
  auto& host = OpenHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    state.PauseTiming();
    if (firstVisit && !host.forgetPaper(host.appUserPath())) return state.SkipWithError("the per-user rows stayed");
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
    state.ResumeTiming();
    const bool shown = host.open();
    state.PauseTiming();
    host.close();
    state.ResumeTiming();
    if (!shown) return state.SkipWithError("the page did not show the first question");
  }
}

void BM_FirstVisit(benchmark::State& state) { timeVisits(state, true); }
void BM_RepeatVisit(benchmark::State& state) { timeVisits(state, false); }

void BM_FirstVisitBaseline(benchmark::State& state) {
  auto& host = OpenHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    state.PauseTiming();
    if (!host.forgetPaper(host.baselineUserPath())) return state.SkipWithError("the baseline's rows stayed");
    state.ResumeTiming();
    if (!baselineOpen(host.bankPath(), host.baselineUserPath(), true)) return state.SkipWithError("the baseline failed");
  }
}

void BM_RepeatVisitBaseline(benchmark::State& state) {
  auto& host = OpenHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    if (!baselineOpen(host.bankPath(), host.baselineUserPath(), false)) return state.SkipWithError("the baseline failed");
  }
}

BENCHMARK(BM_FirstVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstVisitBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatVisitBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvenor

BENCHMARK_MAIN();
