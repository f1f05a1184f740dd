#include "support/sandbox_fixture.h"

#include <cstdlib>

#include "platform/foundation/user_defaults.h"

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
  platform::Sandbox::setCurrent(previous_);
  platform::UserDefaults::resetStandardUserDefaults();
  sandbox_->removeFromDisk();
}

}  // namespace talvenor::testing
