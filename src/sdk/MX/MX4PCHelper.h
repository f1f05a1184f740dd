// MX4PCHelper: the analytics upload's byte tools: the RC4 cipher with the
// analytics key (enciphering and deciphering are the same operation, in
// place), and gzip compression (window bits 31) with its inverse (window
// bits 47: a gzip or zlib header).
//
// The cipher only obfuscates what the collector's wire format requires;
// the key is a setting (MX4PCUploadSettings), never logged.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

class MX4PCHelper final {
 public:
  MX4PCHelper() = delete;

  // RC4 over the data in place with the configured analytics key. False,
  // with the data as it was, when the cipher refused the key (longer than
  // RC4 takes): the caller must not send the data as enciphered.
  [[nodiscard]] static bool ChiperRC4(platform::Data& data);
  // The same with `key` (its bytes; an empty key leaves the data as it is).
  [[nodiscard]] static bool ChiperRC4(platform::Data& data, std::string_view key);
  // 0 and *out the gzip stream; -1 for empty input, no out slot or a
  // failure.
  static int GZip(const platform::Data& in, platform::Data* out);
  // 0 and *out the inflated bytes; -1 unless the stream ends properly.
  static int GUnzip(const platform::Data& in, platform::Data* out);
  // The hardware address of "en0" from the device's settings, or the text
  // "if_nametoindex failure" when the device has none (sent as it is).
  static std::string getMacAddress();
};

}  // namespace talvenor
