/*
 * Checks the downloaded banks one at a time for a newer package. `startXmlDownload` walks the bank
 * rows from `index_`, skipping rows not in state "2", and `fetchList` queues a download of the
 * bank's list package. `requestFinished` or `requestFailed` clears `request_`, handles the result
 * and calls `next`, which advances `index_` and resumes the walk, so at most one request is out.
 * `takeFetchedList` unpacks the package, compares the fetched list with the stored one and records
 * the changed paths. When the rows run out, `end` marks the scan ended and calls `onEnd_`.
 */
#include "catalogue/BankUpdateScan.h"

#include "catalogue/BankFileList.h"
#include "net/SignleDownLoad.h"
#include "net/WireHTTPRequest.h"
#include "net/WireNetworkQueue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Value;

namespace {

constexpr const char* kStoredListName = "update.xml";
constexpr const char* kFetchedListName = "tempupdate.xml";
constexpr const char* kDownloadedState = "2";
constexpr int kHttpOK = 200;

// The bank key of the per-bank records: the user id, or "0" when nobody is
// signed in, followed by the bank id.
std::string bankKey(const std::string& examId) {
  // Example: user "u7" and bank "301" give "u7301"; with nobody signed in, "0301".
  const std::string userId = TalvenorClient::getUserID();
  return platform::format("%@%@", userId.empty() ? std::string("0") : userId, examId);
}

std::string bankFolderName(const std::string& examId) { return "downloaded/" + examId; }

void removeFile(const std::string& path) {
  const platform::FileManager& files = platform::FileManager::defaultManager();
  // Empty or missing paths are ignored, so cleanup may pass paths that were never written.
  if (!path.empty() && files.fileExistsAtPath(path)) files.removeItemAtPath(path);
}

std::optional<std::vector<BankFileEntry>> readList(const std::string& examId, const char* name) {
  std::optional<std::string> text = TalvenorClient::readUpdateXmlFile(examId, name);
  // nullopt both when the file cannot be read and when its text does not parse.
  return text ? BankFileList::read(*text) : std::nullopt;
}

// Marks the bank as having a newer package whose `paths` are to be fetched
// again.
void recordUpdate(const std::string& examId, const std::vector<std::string>& paths,
                  const platform::DictionaryRef& savedRow) {
  // With no database this mark is skipped, but the update paths and the row are still written.
  if (auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID())) {
    database->InsertUrlForTab_Offline("1", examId);
  }
  TalvenorClient::setUpdateUrlinfo(platform::Dictionary::make({{"update", Value(BankFileList::pathArray(paths))}}),
                                   examId);
  // Only a saved row holding a "data" dictionary is rewritten. A copy is changed and stored back
  // under the same bank key.
  platform::DictionaryRef row = savedRow->objectForKey("data").asDictionary();
  if (!row) return;
  platform::DictionaryRef updated = row->mutableCopy();
  updated->setObject(Value("4"), "status");
  updated->setObject(Value("0.0000"), "progress");
  updated->setObject(Value("1"), "isUpdate");
  TalvenorClient::setDownloadVideoinfo(platform::Dictionary::make({{"data", Value(updated)}}), bankKey(examId));
}

}  // namespace

std::shared_ptr<BankUpdateScan> BankUpdateScan::make() {
  // make returns the scan in a shared_ptr, which shared_from_this in fetchList needs.
  return std::shared_ptr<BankUpdateScan>(new BankUpdateScan());
}

BankUpdateScan::~BankUpdateScan() {
  // The delegates are cleared with the cancel, so the request calls nothing back on a destroyed
  // scan.
  if (request_) request_->clearDelegatesAndCancel();
}

