// Progress objects: unit counts and the fraction done, and pause, resume
// and cancel reaching their handlers once per change.
#include <gtest/gtest.h>

#include "platform/foundation/progress.h"

namespace talvenor::platform {
namespace {

TEST(ProgressTest, CountsUnitsAndTellsTheFractionDone) {
  auto progress = Progress::progressWithTotalUnitCount(0);
  EXPECT_EQ(progress->fractionCompleted(), 0);  // no total yet
  progress->setTotalUnitCount(1000);
  progress->setCompletedUnitCount(250);
  EXPECT_EQ(progress->totalUnitCount(), 1000);
  EXPECT_EQ(progress->completedUnitCount(), 250);
  EXPECT_DOUBLE_EQ(progress->fractionCompleted(), 0.25);
}

TEST(ProgressTest, PauseResumeAndCancelCallTheirHandlersOncePerChange) {
  auto progress = Progress::progressWithTotalUnitCount(10);
  int paused = 0, resumed = 0, cancelled = 0;
  progress->setPausingHandler([&] { ++paused; });
  progress->setResumingHandler([&] { ++resumed; });
  progress->setCancellationHandler([&] { ++cancelled; });

  progress->resume();  // not paused: nothing
  progress->pause();
  progress->pause();
  EXPECT_TRUE(progress->isPaused());
  progress->resume();
  EXPECT_FALSE(progress->isPaused());
  progress->cancel();
  progress->cancel();
  EXPECT_TRUE(progress->isCancelled());
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace talvenor::platform
