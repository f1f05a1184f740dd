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
// The two sides have the same caches at each visit:
// - A first visit is the first open of the screen in its process: each
//   one runs in a process of this program started afresh (modes below),
//   which sets up untimed (the sandbox, the window; the baseline nothing)
//   and times one open. Neither side has an open database, a prepared
//   statement or a compiled script yet.
// - A repeat visit runs in the benchmark's process after a visit of the
//   same side: the application keeps its database connections with their
//   prepared statements and the page scripts' compiled code
//   (PageScriptCache), and the baseline keeps the same: its two
//   connections open with their statements prepared, and its scripts'
//   compiled code in the same cache.
// - A visit is timed until the page shows the first question; neither
//   side's teardown (the screen dismissed, the baseline's page dropped) is
//   timed.
//
// Run by hand: bench_question_open --benchmark_repetitions=7
// --benchmark_report_aggregates_only=true, under the application's heap
// setting (printed as "heap"). Read the median of each visit divided
// by the median of its baseline (BM_FirstVisit / BM_FirstVisitBaseline,
// BM_RepeatVisit / BM_RepeatVisitBaseline); a first visit's time does not
// include the start of its process.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/AppShellHost.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "support/bank_tables.h"
#include "support/screen_host.h"
#include "support/temporary_sandbox.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/page_markup.h"
#include "platform/ui/page_script_cache.h"
#include "platform/ui/script_context.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"

extern char** environ;

namespace talvenor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBank = "41";
constexpr const char* kPaper = "7001";
constexpr int kSections = 5;
constexpr int kQuestionsPerSection = 40;
// The user's months of history: other papers of the bank handed in before,
// their rows in the same per-user table.
constexpr int kHistoryPapers = 100;
constexpr int kHistorySections = 2;
constexpr int kHistoryQuestionsPerSection = 50;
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

std::string historyPaperId(int index) { return std::to_string(7101 + index); }

// Adds a paper of `sections` sections of `perSection` questions, whose ids
// come from `questionIdOf` and whose stems from `stemOf` (both numbered
// from 1 through the paper).
template <typename QuestionIdOf, typename StemOf>
void addPaper(std::ostringstream& sql, const std::string& paper, const std::string& name, int sections,
              int perSection, QuestionIdOf questionIdOf, StemOf stemOf) {
  sql << "INSERT INTO tb_l_DownPaperQuePlan VALUES ('" << paper << "', 'F102', '');"
      << "INSERT INTO tb_E_ExamPaper VALUES ('" << paper << "', '" << name << "');";
  int number = 0;
  for (int section = 1; section <= sections; ++section) {
    const std::string node = paper + std::to_string(section);
    sql << "INSERT INTO tb_E_ExamPaperNode VALUES ('" << node << "', '" << paper << "', '第" << section
        << "部分 单项选择题', '" << section << "');";
    for (int order = 1; order <= perSection; ++order) {
      ++number;
      const std::string id = questionIdOf(number);
      sql << "INSERT INTO tb_E_ExamPaperNodeQuestion VALUES ('" << paper << "', '" << node << "', '" << id << "', '"
          << order << "');"
          << "INSERT INTO tb_E_Question VALUES ('" << id << "', '" << number << "', '0', '1', 'single', '1.5', '4',"
          << " '库存现金|银行存款|应收账款|交易性金融资产', '', 'C', '<br />应收账款属于企业的“应收款项”。',"
          << " '<p>" << stemOf(number) << " 下列各项中，不属于企业货币资金的是（　）。</p>', '');";
    }
  }
}

// The ids of a history paper's questions, apart from every other paper's.
std::string historyQuestionId(int paperIndex, int number) {
  return std::to_string(800000 + paperIndex * 1000 + number);
}

