#include "net/SignleDownLoad.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "net/ServiceHosts.h"
#include "net/WireHTTPRequest.h"
#include "net/WireNetworkQueue.h"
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

constexpr const char* kResumeIndexKey = "questionId";
constexpr const char* kFinishedMessage = "下载完成";

std::mutex& sharedLock() {
  static std::mutex lock;
  return lock;
}
std::shared_ptr<SignleDownLoad>& sharedInstance() {
  static std::shared_ptr<SignleDownLoad> instance;
  return instance;
}

// One path segment, with everything that could end or change it escaped.
std::string escapedSegment(std::string_view segment) {
  return platform::addingPercentEscapes(segment, {}, "!*'();:@&=+$,/?%#[]{}");
}

// The entry with each "/"-separated segment escaped; the separators stay.
std::string escapedEntry(std::string_view entry) {
  std::string escaped;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = entry.find('/', start);
    escaped += escapedSegment(entry.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    escaped += '/';
    start = slash + 1;
  }
  return escaped;
}

// The entry's last segment followed by "._.zip": the part's file name.
std::string partFileName(const std::string& entry) {
  return platform::lastPathComponent(entry) + "._.zip";
}

// A number of a header value, or nullopt when it is not a decimal number.
std::optional<unsigned long long> decimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  return value;
}

std::string headerValue(const platform::DictionaryRef& headers, std::string_view name) {
  if (!headers) return {};
  std::string found;
  headers->forEach([&](const std::string& key, const Value& value) {
    if (found.empty() && platform::lowercaseString(key) == platform::lowercaseString(std::string(name))) {
      found = value.stringValue();
    }
  });
  return found;
}

Data contentsOf(const std::string& path) {
  return platform::FileManager::defaultManager().contentsAtPath(path).value_or(Data{});
}

}  // namespace

std::shared_ptr<SignleDownLoad> SignleDownLoad::sampleSignleDownLoad() {
  std::lock_guard guard(sharedLock());
  std::shared_ptr<SignleDownLoad>& instance = sharedInstance();
  if (!instance) instance = std::shared_ptr<SignleDownLoad>(new SignleDownLoad());
  return instance;
}

SignleDownLoad::~SignleDownLoad() {
  for (Transfer* transfer : {&part_, &update_}) {
    if (transfer->request) transfer->request->clearDelegatesAndCancel();
  }
}

std::string SignleDownLoad::partURL(const std::string& examId, const std::string& entry) {
  return platform::format("%@/%@%@._.zip", ServiceHosts::current().packageHost(), escapedSegment(examId),
                          escapedEntry(entry));
}

// ---- Resume record ----

std::string SignleDownLoad::resumeKey(const std::string& examId) {
  const std::string userId = TalvenorClient::getUserID();
  return platform::format("%@%@", userId.empty() ? std::string("0") : userId, examId);
}

int SignleDownLoad::readResumeIndex(const std::string& examId) const {
  const std::string key = resumeKey(examId);
  platform::DictionaryRef record = TalvenorClient::readquestioninfo(key);
  if ((!record || record->empty()) && !key.starts_with("0")) {
    record = TalvenorClient::readquestioninfo("0" + examId);
  }
  if (!record || record->empty()) return 0;
  return static_cast<int>(record->objectForKey(kResumeIndexKey).integerValue());
}

void SignleDownLoad::writeResumeIndex(int index) const {
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{kResumeIndexKey, Value(platform::format("%d", index))}}),
                                  resumeKey(curExamid_));
}

// ---- Starting ----

