/*
 * Serves the analytics collector. answer deciphers each upload with rc4 and, when the header says
 * "rc4,gzip", checks the length prefix and inflates it with gunzip. A parsed JSON array is kept in
 * batches_; anything else is counted as refused. The reply is the one setReply chose. Deciphering
 * and parsing happen before the lock is taken, while recording and reading the reply happen under
 * it, so each upload sees one consistent setReply.
 */
#include "peers/pim_collector.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "peers/peer_endpoints.h"
#include "platform/foundation/collections.h"
#include "platform/security/cryptor.h"

namespace talvenor::peers {

namespace {

// RC4 is symmetric, so the Encrypt operation also deciphers. An empty input is returned unchanged
// without calling crypt, and the output is cut to the number of bytes crypt reports as moved.
std::string rc4(const std::string& bytes, const std::string& key) {
  if (bytes.empty()) return bytes;
  platform::Data out(bytes.size());
  std::size_t moved = 0;
  platform::crypt(platform::CryptOperation::Encrypt, platform::CryptAlgorithm::RC4, 0,
                  platform::ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), {},
                  platform::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out, &moved);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(moved));
}

std::optional<std::string> gunzip(const std::string& bytes) {
  z_stream stream{};
  // 31 asks zlib for a gzip wrapper (window bits 15 plus 16). Only a complete stream ending in
  // Z_STREAM_END gives a result; truncated or corrupt input gives nullopt.
  if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Output beyond 64 MiB (64 << 20 bytes) is treated as a data error, which ends the loop and
    // gives nullopt.
    if (out.size() > (64u << 20)) rc = Z_DATA_ERROR;
  }
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// `name` must be lower-case, since only the header names are lowered. The first match wins, and an
// absent header gives an empty string.
std::string headerValue(const serving::RecordedRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == name) return value;
  }
  return {};
}

}  // namespace

std::vector<platform::ArrayRef> PimCollector::batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

int PimCollector::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

void PimCollector::setReply(platform::DictionaryRef reply, bool enciphered) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
  enciphered_ = enciphered;
}

void PimCollector::clear() {
  std::lock_guard lock(mutex_);
  batches_.clear();
  refused_ = 0;
  reply_ = nullptr;
  enciphered_ = false;
}

serving::Reply PimCollector::answer(const serving::Exchange& exchange) {
  const std::string encoding = headerValue(exchange.request, "content-encoding");
  std::string text = rc4(exchange.request.body, key_);
  // The encoding must match exactly; any other value, or none, refuses the upload. With gzip, the
  // first four deciphered bytes are a big-endian length that the inflated text must equal: 00 00
  // 01 2C requires exactly 300 bytes.
  bool readable = encoding == "rc4" || encoding == "rc4,gzip";
  if (readable && encoding == "rc4,gzip") {
    const auto inflated = text.size() >= 4 ? gunzip(text.substr(4)) : std::nullopt;
    const std::uint32_t length = text.size() >= 4 ? (std::uint32_t(std::uint8_t(text[0])) << 24) |
                                                        (std::uint32_t(std::uint8_t(text[1])) << 16) |
                                                        (std::uint32_t(std::uint8_t(text[2])) << 8) |
                                                        std::uint32_t(std::uint8_t(text[3]))
                                                  : 0;
    readable = inflated && inflated->size() == length;
    if (readable) text = *inflated;
  }
  // Only a JSON array is kept. Any text for which asArray gives null is counted as refused and
  // answered with 400.
  const platform::ArrayRef batch = readable ? serving::parseJson(text).asArray() : nullptr;
  std::lock_guard lock(mutex_);
  if (!batch) {
    ++refused_;
    serving::Reply refusal;
    refusal.status = 400;
    refusal.body = "unreadable upload";
    return refusal;
  }
  batches_.push_back(batch);
  serving::Reply reply;
  reply.contentType = "json";
  reply.body = serving::jsonText(platform::Value(reply_ ? reply_ : platform::Dictionary::make()));
  if (enciphered_) {
    reply.body = rc4(reply.body, key_);
    reply.headers.emplace_back("Content-Encoding", "rc4");
  }
  return reply;
}

void addPimCollectorEndpoints(serving::Routes& routes, PimCollector& collector) {
  routes.add("POST", PimCollector::kPath, [&collector](const serving::Exchange& exchange) {
    return collector.answer(exchange);
  });
}

}  // namespace talvenor::peers
