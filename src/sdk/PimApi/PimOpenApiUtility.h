// The URL, Base64 and UTF-8 operations of the Pim SDK's utility class.
//
// Base64 follows the Pim application's decoding rules: every byte of the
// text that is neither an alphabet character nor "=" is skipped, "=" counts
// as a character of value 0, and a count of counted characters that is 0
// or not a multiple of 4 gives none; a last group ending in "==" or "="
// drops two or one byte.
//
// Thread safety: the Base64 and UTF-8 operations are pure functions; the
// URL operations are for the main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class PimOpenApiUtility final {
 public:
  // NO for none, else whether an installed application takes the URL.
  static bool canOpenURL(const std::optional<platform::URL>& url);
  // 0 when the URL was opened; -1 for none, for a URL that cannot be
  // opened (logged as "unable to open url:" and its text) and when the
  // system declined to open it.
  static int openURL(const std::optional<platform::URL>& url);

  // Four characters per three bytes, "=" padded, no line breaks; "" for
  // no bytes.
  static std::string base64EncodedStringWithData(const platform::Data& data);
  // The Base64 text of the UTF-8 bytes; none for none.
  static std::optional<std::string> base64EncodedStringWithUTF8String(const std::optional<std::string>& text);
  static std::optional<platform::Data> dataWithBase64EncodedString(std::string_view text);
  // The decoded bytes read as UTF-8 text; none when they do not decode or
  // are no UTF-8.
  static std::optional<std::string> UTF8StringWithBase64String(std::string_view text);

  // ---- Presence of Pim numbers ----
  // The presence service's URL for the numbers: the presence host's
  // "getonline" with the query "Type=1&" and "<number>:" for each number
  // in order.
  static std::string urlStringWithPimUinsArray(const platform::ArrayRef& pimUins);
  // The presence reply read: entries separated by ";", the one after the
  // last ";" ignored; the i-th entry's text from its eleventh character on
  // is "1" (the i-th number "YES") or "0" ("NO"), anything else adds
  // nothing, and so does an entry without a number or a number that is
  // neither text nor a number. A reply without ";" gives an empty
  // dictionary.
  static platform::DictionaryRef dictionaryWithReturnString(std::string_view reply, const platform::ArrayRef& pimUins);
};

}  // namespace talvenor
