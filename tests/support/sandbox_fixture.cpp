#include "support/sandbox_fixture.h"

#include <cstdlib>

#include "platform/foundation/user_defaults.h"
#include "support/run_until.h"

namespace talvenor::testing {

ScopedSandbox::ScopedSandbox() {
  sandbox_ = platform::Sandbox::makeTemporary();
  if (!sandbox_) {
    ADD_FAILURE() << "cannot create a temporary sandbox";
    std::abort();
  }
  previous_ = platform::Sandbox::setCurrent(sandbox_);
  platform::UserDefaults::resetStandardUserDefaults();
}

ScopedSandbox::~ScopedSandbox() {
  // Work a test left on other threads (a timer's firing, a request under
  // way) may still read the defaults and the sandbox's folders: it ends
  // before they are put back.
  if (!runUntilBackgroundWorkEnds()) ADD_FAILURE() << "work on other threads outlived the test's sandbox";
  platform::Sandbox::setCurrent(previous_);
  platform::UserDefaults::resetStandardUserDefaults();
  sandbox_->removeFromDisk();
}

}  // namespace talvenor::testing
