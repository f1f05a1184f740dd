// Downloading and unpacking a large bank from the stand-in on loopback: the
// application's downloader against curl and unzip doing the same work (fetch
// every part, unpack it under the part's own name, drop the zip) from the
// same server. The bank is about 50 MB in several parts of bytes that do not
// compress, so the zips are as large as their contents. The baseline is one
// shell running one curl for every part's URL, which keeps its connection
// from part to part, then unzip for each part, writing its entry straight
// to the part's name, and one rm for the zips.
//
// Run by hand: bench_package_download --benchmark_repetitions=3
// --benchmark_report_aggregates_only=true, under the application's heap
// setting (printed as "heap"). Read the median real time of
// BM_SignleDownLoad over that of BM_CurlUnzip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "net/ServiceHosts.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "standin/packaging/bank_package.h"
#include "standin/standin_server.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBank = "88";
constexpr int kMediaParts = 5;
constexpr std::size_t kMediaPartBytes = 10 * 1024 * 1024;
// Long enough for a slow machine; a download that takes longer has failed.
constexpr double kDeadlineSeconds = 300;

std::string mediaName(int index) { return "part" + std::to_string(index) + ".bin"; }

// The bank's entries: the database first, then the media parts.
std::vector<std::string> bankEntries() {
  std::vector<std::string> entries = {"/" + std::string(kBank) + ".db"};
  for (int index = 0; index < kMediaParts; ++index) entries.push_back("/media/" + mediaName(index));
  return entries;
}

std::string updateList() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
  for (const std::string& entry : bankEntries()) {
    std::string path = entry;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    xml += "  <file version=\"1\" path=\"" + path + "\"/>\n";
  }
  return xml + "</root>\n";
}

// Pseudo-random bytes, different for each seed, that zlib cannot shrink.
std::vector<uint8_t> noise(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The packed bank and the stand-in serving it, made once for every
// benchmark of the run. Lives until the program exits.
class BankHost final {
 public:
  static BankHost& shared() {
    static BankHost* host = new BankHost();
    return *host;
  }

  const std::string& error() const { return error_; }
  std::size_t totalBytes() const { return totalBytes_; }

 private:
  BankHost() : packages_(fs::temp_directory_path() / ("dlbench-packages-" + std::to_string(::getpid()))) {
    platform::RunLoop::setUpMainThread();
    standin::BankSources sources;
    sources.bankId = kBank;
    sources.updateXml = updateList();
    sources.databaseSql = readText(TALVENOR_BANK_FIXTURE_SQL);
    sources.mediaContent = [](std::string_view name) {
      for (int index = 0; index < kMediaParts; ++index) {
        if (name == mediaName(index)) return noise(kMediaPartBytes, 1000u + static_cast<uint32_t>(index));
      }
      return standin::sampleMediaContent(name);
    };
    // The packages are 50 MB: remove them when the program ends.
    static fs::path packagesToRemove = packages_;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(packagesToRemove, ignored);
    });
    if (!standin::writeBankPackages(packages_.string(), sources, &error_)) return;
    for (const auto& file : fs::recursive_directory_iterator(packages_)) {
      if (file.is_regular_file()) totalBytes_ += file.file_size();
    }
    standin::StandinOptions options;
    options.extraPackageRoots = {packages_.string()};
    server_ = standin::StandinServer::start(options, &error_);
    if (!server_) return;
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
  }

  fs::path packages_;
  std::unique_ptr<standin::StandinServer> server_;
  std::string error_;
  std::size_t totalBytes_ = 0;
};

// A fresh, empty sandbox made current for one download, removed afterwards,
// so every iteration starts without a resume record or unpacked files.
class FreshSandbox final {
 public:
  FreshSandbox() : sandbox_(platform::Sandbox::makeTemporary()) {
    previous_ = platform::Sandbox::setCurrent(sandbox_);
    platform::UserDefaults::resetStandardUserDefaults();
  }
  ~FreshSandbox() {
    platform::Sandbox::setCurrent(previous_);
    platform::UserDefaults::resetStandardUserDefaults();
    sandbox_->removeFromDisk();
  }
  FreshSandbox(const FreshSandbox&) = delete;
  FreshSandbox& operator=(const FreshSandbox&) = delete;

