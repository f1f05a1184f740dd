/*
 * Fetches a bank's parts one at a time, and separately one update file, each through its own
 * Transfer record on the single shared downloader. startDownLoad loads the resume index and the
 * part's paths, and requestPart sends the request with this object as its delegate. The engine's
 * callbacks find the Transfer by request pointer: takeReply judges the headers and opens the
 * partial file, requestDidReceiveData writes (and if needed decodes) each chunk, and
 * requestFinished checks the length. On success finishPart installs and unpacks the part, advances
 * the index and calls startDownLoad again; on any failure fail routes to failPart or
 * failUpdateFile. The index, sizes and stop flags live on the one instance and change only through
 * these calls.
 */
#include "net/SignleDownLoad.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "net/ServiceHosts.h"
#include "net/WireDataDecompressor.h"
#include "net/WireHTTPRequest.h"
#include "net/WireNetworkQueue.h"
#include "platform/foundation/file_handle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Data;
using platform::Value;

namespace {

// Key inside the resume record; writeResumeIndex stores the index as decimal text and
// readResumeIndex reads it back with integerValue.
constexpr const char* kResumeIndexKey = "questionId";
// Shown by startDownLoad when the saved index is already at or past the number of parts.
constexpr const char* kFinishedMessage = "下载完成";

// Guards both the creation of the shared instance in sampleSignleDownLoad and its reset in clear.
std::mutex& sharedLock() {
  static std::mutex lock;
  return lock;
}
// The slot starts empty; sampleSignleDownLoad fills it on first call, and clear empties it so the
// next call builds a new downloader.
std::shared_ptr<SignleDownLoad>& sharedInstance() {
  static std::shared_ptr<SignleDownLoad> instance;
  return instance;
}

// One path segment, with everything that could end or change it escaped.
std::string escapedSegment(std::string_view segment) {
  // The path separator, "?" and "#" are escaped too, so an id that contains them cannot add a
  // directory level or start a query or fragment in the URL.
  return platform::addingPercentEscapes(segment, {}, "!*'();:@&=+$,/?%#[]{}");
}

// The entry with each "/"-separated segment escaped; the separators stay.
std::string escapedEntry(std::string_view entry) {
  std::string escaped;
  std::size_t start = 0;
  while (true) {
    // For the last segment slash is npos, and substr(start, npos - start) takes the rest; "/41.db"
    // gives "" and then "41.db", so the result is "/41.db" with each piece escaped.
    const std::size_t slash = entry.find('/', start);
    escaped += escapedSegment(entry.substr(start, slash - start));
    // The segment after the last slash is appended before breaking, so a trailing piece is kept;
    // an empty entry yields one empty segment and an empty result.
    if (slash == std::string_view::npos) break;
    escaped += '/';
    start = slash + 1;
  }
  return escaped;
}

// The entry's last segment followed by "._.zip": the part's file name.
std::string partFileName(const std::string& entry) {
  // Directory segments are dropped, so "/a/41.db" becomes "41.db._.zip" and only the final name
  // reaches the store.
  return platform::lastPathComponent(entry) + "._.zip";
}

// Removes a file if it is there.
void removeIfPresent(const std::string& path) {
  const platform::FileManager& files = platform::FileManager::defaultManager();
  // Paths that clear has emptied are skipped without touching the file manager.
  if (!path.empty() && files.fileExistsAtPath(path)) files.removeItemAtPath(path);
}

std::uint64_t fileLength(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing, and 0 is
  // returned then, so a resume asks for the file from byte 0.
  const auto length = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(length);
}

}  // namespace

std::shared_ptr<SignleDownLoad> SignleDownLoad::sampleSignleDownLoad() {
  // Holding the lock makes the check and the creation one step, so two first callers get the same
  // instance.
  std::lock_guard guard(sharedLock());
  std::shared_ptr<SignleDownLoad>& instance = sharedInstance();
  // The constructor is private, which rules out make_shared; the object must still be owned by a
  // shared_ptr because requestPart and startXmlDownload use shared_from_this.
  if (!instance) instance = std::shared_ptr<SignleDownLoad>(new SignleDownLoad());
  return instance;
}

