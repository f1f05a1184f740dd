// The URL category: the parameters of a query string, and a URL for an
// address a person typed (a bare host gets "http://"; only web schemes are
// accepted).
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"

namespace talvenor {

// An immutable dictionary of the query's "key=value" pairs. Pieces that are
// not exactly one key and one value are skipped, as is a pair whose value
// holds a malformed escape; values are percent-decoded as UTF-8; a later
// pair replaces an earlier one with the same key.
platform::DictionaryRef parseURLQueryString(std::string_view query);

// The typed text trimmed of blanks (not line breaks): nullopt when nothing
// is left; "http://" + text when it names no scheme; the text itself when
// its scheme is "http" or "https" in any case; nullopt for any other scheme
// or text that is not a URL.
std::optional<platform::URL> smartURLForString(std::string_view text);

}  // namespace talvenor