  fs::path bankFolder() const { return fs::path(sandbox_->caches()) / "downloaded" / kBank; }
  fs::path temporary() const { return sandbox_->temporary(); }

 private:
  std::shared_ptr<platform::Sandbox> sandbox_;
  std::shared_ptr<platform::Sandbox> previous_;
};

// Serves the main loop until `done` holds or the deadline passes.
bool runUntil(const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadlineSeconds);
  auto loop = platform::RunLoop::main();
  while (!done) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    loop->runOnce(platform::kDefaultRunLoopMode, 0.005);
  }
  return true;
}

// Whether every media part lies unpacked, at full size, in the bank folder.
bool unpackedWhole(const fs::path& bankFolder) {
  for (int index = 0; index < kMediaParts; ++index) {
    std::error_code error;
    if (fs::file_size(bankFolder / mediaName(index), error) != kMediaPartBytes || error) return false;
  }
  return true;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void BM_SignleDownLoad(benchmark::State& state) {
  BankHost& host = BankHost::shared();
  if (!host.error().empty()) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  platform::ArrayRef parts = platform::Array::make();
  for (const std::string& entry : bankEntries()) parts->addObject(platform::Value(entry));

  for (auto _ : state) {
    state.PauseTiming();
    auto sandbox = std::make_unique<FreshSandbox>();
    bool finished = false;
    bool failed = false;
    auto center = platform::NotificationCenter::defaultCenter();
    platform::NotificationToken complete =
        center->addObserver(kSetProgressNotification, nullptr, [&](const platform::Notification&) { finished = true; });
    platform::NotificationToken failure =
        center->addObserver(kDownloadFailedNotification, nullptr, [&](const platform::Notification&) {
          failed = true;
          finished = true;
        });
    auto downloader = SignleDownLoad::sampleSignleDownLoad();
    state.ResumeTiming();

    downloader->setPasuse(true);
    downloader->startDownLoad(parts, kBank);
    const bool inTime = runUntil(finished);

    state.PauseTiming();
    const bool unpacked = unpackedWhole(sandbox->bankFolder());
    downloader->requestStop();
    downloader->clear();
    sandbox.reset();
    state.ResumeTiming();
    if (!inTime || failed || !unpacked) {
      state.SkipWithError(!inTime ? "the download did not finish in time"
                                  : failed ? "a part failed" : "the last part was not unpacked");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(host.totalBytes()));
}
BENCHMARK(BM_SignleDownLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CurlUnzip(benchmark::State& state) {
  if (std::system("command -v curl >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") != 0) {
    state.SkipWithError("curl or unzip is not installed");
    return;
  }
  BankHost& host = BankHost::shared();
  if (!host.error().empty()) {
    state.SkipWithError(host.error().c_str());
    return;
  }

  for (auto _ : state) {
    state.PauseTiming();
    auto sandbox = std::make_unique<FreshSandbox>();
    const fs::path folder = sandbox->bankFolder();
    fs::create_directories(folder);
    // Fetch every part on one connection, unpack each part's entry under
    // the part's own name and drop the zips, as the downloader does.
    std::string fetch = "curl -s -f --fail-early";
    std::string unpack;
    std::string drop = "rm -f";
    for (const std::string& entry : bankEntries()) {
      const std::string name = entry.substr(entry.rfind('/') + 1);
      const std::string zip = quoted((folder / (name + "._.zip")).string());
      fetch += " -o " + zip + " " + quoted(SignleDownLoad::partURL(kBank, entry));
      unpack += " && unzip -p " + zip + " " + quoted(standin::kPartEntryName) + " > " + quoted((folder / name).string());
      drop += " " + zip;
    }
    const std::string command = fetch + unpack + " && " + drop;
    state.ResumeTiming();

    const bool ok = std::system(command.c_str()) == 0;

    state.PauseTiming();
    const bool unpacked = unpackedWhole(folder);
    sandbox.reset();
    state.ResumeTiming();
    if (!ok || !unpacked) {
      state.SkipWithError("curl or unzip failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(host.totalBytes()));
}
BENCHMARK(BM_CurlUnzip)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace talvenor
