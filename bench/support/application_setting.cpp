// Linked into every benchmark: the process runs under the heap setting the
// application applies as it launches (platform::applyHeapSetting), applied
// before main so that both sides of a benchmark, and every process a
// benchmark starts from its own program, run under it, as the application
// does. A benchmark run by Google Benchmark prints it in its context as
// "heap".
#include <benchmark/benchmark.h>

#include "platform/foundation/heap_setting.h"

namespace {

[[maybe_unused]] const bool kApplicationSettingApplied = [] {
  talvenor::platform::applyHeapSetting();
  benchmark::AddCustomContext("heap", talvenor::platform::heapSettingText());
  return true;
}();

}  // namespace
