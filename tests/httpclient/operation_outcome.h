// What the caller's blocks of an HTTP operation saw, and blocks that
// record into it, for the operation and manager tests.
#pragma once

#include "httpclient/HcHTTPRequestOperation.h"
#include "platform/foundation/thread.h"

namespace talvenor::testing {

struct Outcome {
  int successes = 0;
  int failures = 0;
  bool onMain = true;
  platform::Value object;
  platform::ErrorRef error;
  int calls() const { return successes + failures; }
};

inline HcHTTPRequestOperation::SuccessBlock recordSuccess(Outcome& outcome) {
  return [&outcome](const std::shared_ptr<HcHTTPRequestOperation>&, const platform::Value& object) {
    ++outcome.successes;
    outcome.object = object;
    outcome.onMain = outcome.onMain && platform::Thread::isMainThread();
  };
}

inline HcHTTPRequestOperation::FailureBlock recordFailure(Outcome& outcome) {
  return [&outcome](const std::shared_ptr<HcHTTPRequestOperation>&, const platform::ErrorRef& error) {
    ++outcome.failures;
    outcome.error = error;
    outcome.onMain = outcome.onMain && platform::Thread::isMainThread();
  };
}

}  // namespace talvenor::testing