void SignleDownLoad::startDownLoad(const platform::ArrayRef& parts, const std::string& examId) {
  isStop_ = false;
  curExamid_ = examId;
  index_ = readResumeIndex(examId);
  const int count = parts ? static_cast<int>(parts->count()) : 0;
  if (index_ >= count) {
    platform::NotificationCenter::defaultCenter()->postNotificationName(kSetProgressNotification);
    TalvenorClient::showTheMessage(kFinishedMessage);
    return;
  }
  if (!pasuse_) return;

  std::vector<Value> entries;
  for (const Value& part : *parts) entries.push_back(part);
  mut_arr_ = platform::Array::make(std::move(entries));
  const std::string entry = parts->objectAtIndex(static_cast<std::size_t>(index_)).stringValue();
  const std::string url = partURL(examId, entry);
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_examid(examId);
  cache->setDown_Url(url);

  curSize_ = 0;
  allSize_ = 0;
  part_.buffer.clear();

  const std::string name = partFileName(entry);
  if (TalvenorClient::isExistTheVideo(name, examId)) return;
  const bool partialExists = TalvenorClient::isExistTheFile(name, examId);
  std::optional<std::string> tempPath = TalvenorClient::getTempPathWithName(name, examId);
  std::optional<std::string> filePath = TalvenorClient::saveDownLoadedPathWithName(name, examId);
  if (!tempPath || !filePath) {
    // The entry or the bank id cannot name a file here.
    failPart();
    return;
  }
  part_.tempPath = *tempPath;
  part_.filePath = *filePath;

  auto request = WireHTTPRequest::requestWithURL(platform::URL::URLWithString(url));
  if (!request || !request->url()) {
    failPart();
    return;
  }
  part_.sentRange = partialExists;
  part_.refused = false;
  if (partialExists) request->addRequestHeader("Range", TalvenorClient::getTempFileBytesWith(part_.tempPath));
  request->setDelegate(shared_from_this());
  canuse_ = true;
  isdownload_ = true;
  part_.request = request;
  request->startAsynchronous();
}

void SignleDownLoad::startXmlDownload(const std::string& url, const std::string& examId) {
  netWorkQueue_ = WireNetworkQueue::queue();
  netWorkQueue_->reset();
  netWorkQueue_->setShouldCancelAllRequestsOnFailure(true);
  netWorkQueue_->go();

  if (update_.request) update_.request->clearDelegatesAndCancel();
  update_ = Transfer{};
  updateExamId_ = examId;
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
  request->setDelegate(shared_from_this());
  request->setTimeOutSeconds(kUpdateFileTimeout);
  request->setDownloadDestinationPath(update_.filePath);
  request->setTemporaryFileDownloadPath(update_.tempPath);
  request->setShouldContinueWhenAppEntersBackground(true);
  update_.request = request;
  netWorkQueue_->addOperation(request);
}

// ---- Receiving ----

bool SignleDownLoad::respondsToSelector(WireSelector selector) const {
  return selector == WireSelector::requestDidReceiveData || answersByDefault(selector);
}

SignleDownLoad::Transfer* SignleDownLoad::transferOf(const WireHTTPRequest& request) {
  if (part_.request.get() == &request) return &part_;
  if (update_.request.get() == &request) return &update_;
  return nullptr;
}

bool SignleDownLoad::acceptReply(Transfer& transfer, const WireHTTPRequest& request) {
  const int status = request.responseStatusCode();
  if (status == 200) return true;
  if (status != 206 || !transfer.sentRange) return false;
  // The rest must start where the saved bytes end.
  const std::string range = headerValue(request.responseHeaders(), "Content-Range");
  const std::size_t blank = range.find(' ');
  const std::size_t dash = range.find('-');
  if (blank == std::string::npos || dash == std::string::npos || dash < blank) return false;
  const std::optional<unsigned long long> start = decimal(std::string_view(range).substr(blank + 1, dash - blank - 1));
  std::error_code ec;
  const auto saved = std::filesystem::file_size(transfer.tempPath, ec);
  return start && !ec && *start == saved;
}

void SignleDownLoad::requestDidReceiveResponseHeaders(WireHTTPRequest& request, const platform::DictionaryRef& headers) {
  Transfer* transfer = transferOf(request);
  if (!transfer) return;
  if (!acceptReply(*transfer, request)) {
    transfer->refused = true;
    transfer->buffer.clear();
    request.clearDelegatesAndCancel();
    if (transfer == &part_) {
      failPart();
    } else {
      failUpdateFile();
    }
    return;
  }

  float current = 0;
  float total = 0;
  const std::string range = headerValue(headers, "Content-Range");
  if (!range.empty()) {
    const std::size_t blank = range.find(' ');
    const std::size_t dash = range.find('-');
    const std::size_t slash = range.find('/');
    if (blank != std::string::npos && dash != std::string::npos && dash > blank) {
      current = static_cast<float>(std::strtoull(range.c_str() + blank + 1, nullptr, 10));
    }
    if (slash != std::string::npos) total = static_cast<float>(std::strtoull(range.c_str() + slash + 1, nullptr, 10));
  } else {
    total = static_cast<float>(std::strtoull(headerValue(headers, "Content-Length").c_str(), nullptr, 10));
  }
  // A 206 continues the saved bytes; a 200 is the whole part from byte 0.
  transfer->buffer = request.responseStatusCode() == 206 ? contentsOf(transfer->tempPath) : Data{};
  if (total > 0) transfer->buffer.reserve(static_cast<std::size_t>(total));
  if (transfer == &part_) {
    curSize_ = current;
    allSize_ = total;
  }
}

