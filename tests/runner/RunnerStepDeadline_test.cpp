// A runner step's deadline: it waits for work in flight however long it
// takes (up to its cap), but not for timers alone or for an answer held
// back on purpose, and a moment with no work between two transfers of one
// job is not taken for the end of the work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunnerStepDeadline.h"

namespace talvenor::testing {
namespace {

using Deadline = RunnerStepDeadline;

struct Sample {
  double at;       // seconds since the step began
  bool work;       // work in flight at that moment
  size_t held;     // answers the stand-in holds
  bool passed;     // what the deadline answers
};

struct Case {
  const char* name;
  std::vector<Sample> samples;
};

TEST(RunnerStepDeadlineTest, WaitsForWorkInFlightButNotForTimersOrHeldAnswers) {
  const double cap = Deadline::kSettleCapSeconds;
  const double gone = Deadline::kWorkGoneSeconds;
  const double workCap = Deadline::kWorkCapSeconds;
  const Case cases[] = {
      {"no work: ends at the short cap, not before",
       {{0, false, 0, false}, {cap - 0.01, false, 0, false}, {cap, false, 0, true}}},
      {"slow work: waited for past the short cap, up to the long one",
       {{0, true, 0, false}, {cap, true, 0, false}, {cap + 30, true, 0, false}, {workCap, true, 0, true}}},
      {"work that ends past the short cap: the step ends once it has been gone a while",
       {{0, true, 0, false}, {cap + 1, true, 0, false}, {cap + 1.5, false, 0, false},
        {cap + 1 + gone, false, 0, true}}},
      {"a moment between two transfers is not the end of the work",
       {{0, true, 0, false}, {cap + 0.95, true, 0, false}, {cap + 1, false, 0, false}, {cap + 1.05, true, 0, false},
        {cap + 1 + gone, true, 0, false}, {cap + 20, true, 0, false}}},
      {"an answer held back: work in flight waits for nothing past the short cap",
       {{0, true, 1, false}, {cap - 0.01, true, 1, false}, {cap, true, 1, true}}},
      {"an answer let go: the work goes on and is waited for",
       {{0, true, 1, false}, {cap - 1, true, 0, false}, {cap + 10, true, 0, false}}},
  };
  for (const Case& c : cases) {
    double now = 100;
    const Sample* current = nullptr;
    Deadline deadline({.workInFlight = [&] { return current->work; },
                       .heldAnswers = [&] { return current->held; },
                       .nowSeconds = [&] { return now; }});
    for (const Sample& sample : c.samples) {
      current = &sample;
      now = 100 + sample.at;
      EXPECT_EQ(deadline.passed(), sample.passed) << c.name << ", at " << sample.at << " s";
    }
  }
}

}  // namespace
}  // namespace talvenor::testing