SignleDownLoad::Transfer::Transfer() = default;
SignleDownLoad::Transfer::~Transfer() = default;
SignleDownLoad::Transfer::Transfer(Transfer&&) noexcept = default;
SignleDownLoad::Transfer& SignleDownLoad::Transfer::operator=(Transfer&&) noexcept = default;

SignleDownLoad::~SignleDownLoad() {
  // Both transfers are cancelled with their delegates cleared, so the engine does not call back
  // into a destroyed downloader.
  for (Transfer* transfer : {&part_, &update_}) {
    if (transfer->request) transfer->request->clearDelegatesAndCancel();
  }
}

std::string SignleDownLoad::partURL(const std::string& examId, const std::string& entry) {
  // With host H, exam "7" and entry "/41.db" this gives "H/7/41.db._.zip": the entry's own leading
  // slash separates it from the id, so the format puts none there.
  return platform::format("%@/%@%@._.zip", ServiceHosts::current().packageHost(), escapedSegment(examId),
                          escapedEntry(entry));
}

std::string SignleDownLoad::packageFileURL(const std::string& examId, const std::string& name) {
  // Unlike partURL, the format adds the "/" itself, since a top-level name such as
  // "update.xml._.zip" has no leading slash.
  return platform::format("%@/%@/%@", ServiceHosts::current().packageHost(), escapedSegment(examId),
                          escapedSegment(name));
}

// ---- Resume record ----

std::string SignleDownLoad::resumeKey(const std::string& examId) {
  const std::string userId = TalvenorClient::getUserID();
  // With no user signed in the prefix is "0", so exam "12" gives the key "012".
  return platform::format("%@%@", userId.empty() ? std::string("0") : userId, examId);
}

int SignleDownLoad::readResumeIndex(const std::string& examId) const {
  const std::string key = resumeKey(examId);
  platform::DictionaryRef record = TalvenorClient::readquestioninfo(key);
  // A signed-in user with no record falls back to the "0"-prefixed record of the same bank; the
  // fallback is skipped when the key already begins with "0".
  if ((!record || record->empty()) && !key.starts_with("0")) {
    record = TalvenorClient::readquestioninfo("0" + examId);
  }
  // No record, or an empty one, means starting from the first part.
  if (!record || record->empty()) return 0;
  return static_cast<int>(record->objectForKey(kResumeIndexKey).integerValue());
}

void SignleDownLoad::writeResumeIndex(int index) const {
  // Always writes under the current user's key for curExamid_, so progress read through the
  // fallback is saved under the signed-in key from then on.
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{kResumeIndexKey, Value(platform::format("%d", index))}}),
                                  resumeKey(curExamid_));
}

// ---- Starting ----

void SignleDownLoad::startDownLoad(const platform::ArrayRef& parts, const std::string& examId) {
  isStop_ = false;
  curExamid_ = examId;
  // Resumes at the saved index; a saved 3 with five parts fetches parts[3] next.
  index_ = readResumeIndex(examId);
  const int count = parts ? static_cast<int>(parts->count()) : 0;
  // Reached when the bank is complete, when the list is null or empty (count 0), and after
  // finishPart has advanced past the last part.
  if (index_ >= count) {
    platform::NotificationCenter::defaultCenter()->postNotificationName(kSetProgressNotification);
    TalvenorClient::showTheMessage(kFinishedMessage);
    return;
  }
  // With pasuse_ off, the index has been loaded and the completion check made, but no part is
  // fetched.
  if (!pasuse_) return;

  std::vector<Value> entries;
  for (const Value& part : *parts) entries.push_back(part);
  // mut_arr_ holds its own array of the entries, which requestPart and finishPart index with
  // index_.
  mut_arr_ = platform::Array::make(std::move(entries));
  const std::string entry = parts->objectAtIndex(static_cast<std::size_t>(index_)).stringValue();
  const std::string url = partURL(examId, entry);
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_examid(examId);
  cache->setDown_Url(url);

  // Progress is reset for the new part; takeReply sets it again once the reply's headers arrive.
  curSize_ = 0;
  allSize_ = 0;
  progress_ = 0;

  const std::string name = partFileName(entry);
  // If the store already reports the file, nothing is requested and the index is not advanced
  // here.
  if (TalvenorClient::isExistTheVideo(name, examId)) return;
  // Whether saved bytes exist decides below whether the request carries a Range.
  const bool partialExists = TalvenorClient::isExistTheFile(name, examId);
  std::optional<std::string> tempPath = TalvenorClient::getTempPathWithName(name, examId);
  std::optional<std::string> filePath = TalvenorClient::saveDownLoadedPathWithName(name, examId);
  if (!tempPath || !filePath) {
    // The entry or the bank id cannot name a file here.
    failPart(PartialFile::kKeep);
    return;
  }
  part_.tempPath = *tempPath;
  part_.filePath = *filePath;
  requestPart(partialExists);
}

