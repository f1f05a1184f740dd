// The question screens against a user's growing history. The user has
// handed in 0, 100 or 1,000 papers of 100 questions in the offline table
// (copied from downloaded banks) and as many in the online table, spread
// over ten banks; every benchmark's argument is that number of papers.
// The history is written as the application writes it: each paper stored
// (copied from its bank, or stored as an online paper's question list) and
// handed in through the store, one paper at a time.
//
// What is timed is the user's work in another bank ("41"): a paper of 200
// questions in 5 sections, kept in the same state at every history size,
// so that each figure at 100 and 1,000 papers can be read against its
// figure with no history in the same run:
// - BM_FirstVisit: the question screen opened on the downloaded paper
//   when the user's file does not hold it yet (its rows are removed
//   first, untimed; the screen copies it again), until the page shows the
//   first question; BM_RepeatVisit: the same with the paper stored. Both
//   in this process, after the screen was opened once.
// - BM_Swipe: one move to the next (or previous) question on the open
//   screen, until the page shows it.
// - BM_HandIn: the 200 answers of the paper written as the screen's
//   hand-in writes them (the database reopened, then one write); second
//   argument 1: a revisit (wrong questions practised again); third
//   argument 1: the online table.
// - BM_List: the wrong-question (second argument 1), favourites (2) or
//   results (3) list of the bank, with the count or score of each of its
//   papers, read as those screens read them; third argument 1: online.
// - BM_TypeReport: a paper's per-type report, read as its screen reads it;
//   second argument 1: online.
// - BM_LookUp: one look-up of a question of the paper: favourite (second
//   argument 0), mark (1), stored answer (2), answer (3); third argument
//   1: online.
// - BM_FirstOpenOfAnOlderFile: the user's database opened on a file that
//   was written before its indexes (they are dropped first, untimed).
//
// Run by hand: bench_user_history --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true, and read the medians. Writing
// the histories takes a while before the first figure; the application's
// own allocator settings apply (this program sets none).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "support/bank_tables.h"
#include "support/screen_host.h"
#include "support/temporary_sandbox.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "practice/VC_Question.h"
#include "shell/AppShellHost.h"
#include "store/MangerCache.h"
#include "store/Question.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBank = "41";
constexpr const char* kPaper = "7001";
constexpr const char* kMenu = "Examtest";
constexpr const char* kOnline = "talvenor";
constexpr const char* kOffline = "download";
constexpr int kSections = 5;
constexpr int kQuestionsPerSection = 40;
constexpr int kHistoryBanks = 10;
constexpr int kHistoryQuestionsPerPaper = 100;
constexpr double kDeadlineSeconds = 60;


// ---------------------------------------------------------------------------
// Plain sqlite3, for the files the benchmark writes and the changes it
// makes to the user's file between runs.

