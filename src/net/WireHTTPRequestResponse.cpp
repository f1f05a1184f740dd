// WireHTTPRequest: what the server sends — the status and headers, the
// keep-alive decision, the body into memory or to the receiver, the end of
// the stream, stream errors and the one retry on a new connection after a
// dropped connection.
#include <cstdlib>
#include <mutex>

#include "net/WireBandwidthThrottle.h"
#include "net/WireConnectionPool.h"
#include "net/WireContentType.h"
#include "net/WireDataCodec.h"
#include "net/WireEngineState.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireInputStream.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/net/network_errors.h"

namespace talvenor {

using platform::Date;

namespace {

// The integer after `key` in a "Keep-Alive" value ("timeout=15, max=100"),
// 0 when it is missing.
long keepAliveParameter(const std::string& value, std::string_view key) {
  const std::string lower = platform::lowercaseString(value);
  const std::size_t at = lower.find(key);
  if (at == std::string::npos) return 0;
  return std::strtol(lower.c_str() + at + key.size(), nullptr, 10);
}

std::size_t chunkSizeFor(std::uint64_t contentLength) {
  if (contentLength > 262144) return 262144;
  if (contentLength > 65536) return 65536;
  return 16384;
}

}  // namespace

void WireHTTPRequest::readResponseHeaders() {
  authenticationNeeded_ = 0;
  auto message = readStream_ ? readStream_->responseHeader() : nullptr;
  if (!message || !message->isHeaderComplete()) return;

  auto headers = message->allHeaderFields();
  responseHeaders_.store(headers);
  const int status = message->responseStatusCode();
  responseStatusCode_ = status;
  responseStatusMessage_.store(message->responseStatusLine());

  if (cacheCanServe()) {
    // Answered from the cache (a not-modified answer, say); storing again
    // renews the entry's fetch date.
    useDataFromCache();
    storeResponseInCache();
    releaseStreamAnsweredFromCache();
    return;
  }

  if (status == 401) {
    authenticationNeeded_ = 1;
  } else if (status == 407) {
    authenticationNeeded_ = 2;
  } else {
    storeBasicCredentialsAfterExchange();
  }

  std::uint32_t encoding = defaultResponseEncoding_;
  parseMimeType(nullptr, &encoding, message->headerFieldValue("Content-Type"));
  responseEncoding_ = encoding;

  applyResponseCookies(headers);
  decideRedirect(status, headers);
  if (error()) return;  // a redirect the engine refuses

  if (!needsRedirect_) {
    auto target = mainRequest();
    const bool isHEADCompanion = target != nullptr;
    if (!target) target = self();
    if (const auto length = message->headerFieldValue("Content-Length")) {
      const std::uint64_t value = std::strtoull(length->c_str(), nullptr, 10);
      if (isHEADCompanion && allowCompressedResponse() && target->showAccurateProgress() &&
          target->shouldResetDownloadProgress() && value == 20) {
        // The length of an empty gzip stream says nothing about the body.
        target->setShowAccurateProgress(false);
        target->incrementDownloadSizeBy(1);
      } else {
        target->contentLength_ = value;
        if (target->showAccurateProgress() && target->shouldResetDownloadProgress()) {
          target->incrementDownloadSizeBy(static_cast<std::int64_t>(target->contentLength_ + target->partialDownloadSize_));
        }
      }
    } else if (target->showAccurateProgress() && target->shouldResetDownloadProgress()) {
      target->setShowAccurateProgress(false);
      target->incrementDownloadSizeBy(1);
    }
  }

  if (shouldAttemptPersistentConnection_) {
    const std::string connection = platform::lowercaseString(message->headerFieldValue("Connection").value_or(""));
    const bool mayKeep = (message->version() != platform::kHTTPVersion1_0 || connection == "keep-alive") &&
                         connection != "close";
    if (mayKeep) {
      if (const auto keepAlive = message->headerFieldValue("Keep-Alive")) {
        const long timeout = keepAliveParameter(*keepAlive, "timeout=");
        const long max = keepAliveParameter(*keepAlive, "max=");
        if (max > 5) {
          connectionCanBeReused_ = true;
          persistentConnectionTimeoutSeconds_ = static_cast<double>(timeout);
        }
      } else {
        connectionCanBeReused_ = true;
      }
    }
  }

  requestReceivedResponseHeaders(headers ? headers->copy() : nullptr);
}

void WireHTTPRequest::handleBytesAvailable() {
  if (!responseHeaders()) readResponseHeaders();
  if (complete_ || !readStream_ || !readStream_->hasBytesAvailable()) return;

  std::size_t chunk = chunkSizeFor(contentLength_);
  WireBandwidthThrottle& throttle = bandwidthThrottle();
  if (throttle.isBandwidthThrottled() && throttle.maxBandwidthPerSecond() > 0) {
    chunk = std::min<std::size_t>(chunk, throttle.maxDownloadReadLength());
  }
  platform::Data buffer(chunk);
  const long count = readStream_->read(buffer.data(), chunk);
  if (count < 0) {
    handleStreamError();
    return;
  }
  if (count == 0) return;
  buffer.resize(static_cast<std::size_t>(count));

  std::optional<platform::Data> inflated;
  if (isResponseCompressed() && !shouldWaitToInflateCompressedResponses()) {
    inflated = buffer;
    if (!inflateArrivingChunk(*inflated)) return;
  }

  totalBytesRead_ += static_cast<std::uint64_t>(count);
  lastActivityTime_ = Date::now();
  incrementBandwidthUsedInLastSecond(static_cast<std::uint64_t>(count));

  if (needsRedirect_ && shouldRedirect_ && allowResumeForFileDownloads_) return;

  if (wantsReceivedData()) {
    if (inflated && inflated->empty()) return;  // inflate holds it back for the next chunk
    passOnReceivedData(inflated ? std::move(*inflated) : std::move(buffer));
    return;
  }
  const int status = responseStatusCode_;
  if (!downloadDestinationPath().empty() && status >= 200 && status < 300) {
    writeToDownloadFile(buffer, inflated ? &*inflated : nullptr);
    return;
  }
  const platform::Data& kept = inflated ? *inflated : buffer;
  if (auto data = rawResponseData()) data->insert(data->end(), kept.begin(), kept.end());
}

void WireHTTPRequest::handleStreamComplete() {
  setStatusTimer(nullptr);
  downloadComplete_ = true;
  if (!responseHeaders()) readResponseHeaders();
  if (error()) return;

  {
    std::lock_guard lock(WireEngineState::shared().progressLock);
    lastBytesSent_ = totalBytesSent_;
    if (readStream_) totalBytesSent_ = readStream_->requestBytesWrittenCount();
    complete_ = true;
    if (contentLength_ == 0) contentLength_ = totalBytesRead_.load();
    updateProgressIndicators();
    if (postBodyReadStream_) {
      postBodyReadStream_->close();
      postBodyReadStream_.reset();
    }
    dataDecompressor_.reset();
  }
  if (authenticationNeeded_ == 0 && !needsRedirect_) removeTemporaryUploadFiles();
  platform::ErrorRef fileError = finishDownloadFile();
  if (!fileError && !needsRedirect_ && authenticationNeeded_ == 0 && isResponseCompressed() &&
      shouldWaitToInflateCompressedResponses()) {
    // Inflated here, once: a body that would pass the cap fails the
    // request (a corrupt one only leaves responseData empty).
    if (auto inflateError = inflateResponseDataOnce(); WireDataCodec::isOutputLimitError(inflateError)) {
      fileError = inflateError;
    }
  }
  if (!didUseCachedResponse_) storeResponseInCache();

  {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    if (!connectionCanBeReused_) unscheduleReadStream();
    if (connectionInfo_) {
      connectionInfo_->request.reset();
      connectionInfo_->expires = Date::now().dateByAddingTimeInterval(persistentConnectionTimeoutSeconds_);
      if (!connectionCanBeReused_) {
        // The network layer keeps a finished exchange's socket for streams
        // of the same record; a connection the server said not to reuse
        // must not be found again.
        WireConnectionPool::shared().remove(connectionInfo_);
        connectionInfo_.reset();
      }
    }
  }
  if (authenticationNeeded_ == 0) destroyReadStream();

  if (needsRedirect_ || authenticationNeeded_ != 0 || didUseCachedResponse_) {
    // The event dispatcher goes on with the redirect or the challenge.
    if (authenticationNeeded_ != 0) stopRequestRunLoop();
    return;
  }
  if (fileError) {
    failWithError(fileError);
  } else {
    requestFinished();
  }
  markAsFinished();
}

void WireHTTPRequest::handleStreamError() {
  const platform::ErrorRef streamError = readStream_ ? readStream_->error() : nullptr;
  // Only an exchange that failed before its reply began is sent again: a
  // receiver of the body as it arrives would otherwise get its first bytes
  // twice, with nothing to tell the second reply from the first.
  const bool replyBegan = responseHeaders() != nullptr || totalBytesRead_ > 0;
  cancelLoad();
  if (!error()) {
    if (streamError && platform::isDroppedConnectionError(*streamError) && !replyBegan && retryUsingNewConnection()) {
      return;
    }
    failWithError(wireConnectionFailure(streamError));
  }
  checkRequestStatus();
}

bool WireHTTPRequest::retryUsingNewConnection() {
  if (retryCount_ != 0) return false;
  {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    if (connectionInfo_) {
      connectionInfo_->request.reset();
      WireConnectionPool::shared().remove(connectionInfo_);
      connectionInfo_.reset();
    }
  }
  ++retryCount_;
  startRequest();
  return true;
}

void WireHTTPRequest::updatePartialDownloadSize() {
  const std::string temporary = temporaryFileDownloadPath();
  if (!allowResumeForFileDownloads() || downloadDestinationPath().empty() || temporary.empty()) return;
  auto& files = platform::FileManager::defaultManager();
  if (!files.fileExistsAtPath(temporary)) return;
  platform::ErrorRef fileError;
  auto attributes = files.attributesOfItemAtPath(temporary, &fileError);
  if (!attributes) {
    failWithError(wireFileError(platform::format(wire_messages::kFileAttributesFormat, temporary), fileError));
    return;
  }
  partialDownloadSize_ = static_cast<std::uint64_t>(attributes->objectForKey(platform::NSFileSize).longLongValue());
}

}  // namespace talvenor
