// The names and numbers of the keyed-archive format shared by the archiver
// and the unarchiver of this folder. Not for use outside
// platform/foundation.
#pragma once

#include <string>
#include <string_view>

namespace talvenor::platform::keyed_archive_format {

inline constexpr std::string_view kArchiverKey = "$archiver";
inline constexpr std::string_view kArchiverName = "NSKeyedArchiver";
inline constexpr std::string_view kVersionKey = "$version";
inline constexpr unsigned long long kVersion = 100000;
inline constexpr std::string_view kTopKey = "$top";
inline constexpr std::string_view kObjectsKey = "$objects";
inline constexpr std::string_view kNullEntry = "$null";
inline constexpr std::string_view kClassKey = "$class";
inline constexpr std::string_view kClassNameKey = "$classname";
inline constexpr std::string_view kClassesKey = "$classes";
inline constexpr std::string_view kRootKey = "root";

inline constexpr std::string_view kObjectsField = "NS.objects";
inline constexpr std::string_view kKeysField = "NS.keys";
inline constexpr std::string_view kTimeField = "NS.time";
inline constexpr std::string_view kStringField = "NS.string";
inline constexpr std::string_view kBytesField = "NS.bytes";
inline constexpr std::string_view kDataField = "NS.data";

// Nesting past which an in-memory value is not archived (it also stops a
// value that holds itself).
inline constexpr int kMaxEncodeDepth = 512;

// Keys an object writes that begin with "$" get one more "$", so they
// cannot clash with the format's own keys.
inline std::string escapedKey(std::string_view key) {
  std::string escaped;
  if (!key.empty() && key.front() == '$') escaped += '$';
  escaped += key;
  return escaped;
}

}  // namespace talvenor::platform::keyed_archive_format
