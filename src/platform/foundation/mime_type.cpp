/*
 * Maps a file-name extension to its MIME type by a case-insensitive linear scan of a fixed table.
 * An extension the table does not hold yields nullopt, so each caller picks its own fallback.
 */
#include "platform/foundation/mime_type.h"

#include <array>
#include <utility>

#include "platform/foundation/text.h"

namespace talvenor::platform {

namespace {

// Several extensions share one type (htm and html, jpg and jpeg, tif and tiff). Adding an entry
// also means raising the count 29 in the array's type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 29> kTypesByExtension{{
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"xml", "text/xml"},
    {"js", "application/javascript"},
    {"json", "application/json"},
    {"plist", "application/x-plist"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"gz", "application/x-gzip"},
    {"tar", "application/x-tar"},
    {"rtf", "text/rtf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ico", "image/vnd.microsoft.icon"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"wav", "audio/wav"},
    {"mp4", "video/mp4"},
    {"mov", "video/quicktime"},
    {"m4v", "video/x-m4v"},
}};

}  // namespace

std::optional<std::string> preferredMIMETypeForPathExtension(std::string_view extension) {
  // Lowercasing first makes "PNG" and "png" match, since every key in the table is lowercase.
  const std::string lower = lowercaseString(extension);
  for (const auto& [known, type] : kTypesByExtension) {
    if (known == lower) return std::string(type);
  }
  return std::nullopt;
}

}  // namespace talvenor::platform
