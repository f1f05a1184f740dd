/*
 * Returns the path of the "Device" folder under the sandbox home, creating it with owner-only
 * permissions when nothing is there yet. Callers get an empty string on failure.
 */
#include "platform/ui/device_folder.h"

#include <sys/stat.h>

#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"

namespace talvenor::platform {

std::string deviceFolder() {
  const std::string folder = stringByAppendingPathComponent(homeDirectory(), "Device");
  FileManager& files = FileManager::defaultManager();
  bool isDirectory = false;
  // Something at the path that is not a directory yields an empty string; it is not replaced.
  if (files.fileExistsAtPath(folder, &isDirectory)) return isDirectory ? folder : std::string();
  auto attributes = Dictionary::make({{std::string(NSFilePosixPermissions), Value(static_cast<long long>(S_IRWXU))}});
  return files.createDirectoryAtPath(folder, true, attributes) ? folder : std::string();
}

}  // namespace talvenor::platform
