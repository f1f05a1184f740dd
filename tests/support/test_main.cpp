// The main of every test executable: the thread that runs main is the
// program's main thread, as on the phone.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
