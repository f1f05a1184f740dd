#include "net/WireNetworkThread.h"

#include <mutex>

#include "platform/foundation/run_loop.h"

namespace talvenor {

using platform::RunLoop;
using platform::RunLoopSource;
using platform::Thread;

namespace {

// The thread's entry: never returns.
void runRequests() {
  auto loop = RunLoop::current();
  // A source that never fires keeps the loop from running out of work.
  static auto* keepAlive = new std::shared_ptr<RunLoopSource>(RunLoopSource::create());
  loop->addSource(*keepAlive, platform::kDefaultRunLoopMode);
  for (;;) loop->run();
}

}  // namespace

std::shared_ptr<Thread> wireNetworkThread() {
  static std::once_flag once;
  // Lives until the process ends, like the thread itself.
  static std::shared_ptr<Thread>* thread = nullptr;
  std::call_once(once, [] {
    thread = new std::shared_ptr<Thread>(Thread::create("WireHTTPRequest network thread", runRequests));
    (*thread)->start();
  });
  return *thread;
}

}  // namespace talvenor
