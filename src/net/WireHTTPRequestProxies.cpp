// Finding the proxy for a request: the system settings, or a proxy
// auto-configuration file fetched over HTTP(S) or read from disk. The
// network layer does not evaluate such scripts, so a request whose
// settings name one goes on with the proxy settings it had (none).
#include <array>

#include "net/WireConnectionPool.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/text.h"
#include "platform/net/network_proxies.h"

namespace talvenor {

namespace {

constexpr std::size_t kPACReadChunk = 16384;

std::string entryString(const platform::Dictionary& entry, std::string_view key) {
  const auto& value = entry.objectForKey(key);
  return value.isAbsent() ? std::string() : value.stringValue();
}

}  // namespace

bool WireHTTPRequest::configureProxies() {
  if (isPACFileRequest_ || !proxyHost().empty() || proxyPort() != 0) return true;
  const auto requestURL = url();
  if (!requestURL) return true;

  if (PACurl().empty()) {
    auto settings = platform::copySystemProxySettings();
    auto proxies = settings ? platform::copyProxiesForURL(*requestURL, *settings) : nullptr;
    if (!proxies) {
      destroyReadStream();
      failWithError(wireError(WireInternalErrorWhileBuildingRequestType, wire_messages::kNoProxyInformation));
      return false;
    }
    if (proxies->count() == 0) return true;
    const auto first = proxies->objectAtIndex(0).asDictionary();
    if (!first) return true;
    const std::string autoConfiguration = entryString(*first, platform::kCFProxyAutoConfigurationURLKey);
    if (autoConfiguration.empty()) {
      const std::string type = entryString(*first, platform::kCFProxyTypeKey);
      if (type == platform::kCFProxyTypeNone) return true;
      setProxyHost(entryString(*first, platform::kCFProxyHostNameKey));
      setProxyPort(static_cast<int>(first->objectForKey(platform::kCFProxyPortNumberKey).longLongValue()));
      setProxyType(type);
      return true;
    }
    setPACurl(autoConfiguration);
  }
  fetchPACFile();
  return false;
}

void WireHTTPRequest::fetchPACFile() {
  const auto location = platform::URL::URLWithString(PACurl());
  if (location && location->isFileURL()) {
    // A local file is read at once, in the same pieces a stream would give.
    auto stream = platform::InputStream::inputStreamWithFileAtPath(location->path());
    platform::Data data;
    bool failed = !stream;
    if (stream) {
      stream->open();
      std::array<std::uint8_t, kPACReadChunk> buffer{};
      for (;;) {
        const long count = stream->read(buffer.data(), buffer.size());
        if (count < 0) failed = true;
        if (count <= 0) break;
        data.insert(data.end(), buffer.begin(), buffer.begin() + count);
      }
      stream->close();
    }
    if (!failed) {
      auto script = platform::stringWithData(data, platform::Encoding::UTF8);
      if (!script) script = platform::stringWithData(data, platform::Encoding::ISOLatin1);
      if (script) runPACScript(*script);
    }
    startRequest();
    return;
  }

  const std::string scheme = location ? platform::lowercaseString(location->scheme().value_or("")) : std::string();
  if (scheme != "http" && scheme != "https") {
    startRequest();
    return;
  }

  auto fileRequest = WireHTTPRequest::requestWithURL(location);
  fileRequest->isPACFileRequest_ = true;
  fileRequest->setTimeOutSeconds(timeOutSeconds());
  if (isSynchronous_) {
    fileRequest->startSynchronous();
    if (!fileRequest->error()) {
      if (auto script = fileRequest->responseString()) runPACScript(*script);
    }
    startRequest();
    return;
  }

  PACFileRequest_ = fileRequest;
  fileRequest->setQueuePriority(platform::Operation::QueuePriority::High);
  // The file request reports on the network thread; both ends go on here.
  std::weak_ptr<WireHTTPRequest> weakSelf = self();
  std::weak_ptr<WireHTTPRequest> weakFile = fileRequest;
  auto finished = [weakSelf, weakFile] {
    auto me = weakSelf.lock();
    auto file = weakFile.lock();
    if (me && file) me->finishedDownloadingPACFile(*file);
  };
  fileRequest->setCompletionBlock(finished);
  fileRequest->setFailedBlock(finished);
  {
    // This request holds a slot of the shared queue; the file request gets
    // one more so that it can run.
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    auto queue = sharedQueue();
    queue->setMaxConcurrentOperationCount(queue->maxConcurrentOperationCount() + 1);
  }
  fileRequest->startAsynchronous();
}

void WireHTTPRequest::runPACScript(const std::string& script) {
  if (script.empty()) return;
  const auto requestURL = url();
  if (!requestURL) return;
  // The platform is asked once without settings first, as the system does
  // before evaluating a script; the answer is not used.
  (void)platform::copyProxiesForURL(*requestURL, *platform::Dictionary::make());
  platform::ErrorRef scriptError;
  auto proxies = platform::copyProxiesForAutoConfigurationScript(script, *requestURL, &scriptError);
  if (scriptError || !proxies || proxies->count() == 0) return;
  const auto first = proxies->objectAtIndex(0).asDictionary();
  if (!first) return;
  setProxyHost(entryString(*first, platform::kCFProxyHostNameKey));
  setProxyPort(static_cast<int>(first->objectForKey(platform::kCFProxyPortNumberKey).longLongValue()));
  setProxyType(entryString(*first, platform::kCFProxyTypeKey));
}

void WireHTTPRequest::finishedDownloadingPACFile(WireHTTPRequest& fileRequest) {
  if (!fileRequest.error()) {
    if (auto script = fileRequest.responseString()) runPACScript(*script);
  }
  {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    auto queue = sharedQueue();
    queue->setMaxConcurrentOperationCount(queue->maxConcurrentOperationCount() - 1);
  }
  PACFileRequest_.reset();
  startRequest();
}

}  // namespace talvenor
