// The runner's command interpreter: the built-in tour of a first start
// against the stand-in, and commands that fail or end the session.
#include "app/RunnerSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/AppDelegate.h"
#include "app/TBar_Templet.h"
#include "shell/Unity.h"
#include "peerapps/tribu_application.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/media/movie_player.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/TribuAppKeys.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "standin/standin_commands.h"
#include "standin/standin_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

// The tour up to its social-platform sign-ins, which need the peer
// stand-in and the simulated peer applications that only the program
// starts; the program's own test plays them.
std::vector<std::string> tourBeforeSocialSignIns() {
  // Collects the built-in tour's lines in order and stops at the first line that starts with the
  // social-platform sign-ins heading, so that heading and every line after it are left out. If no
  // line has that prefix, the whole tour is returned.
  std::vector<std::string> lines;
  for (const auto& line : RunnerSession::builtInTour()) {
    // rfind from position 0 can only match at the start, so this tests whether the line begins
    // with the heading without searching the rest of it.
    if (line.rfind("# Social-platform sign-ins", 0) == 0) break;
    lines.push_back(line);
  }
  return lines;
}

class RunnerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared singletons are reset first so that a key window or a stored first-start flag from
    // an earlier test cannot carry over.
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    std::string error;
    // The server must start before the variable is set, because the variable takes the server's
    // origin. If start fails, ASSERT_TRUE ends SetUp with the error text and the test body does
    // not run.
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    // The last argument 1 overwrites any value already in the environment.
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
  }
  void TearDown() override {
    // TearDown undoes SetUp's global changes; the server itself goes away with the fixture's
    // unique_ptr.
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  // The tour turns the stand-in's knobs (a newer bank published), as the
  // program lets it.
  void addStandinCommands(RunnerSession& session) {
    session.addCommand("standin", standin::kStandinCommandUsage,
                       [this](const std::string& argument, std::ostream& out, std::string* why) {
                         return standin::runStandinCommand(server_.get(), argument, out, why);
                       });
    session.setHeldAnswerCount([this] { return server_->knobs().stalledCount(); });
  }

  // The session settles each step by letting the main loop move virtual
  // time until nothing is pending, so the tests never wait on real time.
  VirtualClock clock_;
  // temporary() gives a directory for files a test writes, such as the kit's page.
  ScopedSandbox sandbox_;
  std::unique_ptr<standin::StandinServer> server_;
  // Everything the session prints lands here. Tests either search the whole transcript, remember
  // its size before a step, or clear it with str("") so that only one step's output is examined.
  std::ostringstream out_;
};

TEST_F(RunnerSessionTest, TheTourGoesFromTheIntroductionToTheTabs) {
  RunnerSession session(out_);
  addStandinCommands(session);
  // launch already prints the first screen, so the introduction's page control can be checked
  // before any tour line runs.
  session.launch();
  EXPECT_NE(out_.str().find("PageControl"), std::string::npos);  // the introduction pages
  // play returns false if a tour step fails; the whole transcript is then printed to help find
  // that step.
  EXPECT_TRUE(session.play(tourBeforeSocialSignIns())) << out_.str();
  const std::string transcript = out_.str();
  // Failure lines start with "! ", so finding none means no step of the tour failed.
  EXPECT_EQ(transcript.find("! "), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("CustomTabBarView"), std::string::npos);
  EXPECT_NE(transcript.find("tag=22332 text=\"我的账户\""), std::string::npos);  // the tab switch
  // The tour must leave the tab-bar root on screen, with its account page already built.
  auto root = session.delegate()->getTbarController();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->myPageViewController());
  // The first start's choice: one search result followed, one
  // sub-category followed and removed again; then one more followed from
  // the all-categories page's [修改].
  auto followed = Unity::getAttentionClassesInfo();
  ASSERT_TRUE(followed);
  ASSERT_EQ(followed->count(), 2u);
  EXPECT_EQ(followed->objectAtIndex(0).asDictionary()->stringForKey("id"), "4");
  EXPECT_EQ(followed->objectAtIndex(0).asDictionary()->stringForKey("title"), "计算机类");
  EXPECT_EQ(followed->objectAtIndex(1).asDictionary()->stringForKey("id"), "302");
  EXPECT_NE(transcript.find("text=\"注册会计师（0）\""), std::string::npos);  // the sub-category
  // The stored "isFirstLoading" value "NOT" marks the first start as finished; the relaunch test
  // checks the same value.
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("isFirstLoading"), "NOT");
}

