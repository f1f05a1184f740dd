/*
 * Holds the process-wide archive class table, a function-local static whose name map is touched
 * only under its mutex.
 */
#include "platform/foundation/keyed_archive.h"

namespace talvenor::platform {

ArchiveClassRegistry& ArchiveClassRegistry::shared() {
  static ArchiveClassRegistry registry;
  return registry;
}

void ArchiveClassRegistry::registerClass(std::string name, ArchiveClass archiveClass) {
  std::lock_guard lock(mutex_);
  classes_[std::move(name)] = std::move(archiveClass);
}

std::optional<ArchiveClass> ArchiveClassRegistry::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto found = classes_.find(name);
  if (found == classes_.end()) return std::nullopt;
  // Answers a copy, unaffected by later registrations.
  return found->second;
}

}  // namespace talvenor::platform
