/*
 * Applies the two glibc malloc thresholds with mallopt and records in a process-wide atomic
 * whether both took. heapSettingText reports the last application, adding "(not applied)" when it
 * failed.
 */
#include "platform/foundation/heap_setting.h"

#include <malloc.h>

#include <atomic>

namespace talvenor::platform {

namespace {

// Whether the last application of the setting took.
std::atomic<bool>& settingTook() {
  static std::atomic<bool> took{false};
  return took;
}

}  // namespace

bool applyHeapSetting() {
  // mallopt answers 1 on success; both calls run even when the first one fails.
  const bool kept = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapKeptBytes)) == 1;
  const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMappedFromBytes)) == 1;
  settingTook() = kept && mapped;
  return kept && mapped;
}

std::string heapSettingText() {
  std::string text = "malloc: trim threshold " + std::to_string(kHeapKeptBytes >> 20) + " MiB, mmap threshold " +
                     std::to_string(kHeapMappedFromBytes >> 20) + " MiB";
  return settingTook() ? text : text + " (not applied)";
}

}  // namespace talvenor::platform