TEST_F(RunnerSessionTest, SdkPimPageOpensAPageInTheKitsWindowAndCloseEndsIt) {
  // The page is written into the sandbox so the kit can load it by file URL without any server.
  const std::string page = sandbox_.temporary() + "/page.html";
  std::ofstream(page) << "<body><p>kit page</p></body>";
  RunnerSession session(out_);
  session.launch();
  // The key window before the kit opens is kept, so the test can check that the kit's window takes
  // over and later hands the key window back.
  const auto applicationKey = platform::Application::sharedApplication()->keyWindow();
  // Clearing the transcript limits the checks below to what the kit command prints.
  out_.str("");
  // After "page" come the URL and then the title; the title, the close button and the page body
  // must all appear in the printed screen.
  ASSERT_TRUE(session.execute("sdk pim page file://" + page + " 分享给好友"));
  const std::string opened = out_.str();
  EXPECT_EQ(opened.find("! "), std::string::npos) << opened;
  EXPECT_NE(opened.find("分享给好友"), std::string::npos) << opened;
  EXPECT_NE(opened.find("关闭"), std::string::npos) << opened;
  EXPECT_NE(opened.find("kit page"), std::string::npos) << opened;
  EXPECT_NE(platform::Application::sharedApplication()->keyWindow(), applicationKey);
  // Tapping the close button by its text ends the kit's window. The application's window must be
  // key again and back at x = 0.
  ASSERT_TRUE(session.execute("tap 关闭"));
  EXPECT_EQ(platform::Application::sharedApplication()->keyWindow(), applicationKey) << out_.str();
  EXPECT_EQ(applicationKey->frame().minX(), 0);
  out_.str("");
  // With the kit's window gone, asking for it is a failed step. It prints "! could not", yet
  // execute still returns true and anyFailed becomes true.
  ASSERT_TRUE(session.execute("sdk pim window"));
  EXPECT_NE(out_.str().find("! could not"), std::string::npos);
  EXPECT_TRUE(session.anyFailed());
}

TEST_F(RunnerSessionTest, SdkTribuLoginWaitsForTheTribuApplicationAndPrintsItsOutcome) {
  RunnerSession session(out_);
  session.launch();
  // Multitasking support is switched on and the peer application is installed before any login,
  // because the login waits for that application.
  platform::Device::currentDevice().setMultitaskingSupported(true);
  peerapps::TribuApplication tribu;
  ASSERT_TRUE(tribu.install());
  out_.str("");
  // Asking for the user before logging in must fail with exactly this one-line reason, including
  // the trailing newline.
  session.execute("sdk tribu user");
  EXPECT_TRUE(session.anyFailed());
  EXPECT_NE(out_.str().find("! could not: sdk tribu user: not logged in to Tribu (sdk tribu login first)\n"),
            std::string::npos)
      << out_.str();
  // login returns after printing that it waits; the outcome is printed only once the peer
  // application answers.
  ASSERT_TRUE(session.execute("sdk tribu login"));
  EXPECT_NE(out_.str().find("tribu: waiting for the Tribu application"), std::string::npos) << out_.str();
  // runUntil drives the main loop until the peer application has the authorisation request
  // pending, and returns false if it never arrives.
  ASSERT_TRUE(runUntil([&] { return tribu.hasPendingAuthorization(); }));
  std::string error;
  // Granting the request is what makes the session print the logged-in line with the uid.
  ASSERT_TRUE(tribu.answer(true, &error)) << error;
  EXPECT_NE(out_.str().find("tribu: logged in, uid 700001"), std::string::npos) << out_.str();
  // The application key must never appear in the transcript.
  EXPECT_EQ(out_.str().find(TribuAppKeys::current().apiKey), std::string::npos);
  // The access token, the login service and the installed peer application are global, so they are
  // cleared here for later tests to start logged out.
  TribClient::setAccessToken(std::nullopt);
  TribLoginService::sharedTribLoginService().reset();
  tribu.remove();
}

