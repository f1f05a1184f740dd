// RDJsonParser: a strict recursive-descent JSON parser over UTF-8 text. It
// gives mutable platform dictionaries and arrays, strings, exact decimal
// numbers (Number::decimal), booleans and the null value. A failure returns
// absent and leaves the reason in errorTrace(); nothing raises for bad
// input. The text ends at its first NUL byte. Quirks kept from the format
// this parser was written for: the comma between members is optional, and
// form feed and vertical tab count as white space.
//
// Thread safety: one call at a time per parser; the text must stay alive
// and unchanged during the call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/rd_json_base.h"
#include "platform/foundation/value.h"

namespace talvenor {

class RDJsonParser final : public RDJsonBase {
 public:
  RDJsonParser() = default;

  // An object or an array, or absent ("Valid fragment, but not JSON" for
  // any other value). std::nullopt stands for no text ("Input was 'nil'").
  platform::Value objectWithString(std::optional<std::string_view> text);
  // A value of any kind, or absent.
  platform::Value fragmentWithString(std::optional<std::string_view> text);

 private:
  std::uint8_t current() const { return c_ < end_ ? *c_ : 0; }
  void skipWhitespace();
  bool scanIsAtEnd();
  bool scanValue(platform::Value& out);
  bool scanRestOfLiteral(const char* rest, std::size_t length, const char* message);
  bool scanRestOfArray(platform::Value& out);
  bool scanRestOfDictionary(platform::Value& out);
  bool scanRestOfString(std::string& out);
  // Reads the rest of a string (c_ just past its opening quotation mark)
  // into *text: plain, well-formed text is viewed where it stands; a string
  // with escapes (or malformed bytes) is read into buffer, which *text then
  // views. False on a failure, recorded as scanRestOfString records it.
  bool scanString(std::string& buffer, std::string_view* text);
  bool scanUnicodeChar(char32_t& out);
  bool scanHexQuad(char32_t& out);
  bool scanNumber(platform::Value& out);
  // A string value of the text being parsed.
  platform::Value makeString(std::string_view text);

  // Longest string kept in a string of its own (its small buffer).
  static constexpr std::size_t kLongestOwnString = 15;

  const std::uint8_t* c_ = nullptr;    // next byte of the text
  const std::uint8_t* end_ = nullptr;  // the text's first NUL or its end
  std::string stringBuffer_;           // a string value being read; keeps its room
  // Entry count of the last object closed at each depth: the room the
  // next object at that depth is made with.
  std::vector<std::uint32_t> entryCountHints_;
  // The bytes of the text's long strings, shared by their values; made at
  // its first long string.
  std::shared_ptr<platform::SharedTextStore> texts_;
};

// The same parser under the Pim and Tribu SDKs' names.
using IVOSDKRDJSONParser = RDJsonParser;
using TribJsonParser = RDJsonParser;
using IVOSDKRDJSONBase = RDJsonBase;
using TribJsonBase = RDJsonBase;

}  // namespace talvenor
