// WireHTTPRequest: filling the request body — in memory, or in a temporary
// file that is later streamed from disk — and making the HEAD companion
// that learns a download's size before the download itself runs.

#include "net/WireHTTPRequest.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/stream.h"
#include "platform/foundation/string_path.h"

namespace talvenor {

namespace {

// Files are copied into a body in pieces of this size.
constexpr std::size_t kFileCopyChunkSize = 262144;

// Writes all of `length` bytes; false when the stream refuses some.
bool writeAll(platform::OutputStream& stream, const std::uint8_t* bytes, std::size_t length) {
  // Loops because a stream may accept only part of what it is given; each pass moves past the
  // accepted bytes, so 10 bytes taken as 6 and then 4 finish in two writes. A zero or negative
  // return stops the loop at once instead of retrying the same bytes forever.
  while (length > 0) {
    const long written = stream.write(bytes, length);
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

// Makes sure one body destination exists for the current mode: an open file stream when streaming
// from disk, otherwise an in-memory Data. Existing ones are reused, so each append can call this
// first.
void WireHTTPRequest::setupPostBody() {
  if (shouldStreamPostDataFromDisk()) {
    if (postBodyFilePath().empty()) {
      // With no path given, a unique name in the temporary directory is used. The flag records
      // that the request made this file, so dropBody can remove it while leaving a caller's own
      // file in place.
      setPostBodyFilePath(platform::stringByAppendingPathComponent(platform::temporaryDirectory(),
                                                                   platform::globallyUniqueString()));
      didCreateTemporaryPostDataFile_ = true;
    }
    if (!postBodyWriteStream_) {
      postBodyWriteStream_ = platform::OutputStream::outputStreamToFileAtPath(postBodyFilePath(), false);
      // The stream stays open across appends until closePostBodyWriteStream closes and releases
      // it.
      postBodyWriteStream_->open();
    }
  } else if (!postBody()) {
    setPostBody(std::make_shared<platform::Data>());
  }
}

void WireHTTPRequest::appendPostData(const platform::Data& data) {
  setupPostBody();
  // Setup runs before this check, so even an empty append leaves a body or body file in place.
  if (data.empty()) return;
  if (shouldStreamPostDataFromDisk()) {
    writeAll(*postBodyWriteStream_, data.data(), data.size());
  } else {
    // postBody hands back the shared Data, so inserting here grows the request's body in place.
    auto body = postBody();
    body->insert(body->end(), data.begin(), data.end());
  }
}

// Copies the file through one fixed buffer, so streaming mode never holds more than one chunk in
// memory. In memory mode the body still grows by the whole file.
void WireHTTPRequest::appendPostDataFromFile(const std::string& path) {
  setupPostBody();
  auto input = platform::InputStream::inputStreamWithFileAtPath(path);
  input->open();
  std::vector<std::uint8_t> chunk(kFileCopyChunkSize);
  while (input->hasBytesAvailable()) {
    const long read = input->read(chunk.data(), chunk.size());
    // A zero or negative read ends the copy even while bytes are said to be available.
    if (read <= 0) break;
    const auto length = static_cast<std::size_t>(read);
    if (shouldStreamPostDataFromDisk()) {
      writeAll(*postBodyWriteStream_, chunk.data(), length);
    } else {
      auto body = postBody();
      body->insert(body->end(), chunk.begin(), chunk.begin() + read);
    }
  }
  input->close();
}

void WireHTTPRequest::closePostBodyWriteStream() {
  // Safe to call twice; resetting the pointer lets a later setupPostBody open a fresh stream.
  if (!postBodyWriteStream_) return;
  postBodyWriteStream_->close();
  postBodyWriteStream_.reset();
}

// Builds a HEAD companion with this request's URL and connection, authentication, proxy, timeout,
// retry and redirect settings, but no body. Headers and cookies are mutable copies, so changing
// the companion's does not touch this request's.
std::shared_ptr<WireHTTPRequest> WireHTTPRequest::HEADRequest() {
  auto head = makeRequestOfSameClass(url());
  if (auto headers = requestHeaders()) head->setRequestHeaders(headers->mutableCopy());
  if (auto cookies = requestCookies()) head->setRequestCookies(cookies->mutableCopy());
  head->setUseCookiePersistence(useCookiePersistence());
  head->setUseKeychainPersistence(useKeychainPersistence());
  head->setUseSessionPersistence(useSessionPersistence());
  head->setAllowCompressedResponse(allowCompressedResponse());
  head->setUsername(username());
  head->setPassword(password());
  head->setDomain(domain());
  head->setProxyUsername(proxyUsername());
  head->setProxyPassword(proxyPassword());
  head->setProxyDomain(proxyDomain());
  head->setProxyHost(proxyHost());
  head->setProxyPort(proxyPort());
  head->setProxyType(proxyType());
  head->setShouldPresentAuthenticationDialog(shouldPresentAuthenticationDialog());
  head->setShouldPresentProxyAuthenticationDialog(shouldPresentProxyAuthenticationDialog());
  head->setTimeOutSeconds(timeOutSeconds());
  head->setUseHTTPVersionOne(useHTTPVersionOne());
  head->setValidatesSecureCertificate(validatesSecureCertificate());
  head->setClientCertificateIdentity(clientCertificateIdentity());
  head->setClientCertificates(clientCertificates());
  head->setPACurl(PACurl());
  head->setShouldPresentCredentialsBeforeChallenge(shouldPresentCredentialsBeforeChallenge());
  head->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout());
  head->setShouldUseRFC2616RedirectBehaviour(shouldUseRFC2616RedirectBehaviour());
  head->setShouldAttemptPersistentConnection(shouldAttemptPersistentConnection());
  head->setPersistentConnectionTimeoutSeconds(persistentConnectionTimeoutSeconds());
  // With mainRequest set, the reporting methods return early, so the companion's start, headers
  // and finish never reach receivers as reports of their own.
  head->setMainRequest(self());
  head->setRequestMethod("HEAD");
  return head;
}

}  // namespace talvenor