void SignleDownLoad::requestPart(bool resume) {
  // The entry is read again from mut_arr_ at index_, so the refetch started by kFetchAgain asks
  // for the same part.
  const std::string url = partURL(curExamid_, mut_arr_->objectAtIndex(static_cast<std::size_t>(index_)).stringValue());
  auto request = WireHTTPRequest::requestWithURL(platform::URL::URLWithString(url));
  if (!request || !request->url()) {
    failPart(PartialFile::kKeep);
    return;
  }
  // Cleared first so a fresh request does not carry the Range of an earlier attempt.
  part_.rangeStart.reset();
  part_.range.clear();
  if (resume) {
    // The partial file's current size is where the continuation must begin; with 40000 bytes saved
    // the reply is expected to start at byte 40000.
    part_.rangeStart = fileLength(part_.tempPath);
    part_.range = TalvenorClient::getTempFileBytesWith(part_.tempPath);
  }
  // Per-request state is reset; clearing refused lets this request's callbacks through after an
  // earlier failure.
  part_.redirecting = false;
  part_.refused = false;
  part_.file.reset();
  part_.inflater.reset();
  part_.fileLength.reset();
  addPackageHeaders(*request, part_);
  // shared_from_this needs the shared_ptr ownership that sampleSignleDownLoad provides.
  request->setDelegate(shared_from_this());
  canuse_ = true;
  isdownload_ = true;
  // Stored before starting, so transferOf recognises the first callback of this request.
  part_.request = request;
  request->startAsynchronous();
}

void SignleDownLoad::addPackageHeaders(WireHTTPRequest& request, const Transfer& transfer) {
  // Packages are zips: asking for them unencoded keeps ranges meaningful.
  // The engine hands the body over as it came, so an encoded one that
  // arrives anyway is decoded here.
  request.setAllowCompressedResponse(false);
  request.setShouldWaitToInflateCompressedResponses(true);
  request.addRequestHeader("Accept-Encoding", "identity");
  // The Range header is sent whenever a resume was asked for, even if the saved length is 0.
  if (transfer.rangeStart) request.addRequestHeader("Range", transfer.range);
}

void SignleDownLoad::startXmlDownload(const std::string& url, const std::string& examId) {
  // The queue is reset and started for each update check; cancelling all on failure applies to the
  // requests of this queue.
  netWorkQueue_ = WireNetworkQueue::queue();
  netWorkQueue_->reset();
  netWorkQueue_->setShouldCancelAllRequestsOnFailure(true);
  netWorkQueue_->go();

  // The earlier update request is cancelled before its Transfer is replaced, so it no longer
  // matches update_ and its late callbacks are ignored.
  if (update_.request) update_.request->clearDelegatesAndCancel();
  update_ = Transfer{};
  updateExamId_ = examId;
  // The file name is the URL's last component, such as "update.xml._.zip" from
  // ".../7/update.xml._.zip".
  const std::string name = platform::lastPathComponent(url);
  std::optional<std::string> filePath = TalvenorClient::saveDownLoadedPathWithName(name, examId);
  std::optional<std::string> tempPath = TalvenorClient::getTempPathWithName(name, examId);
  auto request = WireHTTPRequest::requestWithURL(platform::URL::URLWithString(url));
  if (!filePath || !tempPath || !request || !request->url()) {
    failUpdateFile();
    return;
  }
  update_.filePath = *filePath;
  update_.tempPath = *tempPath;
  // The body comes to this downloader, which writes it through to the
  // partial file itself; the engine is given no file paths of its own.
  addPackageHeaders(*request, update_);
  request->setDelegate(shared_from_this());
  // Only the update file gets this 30-second timeout; part requests set none.
  request->setTimeOutSeconds(kUpdateFileTimeout);
  request->setShouldContinueWhenAppEntersBackground(true);
  update_.request = request;
  netWorkQueue_->addOperation(request);
}