TEST_F(RunnerSessionTest, CommandsReportFailuresAndQuitEnds) {
  RunnerSession session(out_);
  session.launch();
  // Each case gives a line, whether execute returns true (the session goes on), and whether that
  // line adds exactly one failure line.
  struct Case {
    const char* line;
    bool goesOn;
    bool fails;
  };
  // Comment lines and empty lines neither fail nor stop the session; only "quit" makes execute
  // return false, and it does not count as a failure.
  const Case cases[] = {
      {"# a comment", true, false},
      {"", true, false},
      {"screen", true, false},
      {"tap nothing shows this", true, true},
      {"fly away", true, true},
      {"open-url pim1://x", true, false},
      {"notify {\"aps\":{\"PushType\":2}}", true, false},
      {"notify not json", true, true},
      {"end-movie", true, true},  // no movie plays
      {"wait-for", true, true},   // nothing to wait for
      {"wait-for PageControl", true, false},  // the introduction shows it
      {"download-bank 4x1", true, true},  // not a bank id
      {"download-bank 999", true, true},  // no such bank on the package host
      {"open nothing", true, true},
      {"open paper 41 6001 sideways", true, true},
      {"open paper 41", true, true},
      {"open list everything 41 download", true, true},
      {"open list wrong 41 sideways", true, true},
      {"open list results", true, true},
      {"open tiles 41 sideways", true, true},
      {"open tiles 99 download", true, true},  // not among the user's banks
      {"open bank 99 download", true, true},
      {"quit", false, false},
  };
  // Counts every "! could not" in the whole transcript, searching again from one past each match.
  // Comparing the count before and after a step gives that step's new failures.
  auto failures = [this] {
    std::size_t count = 0;
    for (std::size_t at = out_.str().find("! could not"); at != std::string::npos;
         at = out_.str().find("! could not", at + 1)) {
      ++count;
    }
    return count;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::size_t before = failures();
    EXPECT_EQ(session.execute(c.line), c.goesOn);
    // A failing step must add exactly one failure line, never two, and a succeeding one none.
    EXPECT_EQ(failures() - before, c.fails ? 1u : 0u);
  }
  // anyFailed stays true once any step has failed, even after later steps succeed.
  EXPECT_TRUE(session.anyFailed());
  // Each executed line is echoed as "> " followed by the line.
  EXPECT_NE(out_.str().find("> screen"), std::string::npos);
}

