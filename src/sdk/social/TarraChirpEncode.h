// TarraChirpEncode: the Chirp SDK's percent escaping of a string as UTF-8,
// escaping besides what a URL never holds the object-replacement character
// U+FFFC and "=,!$&'()*+;@?", line feed, the double quote, "<>#", tab,
// blank, ":" and "/". The client itself never sends these; it is kept as
// the SDK's string helper.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

class TarraChirpEncode final {
 public:
  TarraChirpEncode() = delete;
  static std::string URLEncodedString(std::string_view text);
};

}  // namespace talvenor
