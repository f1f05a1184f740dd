/*
 * Runs every HTTP exchange on one detached I/O thread that drives a libcurl multi handle. Callers
 * on any thread post commands into a locked queue and wake the handle; the loop runs those
 * commands, performs the transfers, passes each completion to finish and then polls for up to a
 * second. Each Transfer shares a Private with the posted commands and libcurl's callbacks. The
 * callbacks get a raw pointer to it, while running_ keeps it alive from add until remove.
 * Connection pools are libcurl share handles counted by users, held by pooled transfers and by
 * leases alike.
 */
#include "platform/net/transfer_engine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <strings.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/net/network_errors.h"
#include "platform/net/url_parts.h"
#include "platform/security/crypto_library.h"

namespace talvenor::platform {

// State of one exchange, shared by the caller's Transfer, the posted commands and libcurl's
// callbacks, which all point at the same object.
struct Transfer::Private {
  TransferRequest request;
  std::weak_ptr<TransferSink> sink;
  // I/O thread only:
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* proxyHeaders = nullptr;
  std::string caBundle;
  bool bodyOpened = false;
  bool gotResponseBytes = false;
  bool peerRefused = false;
  std::atomic<bool> cancelled{false};  // set by any thread; silences the sink
  // libcurl writes its own message here on failure; finish prefers it to curl_easy_strerror when
  // it is non-empty.
  char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

// Parses one DER certificate and writes it back as PEM text; empty when the bytes don't parse, so
// a bad anchor adds nothing to the bundle.
std::string pemForDER(const Data& der) {
  const unsigned char* cursor = der.data();
  X509* cert = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
  if (!cert) return {};
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* text = nullptr;
  long length = BIO_get_mem_data(bio, &text);
  std::string out(text, static_cast<std::size_t>(length));
  BIO_free(bio);
  X509_free(cert);
  return out;
}

Data derForPEM(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // Reads only the first certificate in the text.
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!cert) return {};
  // The first i2d_X509 call with nullptr only measures; the second fills the buffer that was sized
  // from it.
  int length = i2d_X509(cert, nullptr);
  Data out(static_cast<std::size_t>(length > 0 ? length : 0));
  unsigned char* cursor = out.data();
  if (length > 0) i2d_X509(cert, &cursor);
  X509_free(cert);
  return out;
}

// The chain libcurl gathered during the handshake, leaf first.
std::vector<Data> peerChain(CURL* easy) {
  std::vector<Data> chain;
  curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &info) != CURLE_OK || !info) return chain;
  for (int i = 0; i < info->num_of_certs; ++i) {
    for (curl_slist* item = info->certinfo[i]; item; item = item->next) {
      std::string entry(item->data);
      // CERTINFO gives each certificate as a list of "Name:value" entries; only the "Cert:" entry
      // carries the PEM, and its 5-character prefix is cut off before parsing. Entries that fail
      // to parse are dropped, so the chain can be shorter than num_of_certs.
      if (entry.rfind("Cert:", 0) == 0) {
        Data der = derForPEM(entry.substr(5));
        if (!der.empty()) chain.push_back(std::move(der));
      }
    }
  }
  return chain;
}