// The lines of the text that start with "!".
std::vector<std::string> failureLines(const std::string& text) {
  // Splits the text at newlines and keeps the lines starting with "!"; an empty text gives an
  // empty vector.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("!", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST_F(RunnerSessionTest, AFailedStepSaysWhyInOneLineAndCounts) {
  RunnerSession session(out_);
  addStandinCommands(session);
  session.launch();
  struct Case {
    const char* line;
    // An empty expected text selects the success branch below.
    const char* printed;  // the step's one "!" line, or "" for a step that succeeds
  };
  const Case cases[] = {
      // Numbers are read strictly.
      {"tap-tag notanumber",
       "! could not: tap-tag notanumber: \"notanumber\" is not a whole number (usage: tap-tag N)"},
      {"tap-tag 12abc", "! could not: tap-tag 12abc: \"12abc\" is not a whole number (usage: tap-tag N)"},
      {"tap-tag", "! could not: tap-tag: no tag given (usage: tap-tag N)"},
      {"tap-tag 99999999999",
       "! could not: tap-tag 99999999999: the tag must be at most 2147483647 (usage: tap-tag N)"},
      {"advance abc", "! could not: advance abc: \"abc\" is not a number (usage: advance SECONDS)"},
      {"advance 1e999", "! could not: advance 1e999: \"1e999\" is out of range (usage: advance SECONDS)"},
      {"wait nan", "! could not: wait nan: \"nan\" is not a finite number (usage: wait SECONDS)"},
      {"wait -1", "! could not: wait -1: the seconds must not be negative (usage: wait SECONDS)"},
      {"type abc TEXT", "! could not: type abc TEXT: \"abc\" is not a whole number (usage: type N TEXT)"},
      {"photo add abc", "! could not: photo add abc: \"abc\" is not a number (usage: photo add [SECONDS_AGO])"},
      {"picker pick abc", "! could not: picker pick abc: \"abc\" is not a whole number (usage: picker pick N|cancel)"},
      {"picker pick 0",
       "! could not: picker pick 0: the photo number must be at least 1 (usage: picker pick N|cancel)"},
      {"drag a b", "! could not: drag a b: \"a\" is not a number (usage: drag DX DY [VX VY])"},
      {"drag 0 -300 -600",
       "! could not: drag 0 -300 -600: the release speed needs both VX and VY (usage: drag DX DY [VX VY])"},
      {"drag 0 -300 x 0", "! could not: drag 0 -300 x 0: \"x\" is not a number (usage: drag DX DY [VX VY])"},
      {"clock 25:99", "! could not: clock 25:99: the hour must be at most 23 (usage: clock HH:MM[:SS])"},
      {"clock 12:3x", "! could not: clock 12:3x: \"3x\" is not a whole number (usage: clock HH:MM[:SS])"},
      {"clock noon", "! could not: clock noon: \"noon\" is not a time (usage: clock HH:MM[:SS])"},
      {"download-bank 4x1", "! could not: download-bank 4x1: \"4x1\" is not a whole number (usage: download-bank ID)"},
      {"open paper 41 x download",
       "! could not: open paper 41 x download: \"x\" is not a whole number (usage: open paper BANK PAPER "
       "online|download [MODULE])"},
      {"open bank abc download",
       "! could not: open bank abc download: \"abc\" is not a whole number (usage: open bank BANK online|download)"},
      {"open tiles 41 sideways",
       "! could not: open tiles 41 sideways: \"sideways\" is neither online nor download (usage: open tiles BANK "
       "online|download)"},
      {"open list wrong 4.1 online",
       "! could not: open list wrong 4.1 online: \"4.1\" is not a whole number (usage: open list "
       "wrong|favourites|results BANK online|download)"},
      {"standin publish abc",
       "! could not: standin publish abc: \"abc\" is not a whole number (usage: standin publish BANK | standin stall "
       "PATH | standin release)"},
      {"sdk tribu-pay submit ten",
       "! could not: sdk tribu-pay submit ten: \"ten\" is not a whole number (usage: sdk tribu-pay submit AMOUNT | "
       "orders)"},
      // Other wrong arguments name what is wrong, with the usage.
      {"swipe sideways",
       "! could not: swipe sideways: \"sideways\" is not a direction (usage: swipe left|right|up|down)"},
      {"notify {bad json", "! could not: notify {bad json: the payload is not JSON (usage: notify JSON)"},
      {"notify [1, 2]", "! could not: notify [1, 2]: the payload is not a JSON object (usage: notify JSON)"},
      {"open-url ::::", "! could not: open-url ::::: \"::::\" is not a URL (usage: open-url URL [SOURCE])"},
      {"wait-for", "! could not: wait-for: no text given (usage: wait-for TEXT)"},
      {"open nothing",
       "! could not: open nothing: no screen is named \"nothing\" (usage: open "
       "paper|bank|tiles|list|search|older-home|login|register|three-login|about|help|terms ...)"},
      {"sdk nothing",
       "! could not: sdk nothing: no SDK is named \"nothing\" (usage: sdk "
       "pim|tribu|chirp|tribu-rest|tribu-pay|iravezi-chirp ...)"},
      {"frobnicate", "! could not: frobnicate: unknown command (help lists the commands)"},
      // What the screen or the application does not offer.
      {"tap 不存在", "! could not: tap 不存在: nothing on screen reads \"不存在\""},
      {"type 999 hello", "! could not: type 999 hello: no text input has tag 999"},
      {"alert NOALERT", "! could not: alert NOALERT: no alert is showing"},
      {"end-movie", "! could not: end-movie: no movie is playing"},
      {"picker cancel", "! could not: picker cancel: no image picker is showing"},
      {"open bank 99 download", "! could not: open bank 99 download: bank 99 is not among the user's banks"},
      {"standin publish 42", "! could not: standin publish 42: bank 42 has no next version"},
      {"sdk tribu user", "! could not: sdk tribu user: not logged in to Tribu (sdk tribu login first)"},
      // Good numbers go through.
      {"wait 0.5", ""},
      {"advance 2e1", ""},
      {"clock 12:30:15", ""},
      {"photo add 5", ""},
      {"drag 0 10", ""},
      {"drag -200 0 -600 0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The transcript's size marks where this step's output begins, so only its lines are examined.
    const std::size_t from = out_.str().size();
    const std::size_t failedBefore = session.failedSteps();
    // A failed step still returns true, since only quit ends the session.
    EXPECT_TRUE(session.execute(c.line));
    const std::vector<std::string> printed = failureLines(out_.str().substr(from));
    // *c.printed is the first character, so an empty expected string takes the else branch.
    if (*c.printed) {
      // The step must print exactly that one line: reason and usage together on a single "!" line.
      EXPECT_EQ(printed, std::vector<std::string>{c.printed});
      EXPECT_EQ(session.failedSteps(), failedBefore + 1);
    } else {
      // The streamed message is evaluated only when the expectation fails, that is when printed is
      // not empty, so front() has an element.
      EXPECT_TRUE(printed.empty()) << printed.front();
      // failedSteps counts failed steps, so a successful step must leave it unchanged.
      EXPECT_EQ(session.failedSteps(), failedBefore);
    }
  }
}

TEST_F(RunnerSessionTest, RelaunchStartsAgainWithWhatWasStoredAndAddedCommandsRun) {
  RunnerSession session(out_);
  session.launch();
  std::vector<std::string> firstStart;
  // The tour's part before the home tab's recommended-list heading is the first start; playing it
  // stores the first-start choice that the relaunch must find.
  for (const auto& line : RunnerSession::builtInTour()) {
    if (line.rfind("# The home tab's recommended list", 0) == 0) break;
    firstStart.push_back(line);
  }
  ASSERT_TRUE(session.play(firstStart)) << out_.str();
  // The first delegate is kept to show that relaunch creates a new one.
  auto firstDelegate = session.delegate();
  EXPECT_TRUE(session.execute("relaunch"));
  // A new process: a new delegate, and no introduction or chooser again,
  // since the first start was stored.
  EXPECT_NE(session.delegate(), firstDelegate);
  // Only output from the last "> relaunch" echo onward is examined, so screens printed during the
  // first start do not count.
  const std::string screen = out_.str().substr(out_.str().rfind("> relaunch"));
  // The introduction's page control (the list header's dots are a DotPageControl).
  EXPECT_EQ(screen.find(" PageControl frame="), std::string::npos) << screen;
  EXPECT_NE(screen.find("title=\"推荐\""), std::string::npos) << screen;
  // The chooser's confirm button must not show on the second start.
  EXPECT_EQ(screen.find("选择完毕，立即进入"), std::string::npos) << screen;
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("isFirstLoading"), "NOT");

  std::vector<std::string> heard;
  // The handler records each argument, prints a line, sets why on every call, and returns true
  // only for "publish 41". So "publish 42" fails and prints the why text, while for "publish 41"
  // the same why text is never printed.
  session.addCommand("standin", "standin publish BANK",
                     [&](const std::string& argument, std::ostream& out, std::string* why) {
                       heard.push_back(argument);
                       out << "  heard\n";
                       *why = "no next version";
                       return argument == "publish 41";
                     });
  // Both calls return true, since only quit ends the session; the failure of "publish 42" shows
  // only in the transcript.
  EXPECT_TRUE(session.execute("standin publish 41"));
  EXPECT_TRUE(session.execute("standin publish 42"));
  EXPECT_EQ(heard, (std::vector<std::string>{"publish 41", "publish 42"}));
  EXPECT_NE(out_.str().find("! could not: standin publish 42: no next version\n"), std::string::npos);
  EXPECT_EQ(out_.str().find("! could not: standin publish 41"), std::string::npos);
  // help lists an added command's usage text on its own line, indented by two spaces.
  EXPECT_NE(session.help().find("\n  standin publish BANK\n"), std::string::npos) << session.help();
}

