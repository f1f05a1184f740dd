#include "platform/security/crypto_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/security/digest.h"
#include "platform/security/random.h"

namespace talvenor::platform {
namespace {

// Detached workers may still be inside libcrypto when the program exits.
// Whatever part of the platform reaches libcrypto first, on whichever
// thread, its exit clean-up must stay off, or it frees the tables the
// worker is using.
TEST(CryptoLibraryDeathTest, TheProgramExitsCleanlyWhileAWorkerHashes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // First use of libcrypto in the fresh child: random bytes on the
        // main thread, a path that sets nothing up itself.
        randomBytes(16);
        auto* hashing = new std::atomic<bool>(false);
        std::thread([hashing] {
          for (;;) {
            digest(DigestAlgorithm::SHA256, std::string_view("worker"));
            randomBytes(16);
            hashing->store(true);
          }
        }).detach();
        while (!hashing->load()) std::this_thread::yield();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace talvenor::platform
