// The engine's share of the network activity indicator: the count of
// requests whose read stream is scheduled, and whether the engine drives
// the indicator at all. Scheduling a stream shows the indicator; when the
// count drops to 0 the indicator is hidden 0.5 s later unless another
// request has started meanwhile, so back-to-back requests do not make it
// flicker. The indicator itself is the application's, shown and hidden on
// the main thread.
//
// A scheduled stream also counts as work in flight away from the main
// thread (BackgroundWork), so under a virtual clock time does not run past
// a request that is still exchanging bytes.
//
// Thread safety: every function may be called from any thread; the count
// and the flag are guarded by the connections lock.
#pragma once

namespace talvenor {

// A read stream was scheduled / unscheduled.
void wireRequestStreamScheduled();
void wireRequestStreamUnscheduled();

int wireRunningRequestCount();
bool wireShouldUpdateNetworkActivityIndicator();
void wireSetShouldUpdateNetworkActivityIndicator(bool update);

// Show or hide the application's indicator (on the main thread).
void wireShowNetworkActivityIndicator();
void wireHideNetworkActivityIndicator();
// Runs on the main thread: hides the indicator 0.5 s from now if no
// request is running then.
void wireHideNetworkActivityIndicatorAfterDelay();

}  // namespace talvenor