// Writes the bank's database: every column TEXT, as the server packs them.
bool writeBank(const std::string& path) {
  Sqlite db(path);
  if (!db.ok()) return false;
  std::ostringstream sql;
  sql << "BEGIN;" << bench::kDownloadedBankTables
      << "INSERT INTO tb_L_QueMenu VALUES ('模拟试卷', '', '102', '41', 'F102', 'Examtest', '1');";
  addPaper(sql, kPaper, "模拟试卷（二百题）", kSections, kQuestionsPerSection, questionId, [](int number) {
    return number == 1 ? std::string(kFirstStemMark) : "Q-" + std::to_string(number);
  });
  for (int index = 0; index < kHistoryPapers; ++index) {
    addPaper(
        sql, historyPaperId(index), "练习试卷" + std::to_string(index + 1), kHistorySections,
        kHistoryQuestionsPerSection, [index](int number) { return historyQuestionId(index, number); },
        [index](int number) { return "H-" + std::to_string(index) + "-" + std::to_string(number); });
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
  std::optional<double> pageBodyHeight(const std::string&) override { return 0.0; }
};

// A prepared statement, finalized with its owner.
struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The baseline's page: its script context and the host it talks to.
struct BaselinePage {
  QuietPage host;
  std::unique_ptr<platform::ScriptContext> scripts;
};

// The baseline: its two connections, opened with their statements
// prepared when it is made, kept for every later visit, as the
// application keeps its own.
class BaselineVisitor final {
 public:
  BaselineVisitor(const std::string& bankPath, const std::string& userPath)
      : bank_(bankPath, SQLITE_OPEN_READONLY), user_(userPath) {
    nodes_.reset(bank_.prepare(
        "SELECT PaperNodeID,PaperNodeName,ListOrder FROM tb_E_ExamPaperNode WHERE PaperID=? ORDER BY ListOrder"));
    listed_.reset(bank_.prepare(
        "SELECT e.QuestionID,q.PID,q.QuestionBaseTypeCode FROM tb_E_ExamPaperNodeQuestion e INNER JOIN tb_E_Question q"
        " ON e.QuestionID = q.QuestionID WHERE e.PaperID=? AND e.PaperNodeID=? ORDER BY e.ListOrder"));
    question_.reset(bank_.prepare(
        "SELECT QuestionID,QuestionBaseTypeCode,QuestionScore,SelectAnswer,StandardAnswer,QuestionAnalysis,"
        "QuestionContent,VideoPath,PID,QuestionCode FROM tb_E_Question WHERE QuestionID=?"));
    all_.reset(bank_.prepare(
        "SELECT q.QuestionID,q.QuestionBaseTypeCode,q.QuestionScore,q.SelectAnswer,q.StandardAnswer,"
        "q.QuestionAnalysis,q.QuestionContent,q.VideoPath,q.PID,q.QuestionCode FROM tb_E_ExamPaperNodeQuestion e"
        " INNER JOIN tb_E_Question q ON e.QuestionID = q.QuestionID WHERE e.PaperID=?"));
    storedIds_.reset(user_.prepare("SELECT question_id FROM tab_question_offline WHERE exam_id=? AND testpaper_id=?"));
    collected_.reset(user_.prepare(
        "SELECT iscollect FROM tab_question_offline WHERE question_id=? AND iscollect='1' AND testpaper_id=?"
        " AND exam_id=?"));
    storedState_.reset(user_.prepare(
        "SELECT answer_choose, isright, iscollect, status FROM tab_question_offline WHERE question_id=?"
        " AND exam_id=? AND testpaper_id=?"));
    insert_.reset(user_.prepare(
        "INSERT INTO tab_question_offline (exam_id, testpaper_id, example_type, question_id, question_score,"
        " question_xuanxiang, answer_right, Analysis, quextion_tigan, question_videourl, PID, qNo, ismake, isright,"
        " iscollect, status) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'0','0','0','2')"));
  }

  bool ok() const { return nodes_ && listed_ && question_ && all_ && storedIds_ && collected_ && storedState_ && insert_; }

  // Opens the paper and shows its first question; null when something did
  // not answer as expected. The page is the caller's to drop.
  std::unique_ptr<BaselinePage> visit(bool firstVisit) {
    if (!ok()) return nullptr;
    std::vector<std::string> ids;
    sqlite3_reset(nodes_.get());
    bindText(nodes_.get(), 1, kPaper);
    while (sqlite3_step(nodes_.get()) == SQLITE_ROW) {
      sqlite3_reset(listed_.get());
      bindText(listed_.get(), 1, kPaper);
      bindText(listed_.get(), 2, column(nodes_.get(), 0));
      while (sqlite3_step(listed_.get()) == SQLITE_ROW) ids.push_back(column(listed_.get(), 0));
    }
    sqlite3_reset(listed_.get());
    sqlite3_reset(nodes_.get());
    if (ids.size() != kSections * kQuestionsPerSection) return nullptr;

    sqlite3_reset(question_.get());
    bindText(question_.get(), 1, ids.front());
    if (sqlite3_step(question_.get()) != SQLITE_ROW) return nullptr;
    const std::string options = column(question_.get(), 3), answer = column(question_.get(), 4),
                      analysis = column(question_.get(), 5), stem = column(question_.get(), 6);
    sqlite3_reset(question_.get());

    // The per-user table as the application reads it: the paper's stored
    // ids (the copy is made only when they are missing), then the first
    // question's favourite mark and stored state.
    const std::size_t stored = storedIdCount();
    if (firstVisit != (stored == 0)) return nullptr;
    if (firstVisit && !copyPaper()) return nullptr;
    if (!readStoredState(ids.front())) return nullptr;

    const fs::path resources = TALVENOR_RESOURCES_DIR;
    const platform::PageFile file = platform::parsePageFile(readFile(resources / "choose.html"));
    auto page = std::make_unique<BaselinePage>();
    page->scripts = std::make_unique<platform::ScriptContext>(
        page->host,
        platform::PageStart{"file://" + (resources / "choose.html").string(), "file://", file.title, file.bodyHTML},
        platform::ScriptLimits{});
    platform::PageScriptCache& compiled = platform::PageScriptCache::shared();
    for (const auto& script : file.scripts) {
      if (script.source.empty()) {
        compiled.run(*page->scripts, script.text);
      } else {
        compiled.run(*page->scripts, readFile(resources / script.source));
      }
    }
    const std::string call = "creat(" + jsonString(options) + ", " + jsonString("1." + stem) + ", " +
                             jsonString(answer) + ", " + jsonString(analysis) + ");";
    if (!page->scripts->evaluate(call)) return nullptr;
    if (page->scripts->bodyHTML().find(kFirstStemMark) == std::string::npos) return nullptr;
    return page;
  }

 private:
  // Inserts the paper's 200 per-user rows in one transaction.
  bool copyPaper() {
    sqlite3_reset(all_.get());
    bindText(all_.get(), 1, kPaper);
    if (!user_.exec("BEGIN")) return false;
    int inserted = 0;
    while (sqlite3_step(all_.get()) == SQLITE_ROW) {
      sqlite3_reset(insert_.get());
      bindText(insert_.get(), 1, kBank);
      bindText(insert_.get(), 2, kPaper);
      bindText(insert_.get(), 3, column(all_.get(), 1));
      bindText(insert_.get(), 4, column(all_.get(), 0));
      for (int index = 2; index < 10; ++index) bindText(insert_.get(), index + 3, column(all_.get(), index));
      if (sqlite3_step(insert_.get()) != SQLITE_DONE) return false;
      ++inserted;
    }
    sqlite3_reset(insert_.get());
    sqlite3_reset(all_.get());
    return user_.exec("COMMIT") && inserted == kSections * kQuestionsPerSection;
  }

  // How many of the paper's questions the per-user table holds.
  std::size_t storedIdCount() {
    std::vector<std::string> stored;
    sqlite3_reset(storedIds_.get());
    bindText(storedIds_.get(), 1, kBank);
    bindText(storedIds_.get(), 2, kPaper);
    while (sqlite3_step(storedIds_.get()) == SQLITE_ROW) stored.push_back(column(storedIds_.get(), 0));
    sqlite3_reset(storedIds_.get());
    return stored.size();
  }

  // Reads the question's favourite mark and its stored row; false when the
  // row is missing.
  bool readStoredState(const std::string& id) {
    sqlite3_reset(collected_.get());
    bindText(collected_.get(), 1, id);
    bindText(collected_.get(), 2, kPaper);
    bindText(collected_.get(), 3, kBank);
    while (sqlite3_step(collected_.get()) == SQLITE_ROW) {
    }
    sqlite3_reset(collected_.get());
    sqlite3_reset(storedState_.get());
    bindText(storedState_.get(), 1, id);
    bindText(storedState_.get(), 2, kBank);
    bindText(storedState_.get(), 3, kPaper);
    bool found = false;
    std::string status;
    while (sqlite3_step(storedState_.get()) == SQLITE_ROW) {
      found = true;
      status = column(storedState_.get(), 3);
    }
    sqlite3_reset(storedState_.get());
    return found && !status.empty();
  }

  Sqlite bank_;
  Sqlite user_;
  Statement nodes_, listed_, question_, all_, storedIds_, collected_, storedState_, insert_;
};

// ---------------------------------------------------------------------------
// The application's side.

// Removes the paper's rows from a per-user database, and only them, so the
// next open is a first visit with the user's history still there.
bool forgetPaper(const std::string& userPath) {
  Sqlite user(userPath);
  return user.exec("DELETE FROM tab_question_offline WHERE exam_id='" + std::string(kBank) +
                   "' AND testpaper_id='" + kPaper + "'");
}

// Writes the user's history into the application's per-user database as
// the question screen writes it: each history paper copied in as its
// screen opens it, then handed in with every question answered (one in
// three wrong, one in ten a favourite). False when a write failed.
bool writeHistory() {
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  if (!database || !cache) return false;
  for (int index = 0; index < kHistoryPapers; ++index) {
    const std::string paper = historyPaperId(index);
    database->insertQuestionToDBWith(kBank, paper);
    cache->setStr_examid(kBank);
    cache->setStr_testPaperID(paper);
    cache->setStr_startTime(TalvenorClient::getNowTime());
    auto answers = std::make_shared<QuestionList>();
    for (int number = 1; number <= kHistorySections * kHistoryQuestionsPerSection; ++number) {
      auto record = std::make_shared<Question>();
      const bool right = number % 3 != 0;
      record->setStr_qid(historyQuestionId(index, number));
      record->setStr_choooseAnswer(right ? "C" : "A");
      record->setStr_isright(right ? TalvenorDB::kRight : TalvenorDB::kWrong);
      record->setStr_iscollect(number % 10 == 0 ? "1" : "0");
      record->setStr_status("1");
      answers->push_back(record);
    }
    cache->setMArr_answers(answers);
    cache->setStr_endTime(TalvenorClient::getNowTime());
    if (!database->updateTab_offlineWith(cache, TalvenorDB::AnswerWrite::HandIn)) return false;
  }
  cache->setMArr_answers(nullptr);
  TalvenorDB::clearDataBase();
  return true;
}

// Copies the application's per-user database, history and all (its
// tables and indexes as the application made them), to the baseline's.
bool copyUserDatabase(const std::string& from, const std::string& to) {
  std::error_code ignored;
  fs::remove(to, ignored);
  Sqlite user(from);
  return user.exec("VACUUM INTO '" + to + "'");
}

// The application in a sandbox with the downloaded bank and a key window.
class OpenHost final {
 public:
  // Runs in `sandbox`, whose files are already written.
  explicit OpenHost(std::shared_ptr<platform::Sandbox> sandbox) : sandbox_(std::move(sandbox)) {
    platform::RunLoop::setUpMainThread();
    platform::Bundle::setMainBundlePath(TALVENOR_RESOURCES_DIR);
    platform::Sandbox::setCurrent(sandbox_);
    platform::UserDefaults::resetStandardUserDefaults();
    root_ = std::make_shared<platform::ViewController>();
    host_ = std::make_shared<bench::ScreenHost>(kBank);
    host_->root = root_;
    platform::Application::sharedApplication()->setDelegate(host_);
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }

  // Presents the screen on the paper and serves the loop until its page
  // shows the first question.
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
    const bool shown = bench::serveUntil([&] {
      auto page = screen->web_questionView;
      return page && !page->isLoading() && page->pageBodyHTML().find(kFirstStemMark) != std::string::npos;
    }, kDeadlineSeconds);
    return shown;
  }

  // Closes the screen and lets the closing and the screen's work run out.
  void close() {
    if (auto screen = root_->presentedViewController()) screen->dismissViewControllerAnimated(false);
    bench::serveUntil([&] { return !root_->presentedViewController(); }, kDeadlineSeconds);
    for (int turn = 0; turn < 20; ++turn) platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0.001);
  }

  std::string userPath() const { return sandbox_->documents() + "/TalvenorDB"; }

 private:
  std::shared_ptr<platform::Sandbox> sandbox_;
  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<bench::ScreenHost> host_;
  std::shared_ptr<platform::Window> window_;
};

