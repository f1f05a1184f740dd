#include "net/WireEngineState.h"

namespace talvenor {

WireEngineState::WireEngineState() : queue(platform::OperationQueue::create()) {
  queue->setMaxConcurrentOperationCount(4);
  queue->setName("WireHTTPRequest shared queue");
}

WireEngineState& WireEngineState::shared() {
  // Lives until the process ends: the network thread may still use it
  // while other static objects go away.
  static auto* state = new WireEngineState();
  return *state;
}

}  // namespace talvenor
