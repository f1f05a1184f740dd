// TribUtility: the query serializer and parsers the Tribu client shares
// between its login replies, its authorize pages and its API calls.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/collections.h"

namespace talvenor {

// Query pairs in the order they are written.
using TribQuery = std::vector<std::pair<std::string, std::string>>;

class TribUtility final {
 public:
  TribUtility() = delete;

  // The base, then "?" (no query yet) or "&" (one already), then the pairs
  // "key=value" joined by "&". Keys are written as given; values are
  // percent-escaped as UTF-8, with "!*'();:@&=+$,/?%#[]" escaped as well.
  // An empty query leaves the separator at the end.
  static std::string serializeURL(const std::string& base, const TribQuery& params);
  // The same for a dictionary's values ("%@" of each), in its order;
  // images and byte data are left out.
  static std::string serializeURL(const std::string& base, const platform::DictionaryRef& params);

  // Splits a query or fragment at "&" and each piece at its first "=":
  // the key as written, the value percent-unescaped as UTF-8 (text after a
  // second "=" is dropped). A piece without "=" is kept as a key with an
  // empty value; a value with broken escapes or bytes that are not UTF-8
  // is left out; an empty key is skipped. A later duplicate key wins.
  static TribQuery parseURLParams(std::string_view query);
  // The pieces of a query between its "&"s, empty ones included.
  static std::vector<std::string_view> queryPieces(std::string_view query);

  // The value of the first "name=" in the URL, when it stands at the start
  // or after "?", "&" or "#"; it runs to the next "&" or the end and is
  // percent-unescaped as UTF-8. Only the first occurrence counts.
  static std::optional<std::string> getParamValueFromUrl(std::string_view url, std::string name);

  // The value of a key of parsed pairs.
  static std::optional<std::string> valueOf(const TribQuery& params, std::string_view key);
};

}  // namespace talvenor
