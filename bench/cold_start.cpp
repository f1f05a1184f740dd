// Cold start of the application against the stand-in on loopback: a second
// start (the user record and the introduction's mark already stored), timed
// from launching its process until the replies of its start sequence have
// all been answered, against a baseline program that does the same input
// and output and builds nothing: it reads every file of the sandbox and of
// the bundle's resources (a little more than the application reads) and
// makes the requests of the application's start sequence with libcurl
// alone, one after the other on one connection, timed from launching its
// process to the last answer. Both clocks stop at the same point.
//
// The baseline's requests are a fixed list (kStartSequence): what a second
// start asks for, read from the application's start. The application's
// start counts as answered once the tabs show, the launch's request has its
// answer and nothing of the start is left: no transfer running, no work
// queued away from the main thread, nothing queued on the main loop; each
// timed start is then checked against the stand-in's record to have made
// every request of the list, so it cannot have stopped before one of them.
// Both figures include starting a process of this program (modes below),
// which reports through a pipe (the application also when its tabs show,
// tabs_ms) and leaves at once. The stand-in runs in the benchmark's own
// process for the whole run. Both run under the application's heap
// setting (printed as "heap").
//
// Run by hand: bench_cold_start --benchmark_repetitions=7
// --benchmark_report_aggregates_only=true and read the median of
// BM_SecondStart (its time: the start sequence answered; tabs_ms: the tabs
// shown, earlier) over that of BM_Baseline.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppDelegate.h"
#include "app/CustomTabBarView.h"
#include "app/LaunchSettings.h"
#include "app/TBar_Templet.h"
#include "net/ServiceHosts.h"
#include "net/WireNetworkActivity.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/background_work.h"
#include "platform/foundation/run_loop.h"
#include "support/screen_host.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "routing/recorded_request.h"
#include "standin/standin_server.h"
#include "store/TalvenorClient.h"

extern char** environ;

namespace talvenor {
namespace {

namespace fs = std::filesystem;

// A start that takes longer than this has failed.
constexpr double kDeadlineSeconds = 60;
// The descriptor a started process reports on.
constexpr int kReportDescriptor = 3;

// ---------------------------------------------------------------------------
// The started processes.

void report() {
  const char done = '!';
  if (::write(kReportDescriptor, &done, 1) != 1) std::_Exit(3);
}

// The launch's one request (the advertisement list) has its answer.
bool launchRequestAnswered(const AppDelegate& delegate) {
  auto request = delegate.getAds_request();
  return request && request->isFinished();
}

// Nothing of the start is left: no transfer running, no work away from the
// main thread (a reply's handling included), nothing queued on the main
// loop.
bool startAnswered(const AppDelegate& delegate) {
  return launchRequestAnswered(delegate) && wireRunningRequestCount() == 0 && !platform::BackgroundWork::any() &&
         platform::RunLoop::main()->isQuiet(platform::kDefaultRunLoopMode, 0);
}

bool tabsShown(const AppDelegate& delegate) {
  auto root = delegate.getTbarController();
  return root && root->view() && root->view()->viewWithTag(kTabBarTag) && delegate.mainViewController();
}

// Launches the application in the sandbox. A first start waits for the
// temporary account's user record and then stores the introduction's mark,
// as swiping through the introduction would; a second start reports when
// the tabs show and again when its start sequence has been answered.
int startApplication(const std::string& sandboxHome, bool first) {
  platform::RunLoop::setUpMainThread();
  auto sandbox = platform::Sandbox::open(sandboxHome);
  if (!sandbox) return 2;
  platform::Sandbox::setCurrent(sandbox);
  auto delegate = std::make_shared<AppDelegate>();
  auto application = platform::Application::sharedApplication();
  application->setDelegate(delegate);
  application->launch();
  if (first) {
    if (!bench::serveUntil([] { return !TalvenorClient::getUserID().empty(); }, kDeadlineSeconds, 0.01)) return 4;
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(kIntroductionShownValue),
                                                             kIsFirstDefaultsKey);
  } else {
    if (!bench::serveUntil([&] { return tabsShown(*delegate); }, kDeadlineSeconds, 0.01)) return 4;
    report();
    if (!bench::serveUntil([&] { return startAnswered(*delegate); }, kDeadlineSeconds, 0.01)) return 4;
  }
  report();
  // Nothing after the report is timed; leave without tearing down.
  std::_Exit(0);
}

// One request of the application's start.
struct Request {
  const char* method;
  const char* target;
  const char* body;  // a form, or null for a GET
};

// What a second start asks the services for: the launch's advertisement
// list, the home screen's three book lists, its topic and today's free
// banks, and the version lookup of the More screen (with the default store
// identifier). The stand-in answers every host from one origin.
constexpr Request kStartSequence[] = {
    {"GET", "/index.php/Admin/index/adv", nullptr},
    {"POST", "/app/GetEbookForOrder.ashx", "order=3&PageSize=30&itemstart=0"},
    {"POST", "/Virude/ajax/AppSpecial.ashx", "SpecialType=2&Terrace=1"},
    {"POST", "/Virude/ajax/AppFreeEbook.ashx", "SpecialType=2&Terrace=1&time=1"},
    {"POST", "/app/GetEbookForOrder.ashx", "order=2&PageSize=30&itemstart=0"},
    {"POST", "/lookup", "id=100000001"},
    {"POST", "/app/GetEbookForOrder.ashx", "order=1&PageSize=30&itemstart=0"},
};
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded; charset=utf-8";

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// Reads every file under the folders and makes the start sequence's
// requests against the origin; reports when done.
int startBaseline(const std::vector<std::string>& folders, const std::string& origin) {
  std::vector<char> buffer(1 << 16);
  for (const auto& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      }
    }
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  for (const Request& r : kStartSequence) {
    const std::string url = origin + r.target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_slist* headers = nullptr;
    if (r.body) {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(std::strlen(r.body)));
      headers = curl_slist_append(headers, kFormContentType);
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) return 5;
  }
  curl_easy_cleanup(curl);
  report();
  std::_Exit(0);
}

