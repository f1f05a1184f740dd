// Where a web view's pages come from: the text of a page file named by a
// file URL, and the script files its script elements name. Reading is
// bounded (kMaximumPageBytes) and the text is made valid UTF-8 (invalid
// bytes become U+FFFD). A script element may name a file beside the page
// by its plain file name only; nothing else of the file system is reached.
//
// Thread safety: free functions without shared state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"

namespace talvenor::platform {

inline constexpr std::size_t kMaximumPageBytes = std::size_t{8} << 20;

// The page text of `url`. Fails with NSURLErrorUnsupportedURL for a scheme
// other than "file", and with the platform's file error when the file is
// missing, unreadable, not a regular file or larger than the maximum.
std::optional<std::string> readPageSource(const URL& url, ErrorRef* error);

// The text of the script file `name` beside the page at `pageURL`; nullopt
// when the name is not a plain file name or the file cannot be read.
std::optional<std::string> readPageScript(const URL& pageURL, const std::string& name);

}  // namespace talvenor::platform