void SignleDownLoad::requestDidReceiveData(WireHTTPRequest& request, const Data& data) {
  Transfer* transfer = transferOf(request);
  if (!transfer || transfer->refused) return;
  transfer->buffer.insert(transfer->buffer.end(), data.begin(), data.end());
  if (transfer == &part_) {
    curSize_ += static_cast<float>(data.size());
    progress_ = allSize_ > 0 ? curSize_ / allSize_ : 0;
  }
}

void SignleDownLoad::requestFinished(WireHTTPRequest& request) {
  Transfer* transfer = transferOf(request);
  if (!transfer || transfer->refused) return;
  if (transfer == &part_) {
    finishPart();
  } else {
    finishUpdateFile();
  }
}

void SignleDownLoad::requestFailed(WireHTTPRequest& request) {
  Transfer* transfer = transferOf(request);
  if (!transfer || transfer->refused) return;
  if (transfer == &part_) {
    failPart();
  } else {
    failUpdateFile();
  }
}

// ---- Finishing ----

void SignleDownLoad::finishPart() {
  isdownload_ = false;
  const platform::FileManager& files = platform::FileManager::defaultManager();
  files.writeData(part_.buffer, part_.filePath, true);
  part_.buffer = Data{};
  if (files.fileExistsAtPath(part_.tempPath)) files.removeItemAtPath(part_.tempPath);
  part_.request.reset();

  TalvenorClient::unzipFileWithzipPath(part_.filePath, "downloaded/" + curExamid_);
  ++index_;
  writeResumeIndex(index_);
  const int count = mut_arr_ ? static_cast<int>(mut_arr_->count()) : 0;
  if (index_ != count) {
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kAddProgressNotification, Value(),
        platform::Dictionary::make({{kAmongKey, Value(platform::format("%d", count))}}));
  }
  isStop_ = true;
  startDownLoad(mut_arr_, curExamid_);
}

void SignleDownLoad::finishUpdateFile() {
  platform::FileManager::defaultManager().writeData(update_.buffer, update_.filePath, true);
  if (platform::FileManager::defaultManager().fileExistsAtPath(update_.tempPath)) {
    platform::FileManager::defaultManager().removeItemAtPath(update_.tempPath);
  }
  std::shared_ptr<WireHTTPRequest> request = std::move(update_.request);
  update_.buffer = Data{};
  if (std::shared_ptr<SignleDownLoadDelegate> receiver = delegate()) receiver->downLoadFinish(update_.filePath);
  if (request && !request->isCancelled() && !request->complete()) request->cancel();
}

void SignleDownLoad::failPart() {
  isStop_ = true;
  isdownload_ = false;
  writeResumeIndex(index_);
  if (part_.request) {
    std::shared_ptr<WireHTTPRequest> request = std::move(part_.request);
    if (!request->isCancelled()) request->clearDelegatesAndCancel();
  }
  part_.buffer = Data{};
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      kDownloadFailedNotification, Value(),
      platform::Dictionary::make({{"examid", Value(curExamid_)}, {"index", Value(platform::format("%d", index_))}}));
  if (std::shared_ptr<SignleDownLoadDelegate> receiver = delegate()) receiver->downLoadFailed(curExamid_);
}

void SignleDownLoad::failUpdateFile() {
  if (update_.request) {
    std::shared_ptr<WireHTTPRequest> request = std::move(update_.request);
    if (!request->isCancelled()) request->clearDelegatesAndCancel();
  }
  update_.buffer = Data{};
  if (std::shared_ptr<SignleDownLoadDelegate> receiver = delegate()) receiver->downLoadFailed(updateExamId_);
}

// ---- Stopping ----

void SignleDownLoad::requestStop() {
  if (part_.request && !isStop_) {
    isStop_ = true;
    part_.request->clearDelegatesAndCancel();
    part_.request.reset();
  }
  if (!part_.buffer.empty() && !part_.tempPath.empty()) {
    platform::FileManager::defaultManager().writeData(part_.buffer, part_.tempPath, true);
  }
}

void SignleDownLoad::clear() {
  curSize_ = 0;
  allSize_ = 0;
  progress_ = 0;
  part_.filePath.clear();
  part_.tempPath.clear();
  std::lock_guard guard(sharedLock());
  sharedInstance().reset();
}

}  // namespace talvenor
