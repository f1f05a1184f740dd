// The main of every test executable: the thread that runs main is the
// program's main thread, as on the phone, and its run loop is the program's
// event loop. An executable runs many tests in one process, each within a
// time limit of its own.
#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "support/test_time_limit.h"

int main(int argc, char** argv) {
  talvenor::platform::RunLoop::setUpMainThread();
  testing::InitGoogleTest(&argc, argv);
  talvenor::testing::installTestTimeLimit(std::chrono::seconds(TALVENOR_TEST_CASE_SECONDS));
  return RUN_ALL_TESTS();
}
