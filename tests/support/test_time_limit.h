// A time limit for each test of an executable that runs many tests in one
// process: a test still running when its limit passes is named on the
// standard error and the process ends, so a hang is reported with the name
// of the test that hung rather than as the whole executable timing out.
#pragma once

#include <chrono>

namespace talvenor::testing {

// Installs the limit as a GoogleTest listener; call once, after
// InitGoogleTest. The listener's watch thread lives until the process ends.
void installTestTimeLimit(std::chrono::seconds limit);

}  // namespace talvenor::testing
