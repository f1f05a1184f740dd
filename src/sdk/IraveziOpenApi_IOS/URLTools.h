// URLTools: appends parameters to a URL text as its query, for the Pim
// open-API calls.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

class URLTools final {
 public:
  URLTools() = delete;

  // Characters escaped in a value besides those a URL never holds. The
  // quote is U+2019, so the plain apostrophe stays, as does "@".
  static constexpr const char* kEscapedInValues = "!*\u2019();:&=+$,/?%#[]";

  // The base, then for each parameter in the dictionary's order "?" (first)
  // or "&", the key as it stands, "=" and the value percent-escaped as
  // UTF-8. A value that is neither text nor a number adds nothing after
  // its "=". None for no base; the base as it is for no parameters.
  static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& baseUrl,
                                                    const platform::DictionaryRef& params);
};

}  // namespace talvenor