// Where the bank and the baseline's per-user database lie in a sandbox.
std::string bankPathIn(const platform::Sandbox& sandbox) {
  return (fs::path(sandbox.caches()) / "downloaded" / kBank / "vorq_update.db").string();
}
std::string baselineUserPathIn(const platform::Sandbox& sandbox) {
  return (fs::path(sandbox.temporary()) / "BaselineDB").string();
}

// Writes the bank into a fresh sandbox; the error, or empty.
std::string writeBankFile(const platform::Sandbox& sandbox) {
  fs::create_directories(fs::path(bankPathIn(sandbox)).parent_path());
  if (!writeBank(bankPathIn(sandbox))) return "the bank could not be written";
  return {};
}

// ---------------------------------------------------------------------------
// First visits, each in a process of its own.

// The descriptor a started process reports its time on.
constexpr int kReportDescriptor = 3;

// A started process: opens the sandbox at `home`, sets up its side
// untimed, times one first visit and reports its seconds.
int firstVisitProcess(const std::string& home, bool baseline) {
  auto sandbox = platform::Sandbox::open(home);
  if (!sandbox) return 2;
  double seconds = 0;
  if (baseline) {
    if (!forgetPaper(baselineUserPathIn(*sandbox))) return 3;
    const auto start = std::chrono::steady_clock::now();
    BaselineVisitor visitor(bankPathIn(*sandbox), baselineUserPathIn(*sandbox));
    const bool shown = visitor.visit(true) != nullptr;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!shown) return 4;
  } else {
    OpenHost host(sandbox);
    if (!forgetPaper(host.userPath())) return 3;
    const auto start = std::chrono::steady_clock::now();
    const bool shown = host.open();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!shown) return 4;
  }
  if (::write(kReportDescriptor, &seconds, sizeof seconds) != sizeof seconds) return 5;
  // Nothing after the report is timed; leave without tearing down.
  std::_Exit(0);
}

