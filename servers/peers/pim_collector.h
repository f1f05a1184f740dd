// The analytics collector of the peer stand-in, POST "/pimconnectutil/sdk":
// deciphers each upload with the analytics key (RC4), reads the 4-byte
// length prefix and inflates the gzip stream when the upload says
// "rc4,gzip", and records each JSON array it gets. It answers with a reply
// tests set: a dictionary (usually {"cfg": ...}) sent plain or enciphered
// with "Content-Encoding" "rc4"; {} by default. Failures (status 500, an
// empty body, a dropped connection) are the routing server's knobs.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "routing/routes.h"

namespace talvenor::peers {

class PimCollector final {
 public:
  static constexpr const char* kPath = "/pimconnectutil/sdk";
  static constexpr const char* kDefaultKey = "7e05c2b9d14f83a6b2d960e1f5c7a384";

  explicit PimCollector(std::string key = kDefaultKey) : key_(std::move(key)) {}

  // Every JSON array received, oldest first.
  std::vector<platform::ArrayRef> batches() const;
  // The uploads that could not be read (bad cipher text, prefix, stream).
  int refused() const;
  void setReply(platform::DictionaryRef reply, bool enciphered);
  void clear();

  // The endpoint's answer to one upload.
  serving::Reply answer(const serving::Exchange& exchange);

 private:
  mutable std::mutex mutex_;
  std::string key_;
  std::vector<platform::ArrayRef> batches_;
  int refused_ = 0;
  platform::DictionaryRef reply_;
  bool enciphered_ = false;
};

}  // namespace talvenor::peers
