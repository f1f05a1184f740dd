/*
 * Fills a FileIdentity from stat(), which follows symbolic links, and widens each field to a
 * fixed-width type so that two identities compare field by field with ==.
 */
#include "platform/foundation/file_identity.h"

#include <sys/stat.h>

namespace talvenor::platform {

std::optional<FileIdentity> fileIdentityAtPath(const std::string& path) {
  struct stat info {};
  // Any stat failure gives nothing, not only a missing file, for example a denied search
  // permission.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  identity.mode = static_cast<std::uint32_t>(info.st_mode);
  identity.owner = static_cast<std::uint32_t>(info.st_uid);
  identity.group = static_cast<std::uint32_t>(info.st_gid);
  identity.size = static_cast<std::int64_t>(info.st_size);
  // Seconds and nanoseconds are kept apart, so two writes within one second still differ where the
  // file system records nanoseconds.
  identity.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  identity.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

}  // namespace talvenor::platform
