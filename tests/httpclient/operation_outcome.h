// What the caller's blocks of an HTTP operation saw, and blocks that
// record into it, for the operation and manager tests.
#pragma once

#include <memory>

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

// The body bytes the operation has reported read, as its progress block
// (replacing any other) sees them on the main thread. The operation writes
// its output on a thread of its own and reports progress after the bytes it
// counts are written, so once this count is reached the output may be read
// on the main thread.
inline std::shared_ptr<long long> countBytesRead(HcURLConnectionOperation& operation) {
  auto count = std::make_shared<long long>(0);
  operation.setDownloadProgressBlock([count](unsigned long, long long total, long long) { *count = total; });
  return count;
}

}  // namespace talvenor::testing