class Sqlite final {
 public:
  explicit Sqlite(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~Sqlite() { sqlite3_close(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  bool exec(const std::string& sql) {
    return db_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  int count(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (db_ && sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
  }
  std::vector<std::string> texts(const std::string& sql) {
    std::vector<std::string> found;
    sqlite3_stmt* statement = nullptr;
    if (db_ && sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        found.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
    sqlite3_finalize(statement);
    return found;
  }

 private:
  sqlite3* db_ = nullptr;
};

// ---------------------------------------------------------------------------
// Banks.

struct PaperShape {
  std::string id;
  int sections;
  int questionsPerSection;
};

// A question id unique across the banks and papers of one user.
std::string questionId(const std::string& bank, const std::string& paper, int number) {
  return bank + paper + std::to_string(100000 + number);
}

std::string stemMark(const std::string& id) { return "Q-" + id + "-stem"; }

// Writes a downloaded bank's database with these papers of single-choice
// questions, every column TEXT as the server packs them.
bool writeBank(const std::string& path, const std::string& bank, const std::vector<PaperShape>& papers) {
  fs::create_directories(fs::path(path).parent_path());
  Sqlite db(path);
  std::ostringstream sql;
  sql << "BEGIN;" << bench::kDownloadedBankTables
      << "INSERT INTO tb_L_QueMenu VALUES ('模拟试卷', '', '102', '" << bank << "', 'F102', 'Examtest', '1');"
         "CREATE INDEX bank_nodes ON tb_E_ExamPaperNode (PaperID);"
         "CREATE INDEX bank_node_questions ON tb_E_ExamPaperNodeQuestion (PaperID, PaperNodeID);"
         "CREATE INDEX bank_questions ON tb_E_Question (QuestionID);";
  for (const PaperShape& paper : papers) {
    sql << "INSERT INTO tb_l_DownPaperQuePlan VALUES ('" << paper.id << "', 'F102', '');"
        << "INSERT INTO tb_E_ExamPaper VALUES ('" << paper.id << "', '模拟试卷 " << paper.id << "');";
    int number = 0;
    for (int section = 1; section <= paper.sections; ++section) {
      const std::string node = paper.id + "-" + std::to_string(section);
      sql << "INSERT INTO tb_E_ExamPaperNode VALUES ('" << node << "', '" << paper.id << "', '第" << section
          << "部分 单项选择题', '" << section << "');";
      for (int order = 1; order <= paper.questionsPerSection; ++order) {
        ++number;
        const std::string id = questionId(bank, paper.id, number);
        sql << "INSERT INTO tb_E_ExamPaperNodeQuestion VALUES ('" << paper.id << "', '" << node << "', '" << id
            << "', '" << order << "');"
            << "INSERT INTO tb_E_Question VALUES ('" << id << "', '" << number << "', '0', '1', 'single', '1', '4',"
            << " '库存现金|银行存款|应收账款|交易性金融资产', '', 'C', '<br />应收账款属于企业的“应收款项”。',"
            << " '<p>" << stemMark(id) << " 下列各项中，不属于企业货币资金的是（　）。</p>', '');";
      }
    }
  }
  sql << "COMMIT;";
  return db.exec(sql.str());
}

std::string bankPath(const platform::Sandbox& sandbox, const std::string& bank) {
  return (fs::path(sandbox.caches()) / "downloaded" / bank / "vorq_update.db").string();
}

std::string historyBank(int index) { return std::to_string(51 + index); }
std::string historyPaper(int index) { return std::to_string(8000 + index); }

// ---------------------------------------------------------------------------
// Writing through the store, as the screens do.

std::shared_ptr<TalvenorDB> reopenedDatabase() {
  TalvenorDB::clearDataBase();
  return TalvenorDB::sampleDataBase("");
}

std::shared_ptr<MangerCache> paperCache(const std::string& bank, const std::string& paper) {
  auto cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_examid(bank);
  cache->setStr_examid_offline(bank);
  cache->setStr_examid_online(bank);
  cache->setStr_menuName(kMenu);
  cache->setStr_testPaperID(paper);
  cache->setStr_testPaperName("模拟试卷 " + paper);
  cache->setStr_startTime("1700000000");
  cache->setStr_endTime("1700003600");
  return cache;
}

// A session's answers: most right, some wrong, a few left open; every
// seventh question a favourite.
QuestionListRef answersOf(const std::vector<std::string>& ids, int session) {
  auto answers = std::make_shared<QuestionList>();
  for (std::size_t index = 0; index < ids.size(); ++index) {
    const int kind = static_cast<int>((index + static_cast<std::size_t>(session)) % 10);
    auto record = std::make_shared<Question>();
    record->setStr_qid(ids[index]);
    record->setStr_choooseAnswer(kind < 6 ? "C" : kind < 9 ? "A" : "");
    record->setStr_isright(kind < 6 ? TalvenorDB::kRight : kind < 9 ? TalvenorDB::kWrong : TalvenorDB::kNotAnswered);
    record->setStr_iscollect(index % 7 == 0 ? "1" : "0");
    record->setStr_status(index % 11 == 0 ? "3" : "1");
    record->setStr_fenshu(kind < 6 ? "1" : "0");
    answers->push_back(record);
  }
  return answers;
}

std::vector<std::string> paperIds(const std::string& bank, const std::string& paper, int count) {
  std::vector<std::string> ids;
  for (int number = 1; number <= count; ++number) ids.push_back(questionId(bank, paper, number));
  return ids;
}

// Stores an online paper's question list and hands it in; copies a
// downloaded paper and hands it in. False when the store refused.
bool storeAndHandIn(const std::string& bank, const std::string& paper, int questions, bool online, int session) {
  const std::vector<std::string> ids = paperIds(bank, paper, questions);
  auto cache = paperCache(bank, paper);
  if (online) {
    platform::ArrayRef listed = platform::Array::make();
    for (const std::string& id : ids) listed->addObject(platform::Value(id));
    reopenedDatabase()->insertInfoToDataBaseOnlineWith(
        cache, platform::Dictionary::make({{"单项选择题", platform::Value(listed)}}));
  } else {
    reopenedDatabase()->insertQuestionToDBWith(bank, paper);
  }
  cache->setMArr_answers(answersOf(ids, session));
  auto database = reopenedDatabase();
  const bool written = online ? database->updateTab_question_onlineWithExam(cache)
                              : database->updateTab_offlineWith(cache);
  cache->setMArr_answers(nullptr);
  return written;
}

// ---------------------------------------------------------------------------
// The screens' side.

bool pageShows(const std::shared_ptr<VC_Question>& screen, const std::string& id) {
  auto page = screen->web_questionView;
  return page && !page->isLoading() && screen->currentQuestionId() == id &&
         page->pageBodyHTML().find(stemMark(id)) != std::string::npos;
}

// One user with a history of `papers` handed-in papers in each table, in
// a sandbox of its own.
class History final {
 public:
  explicit History(int papers) : papers_(papers) {
    sandbox_ = bench::temporarySandbox();
    if (!sandbox_) {
      error_ = "no sandbox";
      return;
    }
    enter();
    if (!writeBank(bankPath(*sandbox_, kBank), kBank, {{kPaper, kSections, kQuestionsPerSection}})) {
      error_ = "the bank could not be written";
      return;
    }
    const int perBank = (papers + kHistoryBanks - 1) / kHistoryBanks;
    for (int bank = 0; bank < kHistoryBanks && papers > 0; ++bank) {
      std::vector<PaperShape> shapes;
      for (int paper = 0; paper < perBank; ++paper) shapes.push_back({historyPaper(paper), 1, kHistoryQuestionsPerPaper});
      if (!writeBank(bankPath(*sandbox_, historyBank(bank)), historyBank(bank), shapes)) {
        error_ = "a history bank could not be written";
        return;
      }
    }
    reopenedDatabase();
    writeHistory();
    if (!error_.empty()) return;
    // The user's work in the bank measured: the online paper stored and
    // handed in; the downloaded one opened once (copied) and handed in.
    if (!storeAndHandIn(kBank, kPaper, kSections * kQuestionsPerSection, true, 0)) error_ = "the online paper";
    if (!openScreen() || !closeScreen()) error_ = "the question page did not show the first question";
    if (!handIn(false, false)) error_ = "the downloaded paper's hand-in";
    TalvenorDB::clearDataBase();
  }

  const std::string& error() const { return error_; }
  std::string userPath() const { return sandbox_->documents() + "/TalvenorDB"; }

  // Makes this user's sandbox the application's.
  void enter() {
    platform::Sandbox::setCurrent(sandbox_);
    platform::UserDefaults::resetStandardUserDefaults();
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
    MangerCache::clearMangerCache();
  }

  // Presents the question screen on the downloaded paper and serves the
  // loop until the page shows the first question.
  bool openScreen() {
    paperCache(kBank, kPaper);
    screen_ = std::make_shared<VC_Question>();
    screen_->str_isonline = kOffline;
    screen_->str_questionID = kPaper;
    screen_->str_questionsType = "1";
    screen_->str_MenuName = kMenu;
    screen_->str_menuType = kMenu;
    screen_->str_fromWhere = kMenu;
    screen_->str_issend = "YES";
    root()->presentViewController(screen_, false);
    const bool shown = bench::serveUntil([&] { return pageShows(screen_, questionId(kBank, kPaper, 1)); }, kDeadlineSeconds);
    return shown;
  }

  bool closeScreen() {
    if (auto shown = root()->presentedViewController()) shown->dismissViewControllerAnimated(false);
    const bool closed = bench::serveUntil([&] { return !root()->presentedViewController(); }, kDeadlineSeconds);
    for (int turn = 0; turn < 20; ++turn) platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0.001);
    screen_.reset();
    return closed;
  }

  // One move on the open screen: on to the next question of the first
  // section, back once its end is reached.
  bool swipe() {
    screen_->handleTheQuestionReadFailed();
    const std::vector<std::string> ids = screen_->sectionIds(screen_->curQtype);
    const long at = screen_->curQNO;
    if (at + 1 >= static_cast<long>(ids.size())) forward_ = false;
    if (at == 0) forward_ = true;
    const std::string target = ids[static_cast<std::size_t>(forward_ ? at + 1 : at - 1)];
    if (forward_) {
      screen_->btn_nextQuestionClicked();
    } else {
      screen_->btn_preQuestionClicked();
    }
    return bench::serveUntil([&] { return pageShows(screen_, target); }, kDeadlineSeconds);
  }

  // The paper's 200 answers written as the screen's hand-in writes them.
  bool handIn(bool revisit, bool online) {
    auto cache = paperCache(kBank, kPaper);
    cache->setMArr_answers(answersOf(paperIds(kBank, kPaper, kSections * kQuestionsPerSection), 0));
    return handInPrepared(revisit, online, cache);
  }
  static bool handInPrepared(bool revisit, bool online, const std::shared_ptr<MangerCache>& cache) {
    const auto kind = revisit ? TalvenorDB::AnswerWrite::Revisit : TalvenorDB::AnswerWrite::HandIn;
    auto database = reopenedDatabase();
    return online ? database->updateTab_question_onlineWithExam(cache, kind)
                  : database->updateTab_offlineWith(cache, kind);
  }

 private:
  static std::shared_ptr<platform::ViewController> root() {
    return platform::Application::sharedApplication()->keyWindow()->rootViewController();
  }

  // Each table holds no index while the history is written by code whose
  // tables have none, which would make writing 1,000 papers take hours: a
  // helper index of the benchmark's own is made for the writing and
  // dropped after it.
  void writeHistory() {
    const bool helped = helpWriting(true);
    for (int index = 0; index < papers_ && error_.empty(); ++index) {
      const std::string bank = historyBank(index % kHistoryBanks);
      const std::string paper = historyPaper(index / kHistoryBanks);
      for (const bool online : {false, true}) {
        if (!storeAndHandIn(bank, paper, kHistoryQuestionsPerPaper, online, index)) error_ = "the history";
      }
    }
    if (helped) helpWriting(false);
    Sqlite file(userPath());
    for (const char* table : {"tab_question_offline", "tab_question_online"}) {
      if (file.count(std::string("SELECT count(*) FROM ") + table + " WHERE exam_id<>'" + kBank + "'") !=
          papers_ * kHistoryQuestionsPerPaper) {
        error_ = "the history has not as many rows as it should";
      }
    }
  }

  bool helpWriting(bool start) {
    TalvenorDB::clearDataBase();
    Sqlite file(userPath());
    if (!start) {
      return file.exec("DROP INDEX IF EXISTS bench_writing_offline; DROP INDEX IF EXISTS bench_writing_online;");
    }
    if (file.count("SELECT count(*) FROM sqlite_master WHERE type='index'") > 0) return false;
    return file.exec(
        "CREATE INDEX bench_writing_offline ON tab_question_offline (question_id, exam_id, testpaper_id);"
        "CREATE INDEX bench_writing_online ON tab_question_online (question_id, exam_id, testpaper_id);");
  }

  int papers_;
  std::shared_ptr<platform::Sandbox> sandbox_;
  std::shared_ptr<VC_Question> screen_;
  bool forward_ = true;
  std::string error_;
};

// The application once per process, and a history per size, written when
// first asked for.
class Host final {
 public:
  static Host& shared() {
    static Host* host = new Host();
    return *host;
  }

  History& history(int papers) {
    std::unique_ptr<History>& slot = histories_[papers];
    if (!slot) slot = std::make_unique<History>(papers);
    slot->enter();
    return *slot;
  }

 private:
  Host() {
    platform::RunLoop::setUpMainThread();
    platform::Bundle::setMainBundlePath(TALVENOR_RESOURCES_DIR);
    root_ = std::make_shared<platform::ViewController>();
    delegate_ = std::make_shared<bench::ScreenHost>(kBank);
    delegate_->root = root_;
    platform::Application::sharedApplication()->setDelegate(delegate_);
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }

  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<bench::ScreenHost> delegate_;
  std::shared_ptr<platform::Window> window_;
  std::map<int, std::unique_ptr<History>> histories_;
};

History* historyFor(benchmark::State& state) {
  History& history = Host::shared().history(static_cast<int>(state.range(0)));
  if (!history.error().empty()) {
    state.SkipWithError(history.error().c_str());
    return nullptr;
  }
  return &history;
}

// ---------------------------------------------------------------------------
// The benchmarks.

void BM_FirstVisit(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  for (auto _ : state) {
    state.PauseTiming();
    // The paper leaves the user's file, so the screen copies it again.
    TalvenorDB::clearDataBase();
    Sqlite(history->userPath()).exec(std::string("DELETE FROM tab_question_offline WHERE exam_id='") + kBank + "'");
    state.ResumeTiming();
    const bool shown = history->openScreen();
    state.PauseTiming();
    history->closeScreen();
    state.ResumeTiming();
    if (!shown) return state.SkipWithError("the page did not show the first question");
  }
  if (!history->handIn(false, false)) state.SkipWithError("the hand-in after the visits");
}

void BM_RepeatVisit(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  for (auto _ : state) {
    const bool shown = history->openScreen();
    state.PauseTiming();
    history->closeScreen();
    state.ResumeTiming();
    if (!shown) return state.SkipWithError("the page did not show the first question");
  }
}

void BM_Swipe(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  if (!history->openScreen()) return state.SkipWithError("the page did not show the first question");
  for (auto _ : state) {
    if (!history->swipe()) return state.SkipWithError("a move did not show its question");
  }
  history->closeScreen();
}

void BM_HandIn(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  const bool revisit = state.range(1) != 0, online = state.range(2) != 0;
  auto cache = paperCache(kBank, kPaper);
  cache->setMArr_answers(answersOf(paperIds(kBank, kPaper, kSections * kQuestionsPerSection), 0));
  for (auto _ : state) {
    if (!History::handInPrepared(revisit, online, cache)) return state.SkipWithError("the store refused the answers");
  }
}

// The list screen's reads: the papers with wrong questions, favourites or
// answers in the bank, then each paper's count (or score).
std::size_t readList(int kind, bool online) {
  auto database = reopenedDatabase();
  static const char* const kModules[] = {"错题重做", "我的收藏", "成绩统计"};
  platform::ArrayRef rows =
      online ? database->getWrongListWith(kBank, kind) : database->getTestPapersWithExamid(kBank, kModules[kind - 1]);
  std::size_t counted = 0;
  for (const platform::Value& row : *rows) {
    const std::string paper = row.asDictionary()->objectForKey("testpaper_id").stringValue();
    auto again = TalvenorDB::sampleDataBase("");
    const float count = online ? again->getCountWithTestpaperid(paper, kBank, kind)
                               : again->getWrongOrCollectCountWithExamid(kBank, paper, kind);
    counted += count > 0 ? 1 : 0;
  }
  return counted;
}

void BM_List(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  const int kind = static_cast<int>(state.range(1));
  const bool online = state.range(2) != 0;
  for (auto _ : state) {
    if (readList(kind, online) != 1) return state.SkipWithError("the list does not show the paper");
  }
}

void BM_TypeReport(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  const bool online = state.range(1) != 0;
  const char* mode = online ? kOnline : kOffline;
  for (auto _ : state) {
    auto database = reopenedDatabase();
    platform::ArrayRef rows =
        online ? database->getTestInfomationWith(kBank, kPaper) : database->getTestReportWithExamid(kBank, kPaper);
    long right = 0;
    for (const platform::Value& row : *rows) {
      const std::string type = row.asDictionary()->objectForKey("question_type").stringValue();
      auto again = TalvenorDB::sampleDataBase("");
      if (!online) benchmark::DoNotOptimize(again->answerableTallyOfType(kBank, kPaper, type));
      right += again->getisRightQuestionCount(kBank, kPaper, type, mode);
    }
    if (right == 0) return state.SkipWithError("the report shows no right answer");
  }
}

void BM_LookUp(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  const int which = static_cast<int>(state.range(1));
  const bool online = state.range(2) != 0;
  const char* mode = online ? kOnline : kOffline;
  const std::string id = questionId(kBank, kPaper, 1);
  auto database = reopenedDatabase();
  for (auto _ : state) {
    bool found = false;
    switch (which) {
      case 0: found = database->getTheQuestionCollected(id, kPaper, kBank, mode); break;
      case 1: found = database->getTheQuestion_offlineMark(id, mode, kBank, kPaper).has_value(); break;
      case 2: found = database->getStoredAnswerWith(id, mode, kBank, kPaper) != nullptr; break;
      default: found = database->getAnswerWithQuestionid(id, mode, kBank, kPaper).has_value(); break;
    }
    if (!found) return state.SkipWithError("the look-up found nothing");
  }
}

void BM_FirstOpenOfAnOlderFile(benchmark::State& state) {
  History* history = historyFor(state);
  if (!history) return;
  for (auto _ : state) {
    state.PauseTiming();
    TalvenorDB::clearDataBase();
    {
      Sqlite file(history->userPath());
      for (const std::string& index :
           file.texts("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL")) {
        file.exec("DROP INDEX \"" + index + "\"");
      }
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(TalvenorDB::sampleDataBase(""));
  }
  TalvenorDB::clearDataBase();
}

void historySizes(benchmark::internal::Benchmark* benchmark) {
  for (const int papers : {0, 100, 1000}) benchmark->Arg(papers);
}

// The history sizes with each second argument and, when given, each third.
void historySizesWith(benchmark::internal::Benchmark* benchmark, std::vector<int> seconds, std::vector<int> thirds) {
  for (const int papers : {0, 100, 1000}) {
    for (const int second : seconds) {
      if (thirds.empty()) benchmark->Args({papers, second});
      for (const int third : thirds) benchmark->Args({papers, second, third});
    }
  }
}

BENCHMARK(BM_FirstVisit)->Apply(historySizes)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatVisit)->Apply(historySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swipe)->Apply(historySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandIn)
    ->Apply([](benchmark::internal::Benchmark* b) { historySizesWith(b, {0, 1}, {0, 1}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)
    ->Apply([](benchmark::internal::Benchmark* b) { historySizesWith(b, {1, 2, 3}, {0, 1}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeReport)
    ->Apply([](benchmark::internal::Benchmark* b) { historySizesWith(b, {0, 1}, {}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUp)
    ->Apply([](benchmark::internal::Benchmark* b) { historySizesWith(b, {0, 1, 2, 3}, {0, 1}); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstOpenOfAnOlderFile)->Apply(historySizes)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvenor
