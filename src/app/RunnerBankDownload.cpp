#include "app/RunnerBankDownload.h"

#include <climits>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Tools/share/StrictNumber.h"
#include "app/RunnerUsage.h"
#include "catalogue/BankFileList.h"
#include "net/ServiceHosts.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {
namespace {

constexpr double kTurnSeconds = 0.005;

// Hears the end of the update file's download.
class UpdateFileReceiver final : public SignleDownLoadDelegate {
 public:
  void downLoadFinish(const std::string& path) override { path_ = path; }
  void downLoadFailed(const std::string&) override { failed_ = true; }
  bool ended() const { return failed_ || path_.has_value(); }
  const std::optional<std::string>& path() const { return path_; }

 private:
  std::optional<std::string> path_;
  bool failed_ = false;
};

// Runs the main loop until `done` holds or the time is out.
bool runUntil(const std::function<bool()>& done, double maxSeconds) {
  using SteadyClock = std::chrono::steady_clock;
  const auto end = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(maxSeconds));
  auto loop = platform::RunLoop::main();
  while (!done()) {
    if (SteadyClock::now() >= end) return false;
    loop->runOnce(platform::kDefaultRunLoopMode, kTurnSeconds);
  }
  return true;
}

// The parts an update file lists ("\images\a.png" becomes "/images/a.png").
platform::ArrayRef partsOf(const std::optional<std::string>& updateFile) {
  std::optional<std::vector<BankFileEntry>> entries = updateFile ? BankFileList::read(*updateFile) : std::nullopt;
  return entries ? BankFileList::pathArray(BankFileList::pathsOf(*entries)) : nullptr;
}


}  // namespace

RunnerOutcome RunnerBankDownload::download(const std::string& examId, std::ostream& out, double maxSeconds) {
  const auto id = readWholeNumber(examId, "bank id", 0, LLONG_MAX);
  if (!id.value) return RunnerOutcome::wrongArgument(id.refusal, runner_usage::kDownloadBank);
  auto downloader = SignleDownLoad::sampleSignleDownLoad();
  auto receiver = std::make_shared<UpdateFileReceiver>();
  downloader->setDelegate(receiver);
  // The update file comes packed like a part and is unpacked into the
  // bank's folder, where the update check reads it later.
  downloader->startXmlDownload(ServiceHosts::current().packageBase() + examId + "/update.xml._.zip", examId);
  const bool updateEnded = runUntil([&] { return receiver->ended(); }, maxSeconds);
  downloader->setDelegate(nullptr);
  const bool unpacked =
      receiver->path() && TalvenorClient::unzipFileWithzipPath(*receiver->path(), "downloaded/" + examId);
  const platform::ArrayRef parts = unpacked ? partsOf(TalvenorClient::readXmlFile(examId)) : nullptr;
  if (!updateEnded || !parts || parts->empty()) {
    return RunnerOutcome::failed("the update file of bank " + examId + " did not arrive");
  }

  bool complete = false;
  bool failed = false;
  auto& centre = platform::NotificationCenter::defaultCenter();
  auto completeToken = centre->addObserver(kSetProgressNotification, nullptr, [&](const auto&) { complete = true; });
  auto failedToken = centre->addObserver(kDownloadFailedNotification, nullptr, [&](const auto&) { failed = true; });
  downloader->setPasuse(true);  // the download runs (it is not paused)
  downloader->startDownLoad(parts, examId);
  const bool arrived = runUntil([&] { return complete || failed; }, maxSeconds) && complete;
  // Done or given up, parts are no longer being fetched (the edit screen
  // refuses deletions while they are).
  downloader->setPasuse(false);
  if (!arrived) {
    downloader->requestStop();
    return RunnerOutcome::failed("bank " + examId + " did not download" + (failed ? "" : " in time"));
  }

  // Among the user's banks, downloaded.
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  if (!database) return RunnerOutcome::failed("the user's database could not be opened");
  database->insertInfoToDBWith(platform::Array::make({platform::Value(platform::Dictionary::make(
      {{"exam_id", platform::Value(examId)},
       {"exam_name", platform::Value(examId)},
       {"count", platform::Value("0")},
       {"size", platform::Value("0")}}))}));
  database->UpdateTab_exam_offlineStatus(examId);
  out << "  downloaded: bank " << examId << ", " << parts->count() << " parts\n";
  return RunnerOutcome::done();
}

}  // namespace talvenor
