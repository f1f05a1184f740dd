// A thread whose run loop serves work for the rest of the process: a source
// that never fires keeps the loop from running out of work, so it never
// returns; work reaches it only through performOnThread or its run loop.
// At exit each such thread leaves its loop before the process's static
// objects (the run-loop modes among them) are destroyed under it.
//
// Thread safety: callable from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/thread.h"

namespace talvenor::platform {

// Starts a new thread named `name` serving its run loop until the process
// ends. `beforeLeaving`, when given, runs on the thread once its loop has
// ended at exit (to free what the thread's libraries keep per thread).
// Callers keep the result for the life of the process.
std::shared_ptr<Thread> startPermanentRunLoopThread(std::string name, std::function<void()> beforeLeaving = {});

}  // namespace talvenor::platform