// The sink, unless the caller cancelled the exchange.
std::shared_ptr<TransferSink> liveSink(Transfer::Private* d) {
  // Checked before the weak lock, so nothing reaches a sink after cancel even while that sink is
  // still alive.
  if (d->cancelled) return nullptr;
  return d->sink.lock();
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool hasHeader(const TransferRequest& request, const char* name) {
  for (const auto& [key, value] : request.headers) {
    // Names match without regard to case; headerValue below returns the first match.
    if (strcasecmp(key.c_str(), name) == 0) return true;
  }
  return false;
}

std::optional<std::string> headerValue(const TransferRequest& request, const char* name) {
  for (const auto& [key, value] : request.headers) {
    if (strcasecmp(key.c_str(), name) == 0) return value;
  }
  return std::nullopt;
}

// ---- libcurl callbacks (I/O thread) ----

size_t onHeader(char* data, size_t size, size_t count, void* context) {
  auto* d = static_cast<Transfer::Private*>(context);
  std::size_t length = size * count;
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // finish later passes this on, to tell whether the server had answered before a failure.
  d->gotResponseBytes = true;
  if (auto sink = liveSink(d)) sink->transferHeaderLine(line);
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto* d = static_cast<Transfer::Private*>(context);
  std::size_t length = size * count;
  d->gotResponseBytes = true;
  auto sink = liveSink(d);
  // With no sink the bytes are accepted and dropped, so libcurl carries on until cancel's remove
  // arrives.
  if (!sink) return length;
  // Pausing makes libcurl keep these bytes; Transfer::resume posts CURLPAUSE_CONT, and the same
  // bytes are offered again.
  return sink->transferBody(data, length) ? length : CURL_WRITEFUNC_PAUSE;
}

size_t onReadBody(char* buffer, size_t size, size_t count, void* context) {
  auto* d = static_cast<Transfer::Private*>(context);
  // The body is opened on the first read, so an exchange that fails before sending never opens it;
  // bodyOpened tells remove whether to close it.
  if (!d->bodyOpened) {
    d->bodyOpened = true;
    if (!d->request.body->open()) return CURL_READFUNC_ABORT;
  }
  long n = d->request.body->read(reinterpret_cast<std::uint8_t*>(buffer), size * count);
  // A negative read aborts the exchange; 0 tells libcurl the body has ended.
  return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* d = static_cast<Transfer::Private*>(context);
  // Only the upload total is reported, and never while it is 0, so the sink of a request without a
  // body hears nothing.
  if (uploaded > 0) {
    if (auto sink = liveSink(d)) sink->transferSentBytes(static_cast<std::uint64_t>(uploaded));
  }
  return 0;
}

int onConnected(void* context, char*, char*, int, int) {
  auto* d = static_cast<Transfer::Private*>(context);
  if (!d->request.peerCheck) return CURL_PREREQFUNC_OK;
  if (d->request.peerCheck(peerChain(d->easy))) return CURL_PREREQFUNC_OK;
  // peerRefused makes finish report a cancelled-authentication error instead of libcurl's abort
  // code.
  d->peerRefused = true;
  return CURL_PREREQFUNC_ABORT;
}

// The numeric form of a socket address ("127.0.0.1", "::1"); "" for
// another family.
std::string numericAddress(const curl_sockaddr& address) {
  // INET6_ADDRSTRLEN is large enough for both families.
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes = nullptr;
  if (address.family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(&address.addr)->sin_addr;
  if (address.family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(&address.addr)->sin6_addr;
  if (!bytes || !inet_ntop(address.family, bytes, text, sizeof text)) return "";
  return text;
}

curl_slist* append(curl_slist* list, const std::string& line) { return curl_slist_append(list, line.c_str()); }

// ---- The I/O thread ----

class Engine final {
 public:
  static Engine& shared() {
    // Allocated and never deleted, so the detached thread's `this` stays valid through static
    // destruction at exit.
    static Engine* engine = new Engine();  // lives until the process ends
    return *engine;
  }

  void post(std::function<void()> command) {
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(std::move(command));
    }
    // Wakes curl_multi_poll, so the command runs now rather than after the poll's one-second
    // timeout.
    curl_multi_wakeup(multi_);
  }

  // I/O thread only.
  void add(const std::shared_ptr<Transfer::Private>& d);
  void remove(const std::shared_ptr<Transfer::Private>& d);
  void acquirePool(const std::string& name);
  void releasePool(const std::string& name);

  // The connection watch: set and cleared from any thread, told on the
  // I/O thread.
  void setWatch(const ConnectionWatch::Callback* watch) {
    std::lock_guard lock(watchMutex_);
    // Stores the address of the watch's own callback member; the watch clears it again in its
    // destructor.
    watch_ = watch;
  }
  // Read only in add, so a watch set later affects only transfers added after it; openSocket still
  // checks for null because the watch may have gone by the time a socket opens.
  bool watching() {
    std::lock_guard lock(watchMutex_);
    return watch_ != nullptr;
  }
  // libcurl's socket opener while a watch lives: tells the watch, then
  // opens the socket as libcurl would.
  static curl_socket_t openSocket(void* context, curlsocktype, curl_sockaddr* address) {
    auto* engine = static_cast<Engine*>(context);
    {
      std::lock_guard lock(engine->watchMutex_);
      // Runs under watchMutex_, so the watch's destructor, calling setWatch(nullptr), waits for a
      // running callback before callback_ is destroyed.
      if (engine->watch_) (*engine->watch_)(numericAddress(*address));
    }
    // SOCK_CLOEXEC keeps the socket out of any program started with exec.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

 private:
  Engine() {
    // libcurl (and through it OpenSSL) is set up on the I/O thread, which
    // lives as long as the process: state they keep per thread at set-up
    // then never belongs to a thread that goes away.
    std::promise<void> ready;
    // `ready` is a local taken by reference; the constructor waits for set_value, so multi_ exists
    // before any post can call curl_multi_wakeup.
    thread_ = std::thread([this, &ready] {
      keepCryptoLibraryUntilExit();  // before libcurl sets OpenSSL up with clean-up at exit
      curl_global_init(CURL_GLOBAL_DEFAULT);
      multi_ = curl_multi_init();
      ready.set_value();
      loop();
    });
    ready.get_future().wait();
    // The loop never returns, so the thread is detached rather than joined.
    thread_.detach();
  }

  void loop();
  void finish(CURL* easy, CURLcode result);

  // A share handle that shares the connection cache, counted by the pooled transfers and leases
  // using it.
  struct Pool {
    CURLSH* share = nullptr;
    int users = 0;
  };

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> commands_;
  // I/O thread only:
  std::map<CURL*, std::shared_ptr<Transfer::Private>> running_;
  std::map<std::string, Pool> pools_;
  std::mutex watchMutex_;
  const ConnectionWatch::Callback* watch_ = nullptr;  // guarded by watchMutex_
};

void Engine::acquirePool(const std::string& name) {
  // operator[] creates the entry on first use.
  Pool& pool = pools_[name];
  if (!pool.share) {
    pool.share = curl_share_init();
    curl_share_setopt(pool.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  ++pool.users;
}

void Engine::releasePool(const std::string& name) {
  auto it = pools_.find(name);
  // Releasing an unknown name does nothing.
  if (it == pools_.end()) return;
  if (--it->second.users > 0) return;
  curl_share_cleanup(it->second.share);  // closes the pool's idle connections
  pools_.erase(it);
}

void Engine::add(const std::shared_ptr<Transfer::Private>& d) {
  const TransferRequest& request = d->request;
  CURL* easy = curl_easy_init();
  d->easy = easy;
  // User info is taken out of the URL, so libcurl sends no credentials from it.
  curl_easy_setopt(easy, CURLOPT_URL, urlWithoutUserInfo(request.url).c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, d.get());
  // Keeps libcurl from using signals, which a multithreaded process can't share.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, d->errorText);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Compressed bodies reach the sink as sent; only chunked transfer framing is removed.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   request.httpVersion1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, d.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, d.get());
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, d.get());
  // The proxy's reply to CONNECT doesn't reach onHeader, so the sink sees only the server's header
  // blocks.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  // Method and body.
  if (request.body) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onReadBody);
    curl_easy_setopt(easy, CURLOPT_READDATA, d.get());
    // A caller's Content-Length wins over body->length(); for example "Content-Length: 42"
    // declares 42 bytes whatever the body reports, and text that isn't a number gives 0.
    curl_off_t size = -1;  // unknown: sent chunked
    if (auto declared = headerValue(request, "Content-Length")) {
      size = static_cast<curl_off_t>(std::strtoull(declared->c_str(), nullptr, 10));
    } else if (auto known = request.body->length()) {
      size = static_cast<curl_off_t>(*known);
    }
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    // POST is set first and the verb is replaced, so a PUT with a body still reads through
    // onReadBody.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "HEAD") {
    // NOBODY makes libcurl send HEAD and not wait for a body.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // Headers: the caller's, and nothing of libcurl's own beyond framing.
  bool overProxyTunnel = request.proxy.type != ProxySettings::Type::None &&
                         request.proxy.type != ProxySettings::Type::SOCKS && startsWithNoCase(request.url, "https:");
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's form for a header with an empty value, since "Name:" would remove the
    // header.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // Proxy credentials belong to the proxy, never inside the tunnel.
    if (overProxyTunnel && startsWithNoCase(name, "Proxy-")) {
      d->proxyHeaders = append(d->proxyHeaders, line);
      continue;
    }
    d->headers = append(d->headers, line);
  }
  // A name with nothing after the colon removes libcurl's own header: no default Accept, no
  // Expect: 100-continue wait, and no form Content-Type on POST.
  if (!hasHeader(request, "Accept")) d->headers = append(d->headers, "Accept:");
  if (!hasHeader(request, "Expect")) d->headers = append(d->headers, "Expect:");
  if (request.body && !hasHeader(request, "Content-Type")) d->headers = append(d->headers, "Content-Type:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, d->headers);
  // With SEPARATE, the HTTPHEADER list goes only to the server and the proxy gets only
  // PROXYHEADER.
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  if (d->proxyHeaders) curl_easy_setopt(easy, CURLOPT_PROXYHEADER, d->proxyHeaders);

  // TLS.
  if (request.tls.validatesCertificateChain) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // Level 2 also checks that the certificate names the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  } else {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (!request.tls.anchorCertificates.empty()) {
    for (const auto& der : request.tls.anchorCertificates) d->caBundle += pemForDER(der);
    // CURL_BLOB_COPY makes libcurl copy the bytes, so a blob on the stack is enough.
    curl_blob blob{d->caBundle.data(), d->caBundle.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    // With no CA directory, the anchors take the place of the system's roots for this exchange.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  if (!request.tls.clientCertificatePEM.empty()) {
    curl_blob cert{const_cast<char*>(request.tls.clientCertificatePEM.data()),
                   request.tls.clientCertificatePEM.size(), CURL_BLOB_COPY};
    curl_blob key{const_cast<char*>(request.tls.clientPrivateKeyPEM.data()), request.tls.clientPrivateKeyPEM.size(),
                  CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_SSLCERT_BLOB, &cert);
    curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(easy, CURLOPT_SSLKEY_BLOB, &key);
    curl_easy_setopt(easy, CURLOPT_SSLKEYTYPE, "PEM");
  }
  if (request.peerCheck) {
    // Needed so that peerChain can read the chain in onConnected.
    curl_easy_setopt(easy, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, d.get());
  }

  // Proxy: only the one asked for, never the environment's.
  switch (request.proxy.type) {
    case ProxySettings::Type::None:
      // An empty proxy string turns off any proxy, including one from the environment.
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      break;
    case ProxySettings::Type::HTTP:
    case ProxySettings::Type::HTTPS:
      curl_easy_setopt(easy, CURLOPT_PROXY,
                       ("http://" + request.proxy.host + ":" + std::to_string(request.proxy.port)).c_str());
      break;
    case ProxySettings::Type::SOCKS:
      curl_easy_setopt(easy, CURLOPT_PROXY,
                       ("socks5://" + request.proxy.host + ":" + std::to_string(request.proxy.port)).c_str());
      break;
  }

  // Connections.
  if (request.connectionPool && !request.peerCheck) {
    acquirePool(*request.connectionPool);
    // The entry exists because acquirePool just made it.
    curl_easy_setopt(easy, CURLOPT_SHARE, pools_[*request.connectionPool].share);
  } else {
    // A new connection each time, closed after the exchange.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }

  if (watching()) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Engine::openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  }

  // running_ keeps the Private alive while libcurl holds raw pointers to it.
  running_[easy] = d;
  curl_multi_add_handle(multi_, easy);
}

void Engine::remove(const std::shared_ptr<Transfer::Private>& d) {
  // remove is reached from both finish and cancel; clearing easy makes the second call a no-op,
  // for example a cancel after the exchange finished.
  if (!d->easy) return;
  curl_multi_remove_handle(multi_, d->easy);
  curl_easy_cleanup(d->easy);
  running_.erase(d->easy);
  d->easy = nullptr;
  curl_slist_free_all(d->headers);
  curl_slist_free_all(d->proxyHeaders);
  d->headers = d->proxyHeaders = nullptr;
  // Closes the body only if onReadBody opened it.
  if (d->bodyOpened) d->request.body->close();
  // Mirrors add's condition, releasing exactly the pool reference add took.
  if (d->request.connectionPool && !d->request.peerCheck) releasePool(*d->request.connectionPool);
}

void Engine::finish(CURL* easy, CURLcode result) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  // A copy of the shared pointer, because remove erases the entry in running_ that owned it.
  auto d = it->second;
  ErrorRef error;
  if (d->peerRefused) {
    error = makeURLError(NSURLErrorUserCancelledAuthentication, d->request.url);
  } else if (result != CURLE_OK) {
    long osErrno = 0;
    long newConnections = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
    std::string detail = d->errorText[0] ? d->errorText : curl_easy_strerror(result);
    // Also passes whether no new connection was made and whether any response byte arrived.
    error = streamErrorForTransfer(result, osErrno, newConnections == 0, d->gotResponseBytes, detail);
  }
  // The handle, the header lists and the pool reference are freed before the sink hears of the
  // end.
  remove(d);
  if (auto sink = liveSink(d.get())) sink->transferFinished(error);
}

void Engine::loop() {
  for (;;) {
    std::deque<std::function<void()>> commands;
    {
      std::lock_guard lock(mutex_);
      // Swapped out under the lock, so the commands run unlocked and may post more, which run on
      // the next round.
      commands.swap(commands_);
    }
    for (auto& command : commands) command();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    }
    // Waits up to 1000 ms for socket activity or a wakeup from post.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace

std::shared_ptr<Transfer> Transfer::start(TransferRequest request, std::weak_ptr<TransferSink> sink) {
  auto d = std::make_shared<Private>();
  d->request = std::move(request);
  d->sink = std::move(sink);
  Engine::shared().post([d] {
    // Skipped if the caller cancelled before the I/O thread got here; cancel's remove then finds
    // no easy handle and returns.
    if (!d->cancelled) Engine::shared().add(d);
  });
  return std::shared_ptr<Transfer>(new Transfer(d));
}

// Dropping the last reference to a Transfer cancels its exchange.
Transfer::~Transfer() { cancel(); }

void Transfer::cancel() {
  auto d = d_;
  // exchange returns the previous value, so only the first cancel posts a remove.
  if (d->cancelled.exchange(true)) return;
  Engine::shared().post([d] { Engine::shared().remove(d); });
}

void Transfer::resume() {
  auto d = d_;
  Engine::shared().post([d] {
    // Does nothing once the exchange has been removed.
    if (d->easy) curl_easy_pause(d->easy, CURLPAUSE_CONT);
  });
}

std::shared_ptr<ConnectionPoolLease> ConnectionPoolLease::acquire(const std::string& pool) {
  // Commands run in the order posted, so a transfer started after acquire finds the pool already
  // counted.
  Engine::shared().post([pool] { Engine::shared().acquirePool(pool); });
  return std::shared_ptr<ConnectionPoolLease>(new ConnectionPoolLease(pool));
}

ConnectionPoolLease::~ConnectionPoolLease() {
  // The name is copied into the command, because the lease is gone by the time it runs.
  Engine::shared().post([pool = pool_] { Engine::shared().releasePool(pool); });
}

ConnectionWatch::ConnectionWatch(Callback callback) : callback_(std::move(callback)) {
  // Points at callback_; the type can be neither copied nor moved, so the address stays valid
  // until the destructor clears it.
  Engine::shared().setWatch(&callback_);
}

ConnectionWatch::~ConnectionWatch() { Engine::shared().setWatch(nullptr); }

}  // namespace talvenor::platform
