/*
 * Maps a file-name extension to a MIME type through the platform's tables and falls back to
 * application/octet-stream; the path form first checks that a file exists.
 */
#include "net/WireMimeTypes.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/mime_type.h"
#include "platform/foundation/string_path.h"

namespace talvenor {

std::string mimeTypeForPathExtension(std::string_view extension) {
  return platform::preferredMIMETypeForPathExtension(extension).value_or("application/octet-stream");
}

std::optional<std::string> mimeTypeForFileAtPath(const std::string& path) {
  // Only existence is checked; the file is never opened, and its type comes from the extension
  // alone.
  if (!platform::FileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
  return mimeTypeForPathExtension(platform::pathExtension(path));
}

}  // namespace talvenor
