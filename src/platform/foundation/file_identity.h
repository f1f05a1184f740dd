// FileIdentity: which file a path names and the state it was in — device,
// inode, owner, permissions, size and modification time. A holder of an
// open file compares two identities to learn whether the path still names
// the same file, untouched by a chmod, chown or a write of another size or
// time since the first was taken.
//
// Thread safety: the function has no state and may be called from any
// thread; identities are plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvenor::platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;  // file type and permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file the path names (symbolic links followed), or
// nothing when no file can be found there.
std::optional<FileIdentity> fileIdentityAtPath(const std::string& path);

}  // namespace talvenor::platform
