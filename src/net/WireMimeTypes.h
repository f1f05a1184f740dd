// The MIME type of a file, chosen by its extension from the platform's type
// tables ("application/octet-stream" for the rest).
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

// The type for a file-name extension (without the dot, any case).
std::string mimeTypeForPathExtension(std::string_view extension);

// The type for the file at the path; nullopt when no file exists there.
std::optional<std::string> mimeTypeForFileAtPath(const std::string& path);

}  // namespace talvenor
