/*
 * Wraps OpenSSL for the HTTP servers. TlsServerContext::create builds an SSL_CTX from a PEM or DER
 * certificate and key. TlsConnection overrides the HttpConnection byte hooks, so every receive or
 * send first runs handshake(), which does its work once, lazily, on the serving thread. In
 * kWhenClientOffers mode a peeked first byte chooses between TLS and plain reads through the base
 * class. endSession tears the session down and leaves ssl_ null.
 */
#include "http/tls_connection.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/socket.h>

#include <csignal>

#include <memory>

namespace talvenor::serving {

namespace {

// The first byte of a TLS record that carries a handshake.
constexpr unsigned char kTlsHandshakeRecord = 0x16;

// A PEM block marker anywhere in the text selects PEM parsing; all other bytes go to the DER
// parser.
bool isPEM(std::string_view text) { return text.find("-----BEGIN ") != std::string_view::npos; }

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

std::unique_ptr<BIO, BioFree> memoryBio(std::string_view bytes) {
  // The BIO reads the caller's bytes in place, so they must outlive it; the unique_ptr frees it
  // once parsing is done.
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

X509* parseCertificate(std::string_view bytes) {
  if (isPEM(bytes)) {
    auto bio = memoryBio(bytes);
    return bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
  return d2i_X509(nullptr, &cursor, static_cast<long>(bytes.size()));
}

EVP_PKEY* parsePrivateKey(std::string_view bytes) {
  if (isPEM(bytes)) {
    auto bio = memoryBio(bytes);
    return bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
  return d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(bytes.size()));
}

}  // namespace

std::shared_ptr<TlsServerContext> TlsServerContext::create(std::string_view certificate, std::string_view privateKey,
                                                           std::string* error) {
  SSL_CTX* native = SSL_CTX_new(TLS_server_method());
  if (!native) {
    *error = "cannot make a TLS context";
    return nullptr;
  }
  // Owned before parsing, so each early return frees the SSL_CTX through the destructor.
  std::shared_ptr<TlsServerContext> context(new TlsServerContext(native));
  X509* parsedCertificate = parseCertificate(certificate);
  EVP_PKEY* parsedKey = parsePrivateKey(privateKey);
  const bool loaded = parsedCertificate && parsedKey && SSL_CTX_use_certificate(native, parsedCertificate) == 1 &&
                      SSL_CTX_use_PrivateKey(native, parsedKey) == 1 && SSL_CTX_check_private_key(native) == 1;
  // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so the parsed
  // objects are released whichever way loading went. Both free functions accept null.
  X509_free(parsedCertificate);
  EVP_PKEY_free(parsedKey);
  // Parse and load failures leave entries on OpenSSL's per-thread error queue; clearing them keeps
  // later error checks on this thread from seeing them.
  ERR_clear_error();
  if (!loaded) {
    *error = "the server certificate or its private key cannot be used";
    return nullptr;
  }
  return context;
}

TlsServerContext::~TlsServerContext() { SSL_CTX_free(context_); }

bool TlsServerContext::requireClientCertificate(std::string_view certificate) {
  X509* expected = parseCertificate(certificate);
  // The store takes its own reference, so expected is freed either way. Peer verification is
  // switched on only when the certificate went in.
  const bool added = expected && X509_STORE_add_cert(SSL_CTX_get_cert_store(context_), expected) == 1;
  X509_free(expected);
  if (added) SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  return added;
}

TlsConnection::TlsConnection(int fd, int number, std::shared_ptr<TlsServerContext> context, Mode mode)
    : HttpConnection(fd, number), context_(std::move(context)), mode_(mode) {}

TlsConnection::~TlsConnection() { close(false); }

bool TlsConnection::handshake() {
  // Runs once: later calls return the first outcome, so after a failed handshake every receive and
  // send keeps answering -1.
  if (started_) return handshakeSucceeded_;
  started_ = true;
  if (mode_ == Mode::kWhenClientOffers) {
    unsigned char first = 0;
    // Waits for the client's first byte without taking it; a drop() ends
    // the wait with nothing read.
    if (::recv(fd(), &first, 1, MSG_PEEK) != 1) return false;
    // A first byte that is not a handshake leaves ssl_ null, so receiveSome and sendSome fall
    // through to the plain path. The peeked byte stays in the socket for the HTTP reader.
    if (first != kTlsHandshakeRecord) {
      handshakeSucceeded_ = true;
      return true;
    }
  }
  // libssl writes to the socket itself, without the no-signal flag the
  // plain path sends with: a client that hangs up (one that refuses the
  // certificate, say) must not raise SIGPIPE in the process. Blocked on
  // this serving thread, the signal stays pending and the write fails.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  ssl_ = SSL_new(context_->native());
  if (!ssl_ || SSL_set_fd(ssl_, fd()) != 1) return false;
  // From here secure() reports true, even if SSL_accept then fails.
  secure_ = true;
  handshakeSucceeded_ = SSL_accept(ssl_) == 1;
  ERR_clear_error();
  return handshakeSucceeded_;
}

long TlsConnection::receiveSome(char* buffer, std::size_t size) {
  if (!handshake()) return -1;
  if (!ssl_) return HttpConnection::receiveSome(buffer, size);
  return SSL_read(ssl_, buffer, static_cast<int>(size));
}

long TlsConnection::sendSome(const char* bytes, std::size_t size) {
  if (!handshake()) return -1;
  if (!ssl_) return HttpConnection::sendSome(bytes, size);
  return SSL_write(ssl_, bytes, static_cast<int>(size));
}

void TlsConnection::endSession(bool graceful) {
  if (!ssl_) return;
  // close_notify is sent only on a graceful close of an established session. The session is freed
  // either way and ssl_ nulled, so a second call does nothing.
  if (graceful && handshakeSucceeded_) SSL_shutdown(ssl_);
  SSL_free(ssl_);
  ssl_ = nullptr;
}

}  // namespace talvenor::serving