// ---- Receiving ----

bool SignleDownLoad::respondsToSelector(WireSelector selector) const {
  // Besides the defaults, only the data and redirect callbacks are claimed, so body chunks and
  // redirects are delivered here.
  return selector == WireSelector::requestDidReceiveData || selector == WireSelector::requestWillRedirectToURL ||
         answersByDefault(selector);
}

SignleDownLoad::Transfer* SignleDownLoad::transferOf(const WireHTTPRequest& request) {
  // Matched by address: once a request has been moved out of its Transfer or reset, its callbacks
  // find nothing and are dropped.
  if (part_.request.get() == &request) return &part_;
  if (update_.request.get() == &request) return &update_;
  return nullptr;
}

void SignleDownLoad::requestWillRedirectToURL(WireHTTPRequest& request, const platform::URL& newURL) {
  Transfer* transfer = transferOf(request);
  if (!transfer || transfer->refused) return;
  // The engine keeps only a few headers on some redirects; the package
  // headers go along to the new location, whose reply comes next.
  addPackageHeaders(request, *transfer);
  // The headers are re-added before the redirect is taken, so the new location sees the same Range
  // and identity encoding.
  request.redirectToURL(newURL);
}

void SignleDownLoad::requestDidReceiveResponseHeaders(WireHTTPRequest& request, const platform::DictionaryRef& headers) {
  Transfer* transfer = transferOf(request);
  // refused is set by failPart and failUpdateFile, which keeps any later callback of a failed
  // request from acting.
  if (!transfer || transfer->refused) return;
  takeReply(*transfer, request, headers);
}

void SignleDownLoad::takeReply(Transfer& transfer, WireHTTPRequest& request, const platform::DictionaryRef& headers) {
  // saved is 0 when no range was asked for.
  const std::uint64_t saved = transfer.rangeStart.value_or(0);
  const PackageReply reply =
      judgePackageReply(request.responseStatusCode(), headers, transfer.rangeStart.has_value(), saved);
  // Remembered so the redirect reply's body is skipped in requestDidReceiveData and a request that
  // ends on it fails in requestFinished.
  transfer.redirecting = reply.kind == PackageReply::Kind::kRedirect;
  switch (reply.kind) {
    case PackageReply::Kind::kRedirect:
      return;
    case PackageReply::Kind::kWholeFile:
    case PackageReply::Kind::kContinuation:
      if (!openPartialFile(transfer, reply)) {
        fail(transfer, PartialFile::kKeep);
        return;
      }
      // Sizes and progress describe only the part; the update file has none.
      if (&transfer == &part_) {
        // An encoded body counts its own bytes against its own length.
        const std::optional<std::uint64_t> total = reply.gzipEncoded ? reply.bodyLength : reply.fileLength;
        // Progress counts from where the reply starts: resuming at 40000 of a 100000-byte file
        // gives 0.4 before any new byte.
        curSize_ = static_cast<float>(reply.firstByte);
        allSize_ = total ? static_cast<float>(*total) : 0;
        progress_ = allSize_ > 0 ? curSize_ / allSize_ : 0;
      }
      return;
    case PackageReply::Kind::kAlreadyWhole:
      if (&transfer == &part_) {
        // Moved out before finishPart, so transferOf ignores any further callback of the cancelled
        // request.
        std::shared_ptr<WireHTTPRequest> finished = std::move(part_.request);
        finished->clearDelegatesAndCancel();
        // The saved length is already the whole file, so both sizes equal it.
        curSize_ = allSize_ = static_cast<float>(saved);
        progress_ = 1;
        finishPart();
      }
      return;
    case PackageReply::Kind::kFetchAgain:
      if (&transfer == &part_) {
        // The mismatched partial file is deleted and the part requested again without a Range.
        std::shared_ptr<WireHTTPRequest> dropped = std::move(part_.request);
        dropped->clearDelegatesAndCancel();
        removeIfPresent(part_.tempPath);
        requestPart(false);
      }
      return;
    case PackageReply::Kind::kRefused:
      // Only kRefused falls through; discardSaved then decides whether the partial file survives.
      break;
  }
  fail(transfer, reply.discardSaved ? PartialFile::kDiscard : PartialFile::kKeep);
}

