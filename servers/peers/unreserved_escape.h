// Percent escaping as the apps' SDKs do it for query and fragment values
// and for signatures: UTF-8, with everything but RFC 3986's unreserved
// characters (ASCII letters and digits, "-", "_", ".", "~") escaped.
//
// Thread safety: a pure function.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/percent_escape.h"

namespace talvenor::peers {

inline std::string escapedAllButUnreserved(std::string_view text) {
  return platform::addingPercentEscapes(text, {}, "!*'();:@&=+$,/?%#[]");
}

}  // namespace talvenor::peers
