// The heap setting (heap_setting.h) for benchmarks run by Google Benchmark:
// applied before main and printed in the run's context as "heap".
#pragma once

#include <benchmark/benchmark.h>

#include "heap_setting.h"

namespace talvenor::bench {

inline const bool kHeapSettingReported = [] {
  benchmark::AddCustomContext("heap", heapSettingText());
  return true;
}();

}  // namespace talvenor::bench
