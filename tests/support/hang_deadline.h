// How long a test waits for something to happen before it calls the wait
// a hang.
//
// A wait returns as soon as what it waits for has happened, so the figure
// costs a passing test nothing. It stands far above what any machine takes
// for a test's work, however slow or busy (a sanitizer build on a loaded
// two-core machine), so that no verdict depends on the machine's speed, and
// below the per-case time limit (test_main.cpp), so that a hang fails
// with the waiting test's own message.
#pragma once

namespace talvenor::testing {

constexpr double kHangSeconds = 120;

}  // namespace talvenor::testing
