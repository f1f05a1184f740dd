// A benchmark's own sandbox: a fresh temporary home folder, deleted with
// all it holds when the program exits. Every benchmark writes into
// sandboxes of this kind (or into folders named after its process), never
// into the default sandbox under $HOME, so that two runs at once, from one
// checkout or two, never share a file.
//
// Thread safety: call from the benchmark's main thread while it sets up,
// before anything else uses the sandbox or the standard user defaults.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"

namespace talvenor::bench {

namespace detail {

// The sandboxes made so far, deleted by one exit handler. The handler is
// registered after the list is made, so it runs before the list goes.
inline std::vector<std::shared_ptr<platform::Sandbox>>& sandboxesToRemove() {
  static std::vector<std::shared_ptr<platform::Sandbox>> sandboxes;
  return sandboxes;
}

}  // namespace detail

// A fresh, empty temporary sandbox, deleted when the program exits (not
// when it leaves by _Exit or crashes); nullptr when none could be made.
// It is not made current: see enterTemporarySandbox.
inline std::shared_ptr<platform::Sandbox> temporarySandbox() {
  auto sandbox = platform::Sandbox::makeTemporary();
  if (!sandbox) return nullptr;
  auto& toRemove = detail::sandboxesToRemove();
  if (toRemove.empty()) {
    std::atexit([] {
      for (const auto& made : detail::sandboxesToRemove()) made->removeFromDisk();
    });
  }
  toRemove.push_back(sandbox);
  return sandbox;
}

// A temporary sandbox as above, made the program's current one, with the
// standard user defaults opened afresh in it. The program exits when none
// can be made: falling back to the default sandbox would share its files.
inline std::shared_ptr<platform::Sandbox> enterTemporarySandbox() {
  auto sandbox = temporarySandbox();
  if (!sandbox) {
    std::fputs("no temporary sandbox could be made\n", stderr);
    std::exit(2);
  }
  platform::Sandbox::setCurrent(sandbox);
  platform::UserDefaults::resetStandardUserDefaults();
  return sandbox;
}

}  // namespace talvenor::bench
