// The heap setting a benchmark that includes this header runs under
// (applied before main), fixed so that the figures
// do not depend on when the allocator hands memory back: glibc's malloc
// keeps freed memory in the process (the top of the heap is never trimmed)
// and serves blocks up to 32 MiB, its largest threshold, from the heap
// rather than from fresh mappings. Without it, a parse that frees its
// document pays the page faults of the next one's memory again, and the
// figure is the kernel's rather than the parser's. Both sides of such a
// benchmark, and every process it starts from its own program, run under
// the same setting; it reports the setting in its context.
#pragma once

#include <malloc.h>

#include <string>

namespace talvenor::bench {

// The setting as the benchmarks state it.
inline constexpr const char* kHeapSetting = "malloc: trim threshold 1 GiB, mmap threshold 32 MiB";

// Applies the setting; true when the allocator took it.
inline bool fixHeapSetting() {
  const bool trim = mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
  const bool mapped = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
  return trim && mapped;
}

// The setting as a line of a benchmark's report.
inline std::string heapSettingText() {
  static const bool fixed = fixHeapSetting();
  return fixed ? kHeapSetting : std::string(kHeapSetting) + " (refused by the allocator)";
}

// Applied before main, in every program that includes this header.
inline const std::string kHeapSettingApplied = heapSettingText();

}  // namespace talvenor::bench