void SignleDownLoad::requestDidReceiveData(WireHTTPRequest& request, const Data& data) {
  Transfer* transfer = transferOf(request);
  // Chunks of a refused or redirect reply, or ones arriving before takeReply opened the file, are
  // dropped.
  if (!transfer || transfer->refused || transfer->redirecting || !transfer->file) return;
  if (!writeChunk(*transfer, data)) {
    // A body that does not decode, or a disk that does not take it.
    fail(*transfer, PartialFile::kDiscard);
    return;
  }
  if (transfer == &part_) {
    // Counts received bytes, encoded ones for a gzip body, which matches allSize_ being the body
    // length in that case.
    curSize_ += static_cast<float>(data.size());
    progress_ = allSize_ > 0 ? curSize_ / allSize_ : 0;
  }
}

void SignleDownLoad::requestFinished(WireHTTPRequest& request) {
  Transfer* transfer = transferOf(request);
  if (!transfer || transfer->refused) return;
  // A redirect the engine did not follow, or a body shorter than the
  // reply announced, is not the file; the bytes that did arrive stay.
  if (transfer->redirecting || !transfer->file || !closePartialFile(*transfer)) {
    fail(*transfer, PartialFile::kKeep);
    return;
  }
  if (transfer == &part_) {
    finishPart();
  } else {
    finishUpdateFile();
  }
}

void SignleDownLoad::requestFailed(WireHTTPRequest& request) {
  Transfer* transfer = transferOf(request);
  if (!transfer || transfer->refused) return;
  // A dropped connection keeps the saved bytes, so the next start resumes with a Range.
  fail(*transfer, PartialFile::kKeep);
}

// ---- The partial file ----

bool SignleDownLoad::openPartialFile(Transfer& transfer, const PackageReply& reply) {
  const platform::FileManager& files = platform::FileManager::defaultManager();
  // Created empty when absent, so there is a file to open for writing.
  if (!files.fileExistsAtPath(transfer.tempPath)) files.createFileAtPath(transfer.tempPath, nullptr);
  transfer.file = platform::FileHandle::fileHandleForWritingAtPath(transfer.tempPath);
  if (!transfer.file) return false;
  // A continuation goes after the saved bytes; a whole file replaces them.
  if (!transfer.file->truncateFileAtOffset(reply.firstByte)) return false;
  // The decoder exists only for a gzip body; writeChunk writes raw bytes when it is null.
  transfer.inflater = reply.gzipEncoded ? WireDataDecompressor::decompressor() : nullptr;
  transfer.fileLength = reply.fileLength;
  return true;
}

bool SignleDownLoad::writeChunk(Transfer& transfer, const Data& data) {
  if (!transfer.inflater) return transfer.file->writeData(data);
  platform::ErrorRef error;
  std::optional<Data> decoded = transfer.inflater->uncompressBytes(data.data(), data.size(), &error);
  // A decoding error fails the chunk, and requestDidReceiveData then discards the partial file.
  if (error) return false;
  // A chunk that yields no decoded bytes yet still counts as written.
  return !decoded || transfer.file->writeData(*decoded);
}

bool SignleDownLoad::closePartialFile(Transfer& transfer) {
  // A file already closed counts as whole, so closing again from failPart or requestStop changes
  // nothing.
  if (!transfer.file) return true;
  transfer.file->closeFile();
  transfer.file.reset();
  transfer.inflater.reset();
  // Without a length from the reply any size passes; 99000 bytes on disk against an announced
  // 100000 does not.
  return !transfer.fileLength || fileLength(transfer.tempPath) == *transfer.fileLength;
}

bool SignleDownLoad::installFinishedFile(const Transfer& transfer) {
  const platform::FileManager& files = platform::FileManager::defaultManager();
  // Any earlier finished file is removed first, so the move does not meet an existing target.
  removeIfPresent(transfer.filePath);
  return files.moveItemAtPath(transfer.tempPath, transfer.filePath);
}

// ---- Finishing ----

