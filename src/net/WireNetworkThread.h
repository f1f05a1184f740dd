// The request engine's one network thread. Its run loop carries every
// asynchronous request's preparation, read streams, status timers,
// cancelling and redirects. The loop is kept alive by a source that never
// fires, so it only ever returns when a request stops it (finishing a
// request does), and is then run again. When the process exits, the thread
// leaves its loop before the static objects it uses go away.
//
// Thread safety: wireNetworkThread may be called from any thread; the
// thread is made and started once even when several threads ask first.
#pragma once

#include <memory>

#include "platform/foundation/thread.h"

namespace talvenor {

std::shared_ptr<platform::Thread> wireNetworkThread();

}  // namespace talvenor
