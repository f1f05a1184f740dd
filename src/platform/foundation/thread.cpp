#include "platform/foundation/thread.h"

#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/foundation/collections.h"

namespace talvenor::platform {

namespace {

// Made once and never destroyed: detached threads may ask for them while
// the process exits.
std::mutex& mainIdMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::thread::id& mainId() {
  static auto* id = new std::thread::id;
  return *id;
}

// Static initialisation runs on the process's first thread: that is the
// main thread unless the program says otherwise before starting others.
const bool g_mainRecorded = [] {
  std::lock_guard lock(mainIdMutex());
  mainId() = std::this_thread::get_id();
  return true;
}();

std::thread::id mainThreadId() {
  std::lock_guard lock(mainIdMutex());
  return mainId();
}

// Thrown by Thread::exit() and caught at the bottom of the thread.
struct ExitThread {};

// The calling thread's object. When a thread ends, its object is marked
// finished and its loop abandoned, so that calls waiting for that loop are
// released even while others still hold the object.
struct CurrentThreadSlot {
  std::shared_ptr<Thread> thread;
  std::function<void()> onExit;
  ~CurrentThreadSlot() {
    if (onExit) onExit();
  }
};
thread_local CurrentThreadSlot t_current;

// Wakes whoever waits for a call queued on another thread's loop, once the
// call has run or was dropped unrun.
struct CallDone {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  void wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
  }
};
struct SignalOnDestroy {
  explicit SignalOnDestroy(std::shared_ptr<CallDone> s) : state(std::move(s)) {}
  SignalOnDestroy(const SignalOnDestroy&) = delete;
  SignalOnDestroy& operator=(const SignalOnDestroy&) = delete;
  std::shared_ptr<CallDone> state;
  ~SignalOnDestroy() {
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->changed.notify_all();
  }
};

}  // namespace

Thread::Thread(std::string name, std::function<void()> entry, bool isMain)
    : isMain_(isMain), name_(std::move(name)), entry_(std::move(entry)) {}

Thread::~Thread() = default;

std::shared_ptr<Thread> Thread::create(std::string name, std::function<void()> entry) {
  return std::shared_ptr<Thread>(new Thread(std::move(name), std::move(entry), false));
}

std::shared_ptr<Thread> Thread::detachNewThread(std::string name, std::function<void()> entry) {
  auto thread = create(std::move(name), std::move(entry));
  thread->start();
  return thread;
}

void Thread::start() {
  State expected = State::Created;
  if (isMain_ || !state_.compare_exchange_strong(expected, State::Executing)) return;
  std::thread([self = shared_from_this()] { threadMain(self); }).detach();
}

void Thread::threadMain(std::shared_ptr<Thread> thread) {
  t_current.thread = thread;
  t_current.onExit = [weak = std::weak_ptr<Thread>(thread)] {
    if (auto t = weak.lock()) t->finish();
  };
  std::function<void()> entry;
  {
    std::lock_guard lock(thread->mutex_);
    entry.swap(thread->entry_);
  }
  thread.reset();  // the slot holds the thread from here
  try {
    if (entry) entry();
  } catch (const ExitThread&) {
  }
  entry = nullptr;
  t_current.thread->finish();
}

void Thread::finish() {
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::Finished) return;
    state_ = State::Finished;
    loop = runLoop_;
  }
  if (loop) loop->abandon();
}

std::shared_ptr<Thread> Thread::current() {
  if (t_current.thread) return t_current.thread;
  if (std::this_thread::get_id() == mainThreadId()) {
    t_current.thread = mainThread();
    return t_current.thread;
  }
  // A thread the program did not start through Thread (a dispatch worker,
  // a test's own thread).
  std::shared_ptr<Thread> thread(new Thread("", {}, false));
  thread->state_ = State::Executing;
  t_current.thread = thread;
  t_current.onExit = [weak = std::weak_ptr<Thread>(thread)] {
    if (auto t = weak.lock()) t->finish();
  };
  return thread;
}

std::shared_ptr<Thread> Thread::mainThread() {
  static const auto* main = [] {
    auto* thread = new std::shared_ptr<Thread>(new Thread("main", {}, true));
    (*thread)->state_ = State::Executing;
    return thread;
  }();
  return *main;
}

bool Thread::isMainThread() { return std::this_thread::get_id() == mainThreadId(); }

void Thread::setUpMainThread() {
  (void)g_mainRecorded;
  {
    std::lock_guard lock(mainIdMutex());
    mainId() = std::this_thread::get_id();
  }
  t_current.thread = mainThread();
}

void Thread::sleepForTimeInterval(double seconds) {
  if (!(seconds > 0)) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Thread::exit() { throw ExitThread{}; }

std::string Thread::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void Thread::setName(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

DictionaryRef Thread::threadDictionary() {
  std::lock_guard lock(mutex_);
  if (!dictionary_) dictionary_ = Dictionary::make();
  return dictionary_;
}

std::shared_ptr<RunLoop> Thread::runLoop() {
  bool finished;
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (!runLoop_) runLoop_ = RunLoop::make(isMain_);
    loop = runLoop_;
    finished = state_ == State::Finished;
  }
  if (finished) loop->abandon();
  return loop;
}

void performOnThread(const std::shared_ptr<Thread>& thread, std::function<void()> fn, bool waitUntilDone,
                     const std::vector<RunLoopMode>& modes) {
  if (!thread || !fn) return;
  if (waitUntilDone && thread == Thread::current()) {
    fn();
    return;
  }
  if (thread->isFinished()) return;
  auto loop = thread->runLoop();
  if (!waitUntilDone) {
    loop->perform(std::move(fn), modes);
    return;
  }
  auto state = std::make_shared<CallDone>();
  auto signal = std::make_shared<SignalOnDestroy>(state);
  loop->perform([fn = std::move(fn), signal = std::move(signal)] { fn(); }, modes);
  state->wait();
}

void performOnMainThread(std::function<void()> fn, bool waitUntilDone, const std::vector<RunLoopMode>& modes) {
  performOnThread(Thread::mainThread(), std::move(fn), waitUntilDone, modes);
}

}  // namespace talvenor::platform
