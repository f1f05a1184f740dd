#include "sdk/social/TarraChirpEncode.h"

#include "platform/foundation/percent_escape.h"

namespace talvenor {

namespace {

// Escaped on top of what a URL never holds (U+FFFC, as every character
// outside ASCII, is escaped in any case).
constexpr std::string_view kAlsoEscaped = "=,!$&'()*+;@?\n\"<>#\t :/";

}  // namespace

std::string TarraChirpEncode::URLEncodedString(std::string_view text) {
  return platform::addingPercentEscapes(text, {}, kAlsoEscaped);
}

}  // namespace talvenor
