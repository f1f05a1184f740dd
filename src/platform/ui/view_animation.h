// The bookkeeping behind View's animation class methods: which animation
// block is open, and the group of layer animations each block started, so
// that its completion runs once all of them ended.
//
// Thread safety: main thread only.
#pragma once

namespace talvenor::platform {

class View;

class ViewAnimation final {
 public:
  // Called by View's setters before an animatable property changes; inside
  // an open animation block the change is recorded for the block.
  static void noteChange(View& view, const char* keyPath);
};

}  // namespace talvenor::platform
