// The main of every test executable: the thread that runs main is the
// program's main thread, as on the phone, and its run loop is the program's
// event loop.
#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"

int main(int argc, char** argv) {
  talvenor::platform::RunLoop::setUpMainThread();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