// Starts this program for one first visit; its seconds, or a negative
// number when it failed.
double timeFirstVisit(const std::string& home, bool baseline) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], kReportDescriptor);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string mode = baseline ? "--first-visit-baseline" : "--first-visit";
  std::string homeArgument = home;
  char* argv[] = {self.data(), mode.data(), homeArgument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  double seconds = -1;
  if (spawned != 0 || ::read(pipeEnds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds;
}

// ---------------------------------------------------------------------------
// The benchmark's process: the sandbox every visit uses, and both sides
// after one visit each, for the repeat visits.

class Host final {
 public:
  static Host& shared() {
    static Host* host = new Host();
    return *host;
  }

  const std::string& error() const { return error_; }
  const std::string& home() const { return sandbox_->home(); }
  OpenHost& app() { return *app_; }
  BaselineVisitor& baseline() { return *baseline_; }

 private:
  Host() {
    sandbox_ = bench::temporarySandbox();
    if (!sandbox_) {
      error_ = "no sandbox";
      return;
    }
    error_ = writeBankFile(*sandbox_);
    if (!error_.empty()) return;
    // The user's history, written by the application into its per-user
    // database; the baseline's starts as a copy of it.
    app_ = std::make_unique<OpenHost>(sandbox_);
    if (!writeHistory()) {
      error_ = "the history could not be written";
      return;
    }
    if (!copyUserDatabase(app_->userPath(), baselineUserPathIn(*sandbox_))) {
      error_ = "the per-user database could not be copied for the baseline";
      return;
    }
    // One visit of each side, checking that the page shows the question.
    if (!app_->open()) error_ = "the question page did not show the first question";
    app_->close();
    baseline_ = std::make_unique<BaselineVisitor>(bankPathIn(*sandbox_), baselineUserPathIn(*sandbox_));
    if (!forgetPaper(baselineUserPathIn(*sandbox_)) || !baseline_->visit(true))
      error_ = "the baseline did not show the first question";
  }

  std::shared_ptr<platform::Sandbox> sandbox_;
  std::unique_ptr<OpenHost> app_;
  std::unique_ptr<BaselineVisitor> baseline_;
  std::string error_;
};

void timeFirstVisits(benchmark::State& state, bool baseline) {
  auto& host = Host::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    const double seconds = timeFirstVisit(host.home(), baseline);
    if (seconds < 0) return state.SkipWithError("a first visit failed");
    state.SetIterationTime(seconds);
  }
}

void BM_FirstVisit(benchmark::State& state) { timeFirstVisits(state, false); }
void BM_FirstVisitBaseline(benchmark::State& state) { timeFirstVisits(state, true); }

void BM_RepeatVisit(benchmark::State& state) {
  auto& host = Host::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    const bool shown = host.app().open();
    state.PauseTiming();
    host.app().close();
    state.ResumeTiming();
    if (!shown) return state.SkipWithError("the page did not show the first question");
  }
}

void BM_RepeatVisitBaseline(benchmark::State& state) {
  auto& host = Host::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    std::unique_ptr<BaselinePage> page = host.baseline().visit(false);
    const bool shown = page != nullptr;
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
    if (!shown) return state.SkipWithError("the baseline did not show the first question");
  }
}

BENCHMARK(BM_FirstVisit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstVisitBaseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatVisitBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvenor

int main(int argc, char** argv) {
  using namespace talvenor;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if ((mode == "--first-visit" || mode == "--first-visit-baseline") && argc == 3)
    return firstVisitProcess(argv[2], mode == "--first-visit-baseline");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