// ---------------------------------------------------------------------------
// The benchmark's side.

std::string selfPath() {
  return fs::read_symlink("/proc/self/exe").string();
}

// Starts this program with the arguments and answers the seconds until each
// of its reports, or nothing when it failed.
std::vector<double> timeStart(const std::vector<std::string>& arguments, std::size_t reports = 1) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], kReportDescriptor);
  std::vector<std::string> all = {selfPath()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return {};
  }
  std::vector<double> seconds;
  char done = 0;
  while (seconds.size() < reports && ::read(pipeEnds[0], &done, 1) == 1)
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (seconds.size() != reports || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return seconds;
}

// The stand-in and a sandbox that has seen its first start, shared by both
// benchmarks.
class StartHost final {
 public:
  static StartHost& shared() {
    static StartHost* host = new StartHost();
    return *host;
  }

  const std::string& error() const { return error_; }
  const std::string& sandbox() const { return sandbox_; }
  std::string origin() const { return server_->origin(); }

  // Times one second start to the tabs shown and to its start sequence
  // answered; nothing when it failed or did not make every request of the
  // sequence.
  std::vector<double> secondStart() {
    server_->requests().clear();
    auto seconds = timeStart({"--second-start", sandbox_}, 2);
    if (!madeStartSequence()) return {};
    return seconds;
  }

 private:
  StartHost() {
    platform::RunLoop::setUpMainThread();
    // The started processes launch the application from this environment:
    // a malformed setting stops them as it stops the runner.
    if (const auto problems = LaunchSettings::currentProblems(); !problems.empty()) {
      error_ = problems.front();
      return;
    }
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error_);
    if (!server_) return;
    // The started processes find the stand-in through the environment.
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
    const fs::path work = fs::temp_directory_path() / ("coldstart-" + std::to_string(::getpid()));
    static fs::path toRemove = work;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(toRemove, ignored);
    });
    fs::create_directories(work / "sandbox");
    sandbox_ = (work / "sandbox").string();
    if (timeStart({"--first-start", sandbox_}).empty()) {
      error_ = "the first start did not store a user record";
      return;
    }
    // One second start before any is timed, as every timed one follows
    // another.
    if (secondStart().empty()) error_ = "the second start did not answer its start sequence";
  }

  // Whether the stand-in saw every request of kStartSequence: the method,
  // the path and the form fields alike.
  bool madeStartSequence() const {
    const auto seen = server_->requests().all();
    const auto sortedFields = [](serving::RecordedRequest::Pairs fields) {
      std::sort(fields.begin(), fields.end());
      return fields;
    };
    for (const Request& r : kStartSequence) {
      const auto fields = sortedFields(serving::parseUrlEncodedFields(r.body ? r.body : ""));
      const bool made = std::any_of(seen.begin(), seen.end(), [&](const serving::RecordedRequest& request) {
        return request.method == r.method && request.path == serving::decodedPath(r.target) &&
               sortedFields(request.fields) == fields;
      });
      if (!made) return false;
    }
    return true;
  }

  std::unique_ptr<standin::StandinServer> server_;
  std::string sandbox_;
  std::string error_;
};

void BM_SecondStart(benchmark::State& state) {
  auto& host = StartHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    const auto seconds = host.secondStart();
    if (seconds.empty()) return state.SkipWithError("a start failed or left a request of its sequence out");
    state.SetIterationTime(seconds[1]);
    state.counters["tabs_ms"] = seconds[0] * 1000;
  }
}

void BM_Baseline(benchmark::State& state) {
  auto& host = StartHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    const auto seconds = timeStart({"--baseline", host.sandbox(), TALVENOR_RESOURCES_DIR, host.origin()});
    if (seconds.empty()) return state.SkipWithError("the baseline failed");
    state.SetIterationTime(seconds[0]);
  }
  state.counters["requests"] = static_cast<double>(std::size(kStartSequence));
}

BENCHMARK(BM_SecondStart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvenor

int main(int argc, char** argv) {
  using namespace talvenor;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if ((mode == "--first-start" || mode == "--second-start") && argc == 3)
    return startApplication(argv[2], mode == "--first-start");
  if (mode == "--baseline" && argc == 5) return startBaseline({argv[2], argv[3]}, argv[4]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
