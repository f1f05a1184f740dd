// Moving a thread off a processor.
#include "platform/foundation/processor_placement.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace talvenor::platform {
namespace {

// Moves the calling thread to the processor, leaving it free to go
// anywhere it was allowed afterwards.
void visitProcessor(int processor, const cpu_set_t& allowed) {
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(processor, &only);
  // The next assertion in the test relies on the thread already running on `processor` once this
  // call returns.
  ASSERT_EQ(sched_setaffinity(0, sizeof only, &only), 0);
  // Widening the mask back does not move the thread, but it gives leaveProcessor somewhere else to
  // send it.
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

TEST(ProcessorPlacement, AThreadLeavesTheProcessorItRunsOnAndKeepsTheRest) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // With one allowed processor there is nowhere to leave to.
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "only one processor is allowed";
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (!CPU_ISSET(processor, &allowed)) continue;
    SCOPED_TRACE(processor);
    visitProcessor(processor, allowed);
    ASSERT_EQ(currentProcessor(), processor);
    // The thread must end up on another processor while its affinity mask stays equal to
    // `allowed`, as the check below confirms.
    leaveProcessor(processor);
    EXPECT_NE(currentProcessor(), processor);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &allowed));
  }
}

TEST(ProcessorPlacement, AThreadElsewhereOrWithNowhereElseToGoStays) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int here = currentProcessor();
  ASSERT_GE(here, 0);
  cpu_set_t onlyHere;
  CPU_ZERO(&onlyHere);
  CPU_SET(here, &onlyHere);
  ASSERT_EQ(sched_setaffinity(0, sizeof onlyHere, &onlyHere), 0);
  // Three cases: the processor the thread is on, with no other allowed; one it is not on; and -1.
  // In every case the thread stays put and its one-processor mask is unchanged.
  const int cases[] = {here, here + 1, -1};
  for (const int processor : cases) {
    SCOPED_TRACE(processor);
    leaveProcessor(processor);
    EXPECT_EQ(currentProcessor(), here);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &onlyHere));
  }
  // Puts back the original mask so the thread is no longer pinned to one processor.
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

}  // namespace
}  // namespace talvenor::platform
