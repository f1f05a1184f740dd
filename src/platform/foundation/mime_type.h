// The platform's type tables for file-name extensions: the preferred MIME
// type of an extension, as the system's uniform type identifiers give it.
// Callers choose their own fallback for an extension the tables do not know
// (usually "application/octet-stream").
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvenor::platform {

// The preferred MIME type of a file-name extension (without the dot, any
// case); nullopt when the tables know none.
std::optional<std::string> preferredMIMETypeForPathExtension(std::string_view extension);

}  // namespace talvenor::platform