TEST_F(RunnerSessionTest, ClockMovesTimeOnToTheLocalTimeItNames) {
  RunnerSession session(out_);
  session.launch();
  // The current calendar turns the clock's seconds since 1970 into local hour, minute and second.
  const auto calendar = platform::Calendar::currentCalendar();
  struct Case {
    const char* time;
    bool fails;
    int hour, minute, second;
  };
  // A named time earlier than now is reached on the next day, so the clock only moves forward. For
  // example, at 10:00 "08:05:00" moves it about 22 h 5 min on.
  const Case cases[] = {
      {"12:30", false, 12, 30, 0},
      {"12:30:15", false, 12, 30, 15},
      {"08:05:00", false, 8, 5, 0},  // earlier in the day: the next morning
      {"23:59:59", false, 23, 59, 59},
      {"24:00", true, 0, 0, 0},
      {"12:60", true, 0, 0, 0},
      {"12:30:15 later", true, 0, 0, 0},
      {"noon", true, 0, 0, 0},
      {"", true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const double before = platform::Clock::now();
    out_.str("");
    // The result of execute is ignored; whether the step failed is read from the transcript, which
    // was cleared just before.
    session.execute(std::string("clock ") + c.time);
    EXPECT_EQ(out_.str().find("! could not") != std::string::npos, c.fails) << out_.str();
    // A failing case leaves the clock unchecked.
    if (c.fails) continue;
    // The step then settles for less than a second of the new time.
    const double set = platform::Clock::now();
    EXPECT_GT(set, before);
    // The bound of 86401 s allows at most one day plus the settling second.
    EXPECT_LT(set - before, 24 * 3600 + 1);
    const auto named = calendar.components(platform::Date::dateWithTimeIntervalSince1970(set));
    EXPECT_EQ(named.hour, c.hour);
    EXPECT_EQ(named.minute, c.minute);
    EXPECT_EQ(named.second, c.second);
  }
}

TEST_F(RunnerSessionTest, ADownloadedBankOpensAPaperOfflineAndOnline) {
  RunnerSession session(out_);
  addStandinCommands(session);
  session.launch();
  // The tour runs first so that the user has banks and the program is past its first start.
  ASSERT_TRUE(session.play(tourBeforeSocialSignIns())) << out_.str();

  // The bank is reported with its part count once it is downloaded.
  EXPECT_TRUE(session.execute("download-bank 41"));
  EXPECT_NE(out_.str().find("downloaded: bank 41, 7 parts"), std::string::npos) << out_.str();
  // Among the user's banks, downloaded.
  auto banks = TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->ReadTheQuestion_offlineAllExamid();
  ASSERT_TRUE(banks);
  ASSERT_EQ(banks->count(), 1u);
  EXPECT_EQ(banks->objectAtIndex(0).asDictionary()->stringForKey("exam_id"), "41");
  EXPECT_EQ(banks->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");

  // Offline: the paper's first section and its first question, from the bank.
  // (The tour's own online road asked for other sheets and questions.)
  const std::size_t sheetsBefore = server_->requests().to("/index.php/Admin/Question/answerSheet").size();
  const std::size_t questionsBefore = server_->requests().to("/index.php/Admin/Question/questions").size();
  std::size_t from = out_.str().size();
  EXPECT_TRUE(session.execute("open paper 41 6001 download"));
  std::string step = out_.str().substr(from);
  EXPECT_NE(step.find("下列各项中，不属于企业货币资金的是"), std::string::npos) << step;
  EXPECT_NE(step.find("text=\"一、单项选择题\""), std::string::npos) << step;
  // The offline paper must be built from the stored bank without asking the server for its sheet.
  EXPECT_EQ(server_->requests().to("/index.php/Admin/Question/answerSheet").size(), sheetsBefore);

  // Online, over it: the sheet and the first question come from the
  // administration service.
  from = out_.str().size();
  EXPECT_TRUE(session.execute("open paper 41 6001 online"));
  step = out_.str().substr(from);
  // The replies arrive while the loop serves the screen's requests.
  EXPECT_TRUE(runUntil([&] {
    return server_->requests().to("/index.php/Admin/Question/questions").size() > questionsBefore;
  })) << step;
  const auto sheets = server_->requests().to("/index.php/Admin/Question/answerSheet");
  ASSERT_EQ(sheets.size(), sheetsBefore + 1);
  // The requests carry the paper id 6001 for the sheet and 10001 for the first question.
  EXPECT_EQ(sheets.back().field("id"), "6001");
  const auto questions = server_->requests().to("/index.php/Admin/Question/questions");
  ASSERT_EQ(questions.size(), questionsBefore + 1) << step;
  EXPECT_EQ(questions.back().field("id"), "10001");
  EXPECT_FALSE(session.anyFailed()) << out_.str();
}

TEST_F(RunnerSessionTest, OpenOlderHomeShowsTheCategoryGridInItsTabsAndBackClosesIt) {
  RunnerSession session(out_);
  session.launch();
  std::size_t from = out_.str().size();
  EXPECT_TRUE(session.execute("open older-home"));
  std::string step = out_.str().substr(from);
  // The stand-in's three top-level categories on the grid's one page.
  EXPECT_NE(step.find("Button frame={{24, 30}, {84, 40}} tag=2 title=\"会计类\""), std::string::npos) << step;
  EXPECT_NE(step.find("Button frame={{212, 30}, {84, 40}} tag=4 title=\"计算机类\""), std::string::npos) << step;
  EXPECT_NE(step.find("text=\"题库分类\""), std::string::npos) << step;
  EXPECT_NE(step.find("page=\"1/1\""), std::string::npos) << step;
  // Opening the page fetches the top-level categories exactly once.
  EXPECT_EQ(server_->requests().to("/index.php/Admin/Index/typeOne").size(), 1u);
  EXPECT_FALSE(session.anyFailed());
  // Opening the page again while it shows is refused as a failed step, so anyFailed turns true.
  session.execute("open older-home");  // it shows already: refused
  EXPECT_TRUE(session.anyFailed());

  // A category opens its second level on the page's stack; back comes down
  // the stack, then closes the page.
  EXPECT_TRUE(session.execute("tap 会计类"));
  EXPECT_EQ(server_->requests().to("/index.php/Admin/Type/getType").size(), 1u);
  from = out_.str().size();
  // The first back pops the second level but leaves the grid, whose category button still shows;
  // the second back closes the page, so neither the button nor the grid's heading remains.
  EXPECT_TRUE(session.execute("back"));
  step = out_.str().substr(from);
  EXPECT_NE(step.find("title=\"会计类\""), std::string::npos) << step;
  from = out_.str().size();
  EXPECT_TRUE(session.execute("back"));
  step = out_.str().substr(from);
  EXPECT_EQ(step.find("title=\"会计类\""), std::string::npos) << step;
  EXPECT_EQ(step.find("题库分类"), std::string::npos) << step;
}

TEST_F(RunnerSessionTest, EndMovieEndsThePlayingVideo) {
  RunnerSession session(out_);
  session.launch();
  // The player is created by the test itself; end-movie must still find it as the movie that is
  // playing.
  auto player = std::make_shared<platform::MoviePlayerController>(platform::URL::URLWithString("http://v.test/a.mp4"));
  bool finished = false;
  // The observer is added before play, so the finish notification cannot be posted before it
  // listens.
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::MPMoviePlayerPlaybackDidFinishNotification, nullptr,
      [&finished](const platform::Notification&) { finished = true; });
  player->play();
  EXPECT_TRUE(session.execute("end-movie"));
  EXPECT_FALSE(session.anyFailed()) << out_.str();
  // end-movie both posts the finish notification and leaves the player stopped.
  EXPECT_TRUE(finished);
  EXPECT_EQ(player->playbackState(), platform::MoviePlaybackState::Stopped);
}

}  // namespace
}  // namespace talvenor::testing
