// How the process's allocator keeps memory it is handed back. The
// application decodes replies of up to megabytes again and again (catalogue
// lists, bank menus, question sets), on the main thread and on the pool's
// workers. Under glibc's own thresholds, freeing a decoded reply gives the
// top of the heap back to the kernel, and the next reply of that size takes
// every page again through a page fault (some 700 per megabyte decoded);
// blocks above the moving mmap threshold get a mapping of their own, made
// and unmade each time. The setting keeps up to kHeapKeptBytes of freed
// heap for reuse and serves blocks up to kHeapMappedFromBytes from the
// heap, so a recurring reply reuses the pages the last one left; the cost
// is that the process stays at its peak heap (up to that much more) after
// a large reply.
//
// The application applies it as it launches (Application::launch); a
// benchmark applies the same function, so both run under one setting.
//
// Thread safety: applyHeapSetting may be called from any thread, any
// number of times.
#pragma once

#include <cstddef>
#include <string>

namespace talvenor::platform {

// Freed memory at the top of a heap kept before any is handed back.
inline constexpr std::size_t kHeapKeptBytes = std::size_t{64} << 20;
// Blocks below this come from the heap rather than from mappings of their
// own (glibc's largest threshold).
inline constexpr std::size_t kHeapMappedFromBytes = std::size_t{32} << 20;

// Applies the setting; true when the allocator took it (a sanitizer's
// allocator, say, does not).
bool applyHeapSetting();

// The setting in words, with whether the allocator took it.
std::string heapSettingText();

}  // namespace talvenor::platform
