// Running a block after a delay on behalf of an object: the block is
// copied and the receiver performs "fireBlockAfterDelay:" with it after
// the delay, on the current thread's run loop (default mode). Pending
// calls can be cancelled through the run loop by receiver and that name.
//
// Thread safety: acts on the calling thread's run loop.
#pragma once

#include <functional>

namespace talvenor {

inline constexpr const char* kFireBlockAfterDelaySelector = "fireBlockAfterDelay:";

// REQUIRES: `receiver` identifies the object the call is made for; the
// block must not outlive what it uses (capture weakly).
void performBlockAfterDelay(const void* receiver, std::function<void()> block, double delay);

// Runs the block (what the delayed call does).
void fireBlockAfterDelay(const std::function<void()>& block);

}  // namespace talvenor