void SignleDownLoad::finishPart() {
  isdownload_ = false;
  part_.request.reset();
  const bool unpacked =
      installFinishedFile(part_) && TalvenorClient::unzipFileWithzipPath(part_.filePath, "downloaded/" + curExamid_);
  // The archive is not read again once unpacked; one that does not unpack
  // is dropped so that the next start fetches the part afresh.
  removeIfPresent(part_.filePath);
  if (!unpacked) {
    failPart(PartialFile::kDiscard);
    return;
  }
  // The next index is saved before the next start, so a later run resumes after this part.
  ++index_;
  writeResumeIndex(index_);
  const int count = mut_arr_ ? static_cast<int>(mut_arr_->count()) : 0;
  // After the last part no ADDPROGRESS is posted; the start below posts SETPROGRESS instead.
  if (index_ != count) {
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kAddProgressNotification, Value(),
        platform::Dictionary::make({{kAmongKey, Value(platform::format("%d", count))}}));
  }
  isStop_ = true;
  // Starts the next part from the index just saved, or reports the bank complete; pasuse_ still
  // gates the fetch.
  startDownLoad(mut_arr_, curExamid_);
}

void SignleDownLoad::finishUpdateFile() {
  // Moved out so isFetching turns false and later callbacks of this request find no Transfer.
  std::shared_ptr<WireHTTPRequest> request = std::move(update_.request);
  if (!installFinishedFile(update_)) {
    failUpdateFile();
    return;
  }
  // The delegate is held weakly; if it is gone, no one is told.
  if (std::shared_ptr<SignleDownLoadDelegate> receiver = delegate()) receiver->downLoadFinish(update_.filePath);
  if (request && !request->isCancelled() && !request->complete()) request->cancel();
}

void SignleDownLoad::fail(Transfer& transfer, PartialFile partial) {
  if (&transfer == &part_) {
    failPart(partial);
  } else {
    failUpdateFile();
  }
}

void SignleDownLoad::failPart(PartialFile partial) {
  // The resume record stays at the failing index, so the next start tries this part again.
  isStop_ = true;
  isdownload_ = false;
  part_.refused = true;
  writeResumeIndex(index_);
  if (part_.request) {
    std::shared_ptr<WireHTTPRequest> request = std::move(part_.request);
    if (!request->isCancelled()) request->clearDelegatesAndCancel();
  }
  // The length check is ignored; the file is only closed.
  closePartialFile(part_);
  if (partial == PartialFile::kDiscard) removeIfPresent(part_.tempPath);
  // The finished file is only ever made whole at the finish; what is there
  // now is the empty placeholder made at the start.
  removeIfPresent(part_.filePath);
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      kDownloadFailedNotification, Value(),
      platform::Dictionary::make({{"examid", Value(curExamid_)}, {"index", Value(platform::format("%d", index_))}}));
  if (std::shared_ptr<SignleDownLoadDelegate> receiver = delegate()) receiver->downLoadFailed(curExamid_);
}

void SignleDownLoad::failUpdateFile() {
  update_.refused = true;
  if (update_.request) {
    std::shared_ptr<WireHTTPRequest> request = std::move(update_.request);
    if (!request->isCancelled()) request->clearDelegatesAndCancel();
  }
  // The update's partial file is closed here but not removed.
  closePartialFile(update_);
  // Reports the update's bank, which may differ from the part's.
  if (std::shared_ptr<SignleDownLoadDelegate> receiver = delegate()) receiver->downLoadFailed(updateExamId_);
}

// ---- Stopping ----

void SignleDownLoad::requestStop() {
  // isStop_ keeps a stop that follows a finish or a failure from cancelling anything.
  if (part_.request && !isStop_) {
    isStop_ = true;
    part_.request->clearDelegatesAndCancel();
    part_.request.reset();
  }
  // The bytes that arrived are in the partial file already; the next start
  // resumes after them.
  closePartialFile(part_);
}

void SignleDownLoad::clear() {
  // No request is cancelled; only the shared slot is emptied, and this object lives on while any
  // shared_ptr to it remains.
  curSize_ = 0;
  allSize_ = 0;
  progress_ = 0;
  part_.filePath.clear();
  part_.tempPath.clear();
  std::lock_guard guard(sharedLock());
  sharedInstance().reset();
}

}  // namespace talvenor