std::vector<std::string> BankUpdateScan::AnalysisTheXmlWith(const std::optional<std::string>& text) {
  std::optional<std::vector<BankFileEntry>> entries = text ? BankFileList::read(*text) : std::nullopt;
  // An absent or unparsable text gives an empty list.
  return entries ? BankFileList::versionsOf(*entries) : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> BankUpdateScan::AnalysisTheURLXmlWith(const std::optional<std::string>& text) {
  // Unlike the version reader, absent, empty or unparsable text gives nullopt, which sets it apart
  // from a list with no files.
  if (!text || text->empty()) return std::nullopt;
  std::optional<std::vector<BankFileEntry>> entries = BankFileList::read(*text);
  if (!entries) return std::nullopt;
  return BankFileList::pathsOf(*entries);
}

void BankUpdateScan::startXmlDownload() {
  // Refuses a second walk while a request is out and any restart after end.
  if (request_ || ended_) return;
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  // The rows are read again on each call and index_ indexes that fresh read. With no database the
  // count is 0 and the scan ends at once.
  platform::ArrayRef banks = database ? database->ReadTheQuestion_offlineAllExamid() : nullptr;
  const std::size_t count = banks ? banks->count() : 0;
  // Only downloaded banks have a package to compare; the others (added,
  // paused, an update already pending) are passed over.
  for (; index_ < count; ++index_) {
    platform::DictionaryRef bank = banks->objectAtIndex(index_).asDictionary();
    if (!bank || bank->stringForKey("status") != kDownloadedState) continue;
    examId_ = bank->stringForKey("exam_id");
    // A bank whose request cannot be built is passed over, and the loop goes on to the next row.
    if (fetchList(examId_)) return;
  }
  end();
}

bool BankUpdateScan::fetchList(const std::string& examId) {
  std::optional<std::string> filePath = TalvenorClient::saveDownLoadedPathWithName(kListPackageName, examId);
  std::optional<std::string> tempPath = TalvenorClient::getTempPathWithName(kListPackageName, examId);
  auto request = WireHTTPRequest::requestWithURL(
      platform::URL::URLWithString(SignleDownLoad::packageFileURL(examId, kListPackageName)));
  // Any missing path, request or URL makes this bank unfetchable, and false returns before the
  // queue is touched.
  if (!filePath || !tempPath || !request || !request->url()) return false;
  // Each fetch gets a fresh, reset queue that cancels all requests on a failure; the scan holds it
  // until end releases it.
  queue_ = WireNetworkQueue::queue();
  queue_->reset();
  queue_->setShouldCancelAllRequestsOnFailure(true);
  queue_->go();
  // The scan is the request's delegate, so its outcome comes back through requestFinished or
  // requestFailed.
  request->setDelegate(shared_from_this());
  request->setDownloadDestinationPath(*filePath);
  request->setTemporaryFileDownloadPath(*tempPath);
  request->setShouldContinueWhenAppEntersBackground(true);
  request_ = request;
  queue_->addOperation(request);
  return true;
}

void BankUpdateScan::requestFinished(WireHTTPRequest& request) {
  // Callbacks from any request but the current one are ignored. request_ is moved out first, so
  // next can start another request.
  if (&request != request_.get()) return;
  std::shared_ptr<WireHTTPRequest> finished = std::move(request_);
  const std::string packagePath = finished->downloadDestinationPath();
  // An error page is not a list package, whatever it holds.
  if (finished->responseStatusCode() == kHttpOK) {
    takeFetchedList(examId_, packagePath);
  }
  // The downloaded package is removed whether or not its status was 200.
  removeFile(packagePath);
  next();
}

void BankUpdateScan::requestFailed(WireHTTPRequest& request) {
  if (&request != request_.get()) return;
  std::shared_ptr<WireHTTPRequest> failed = std::move(request_);
  // Both the finished and the partial download files are removed.
  removeFile(failed->downloadDestinationPath());
  removeFile(failed->temporaryFileDownloadPath());
  next();
}

void BankUpdateScan::takeFetchedList(const std::string& examId, const std::string& packagePath) {
  const std::string folder = bankFolderName(examId);
  // Without a stored list the fetched one is unpacked as the stored list
  // itself, and there is nothing to compare.
  const bool hadStoredList = TalvenorClient::readUpdateXmlFile(examId, kStoredListName).has_value();
  // A failed unzip also returns here, with nothing compared.
  if (!TalvenorClient::unzipFileWithzipPath(packagePath, folder) || !hadStoredList) return;

  std::optional<std::vector<BankFileEntry>> fetched = readList(examId, kFetchedListName);
  if (!fetched) {
    // A list that does not parse never replaces the stored one.
    std::optional<std::string> path = TalvenorClient::TheFileManagerImagesFile(
        examId, TalvenorClient::getUserID(), kFetchedListName);
    if (path) removeFile(*path);
    return;
  }
  platform::DictionaryRef savedRow = TalvenorClient::readDownloadVideoinfo(bankKey(examId));
  // Without a saved record for this bank there is no row to mark, so nothing is recorded.
  if (!savedRow || savedRow->empty()) return;

  // A stored list that no longer parses counts as empty, so every fetched path is marked as
  // changed.
  const std::vector<BankFileEntry> stored = readList(examId, kStoredListName).value_or(std::vector<BankFileEntry>{});
  const std::vector<std::string> changed = BankFileList::changedPaths(stored, *fetched);
  if (!changed.empty()) recordUpdate(examId, changed, savedRow);
  // Reached only after a comparison; the early returns above skip this removal.
  TalvenorClient::DeleteFileManagerWithName(kListPackageName, folder);
}

void BankUpdateScan::next() {
  // Moves past the bank just handled, so startXmlDownload's loop resumes at the next row.
  ++index_;
  startXmlDownload();
}

void BankUpdateScan::end() {
  ended_ = true;
  queue_.reset();
  // onEnd_ is moved out before the call, so it runs at most once.
  if (std::function<void()> onEnd = std::move(onEnd_)) onEnd();
}

}  // namespace talvenor
