// Keyed archiving of connection operations.
#include <mutex>

#include "httpclient/HcURLConnectionOperation.h"
#include "platform/net/url_loading_archive.h"

namespace talvenor {

namespace {

// The keys of every archived operation; encodeWithCoder and initWithCoder must use the same names
// for a stored operation to decode.
constexpr std::string_view kRequestKey = "request";
constexpr std::string_view kStateKey = "state";
constexpr std::string_view kResponseKey = "response";
constexpr std::string_view kErrorKey = "error";
constexpr std::string_view kResponseDataKey = "responseData";
constexpr std::string_view kTotalBytesReadKey = "totalBytesRead";

}  // namespace

void HcURLConnectionOperation::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // Archiving an operation stops its transfer, as the platform's does; the
  // coding interface is const, the pause is not.
  const_cast<HcURLConnectionOperation*>(this)->pause();
  std::lock_guard guard(lock_);
  coder.encodeObject(platform::archivableURLRequest(request_), kRequestKey);
  // Paused (-1) and executing (2) are both stored as ready (1); ready (1) and finished (3) are
  // stored unchanged, so an archive never holds a transfer in progress.
  const long stored = (state_ == Paused || state_ == Executing) ? static_cast<long>(Ready) : state_.load();
  coder.encodeInteger(stored, kStateKey);
  coder.encodeObject(platform::archivableURLResponse(response_), kResponseKey);
  coder.encodeObject(platform::Value(error_), kErrorKey);
  // An absent body is stored as an empty value, not as empty data, so the two cases stay distinct
  // in the archive.
  coder.encodeObject(responseData_ ? platform::Value(*responseData_) : platform::Value(), kResponseDataKey);
  coder.encodeInteger(totalBytesRead_, kTotalBytesReadKey);
}

bool HcURLConnectionOperation::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto request = platform::URLRequestFromArchivedValue(coder.decodeObjectForKey(kRequestKey));
  // With no decodable request the whole decode fails, and the registry's decoder below returns
  // null instead of an operation.
  if (!request) return false;
  setRequest(std::move(*request));
  // The stored state goes through setState and so through the state table, starting from the ready
  // state a new operation has; a stored state the table does not allow from ready is ignored.
  setState(coder.decodeIntegerForKey(kStateKey));
  std::lock_guard guard(lock_);
  response_ = platform::URLResponseFromArchivedValue(coder.decodeObjectForKey(kResponseKey));
  error_ = coder.decodeObjectForKey(kErrorKey).asObjectOf<platform::Error>();
  platform::Value data = coder.decodeObjectForKey(kResponseDataKey);
  if (const auto* bytes = data.asData()) responseData_ = *bytes;
  totalBytesRead_ = coder.decodeIntegerForKey(kTotalBytesReadKey);
  // Fields are already assigned by this point, but any failure the coder recorded still makes the
  // decode report failure.
  return !coder.error();
}

void HcURLConnectionOperation::registerArchiveClasses() {
  static std::once_flag once;
  // call_once registers the class a single time per process, even when several threads ask at
  // once.
  std::call_once(once, [] {
    platform::registerURLLoadingArchiveClasses();
    platform::ArchiveClassRegistry::shared().registerClass(
        "HcURLConnectionOperation",
        {{"NSOperation", "NSObject"},
         [](const platform::Object& object, platform::KeyedArchiver& coder) {
           // A reference dynamic_cast throws std::bad_cast if the registry hands this encoder an
           // object of another class.
           dynamic_cast<const HcURLConnectionOperation&>(object).encodeWithCoder(coder);
         },
         [](platform::KeyedUnarchiver& coder) -> platform::ObjectRef {
           // Decoding first builds a ready operation with an empty request, then replaces the
           // request, state and results from the archive.
           auto operation = operationWithRequest(platform::URLRequest());
           if (!operation->initWithCoder(coder)) return nullptr;
           return operation;
         }});
  });
}

std::set<std::string, std::less<>> HcURLConnectionOperation::archiveClassNames() {
  // The URL loading class names are included because the request and response are archived through
  // those classes.
  auto names = platform::URLLoadingArchiveClassNames();
  names.insert("HcURLConnectionOperation");
  return names;
}

}  // namespace talvenor
