// Gives a test its own empty sandbox: a fresh temporary home folder made the
// current sandbox, with the standard user defaults reopened on it, and both
// put back and the folder deleted when the test ends, once no work is left
// on other threads (the test fails when some outlives it by ten seconds).
//
// ScopedSandbox is the RAII form for use inside a test body or another
// fixture; SandboxTest is a GoogleTest fixture holding one.
//
// Thread safety: create and destroy on the test's main thread, while no other
// thread uses the sandbox or the defaults.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/sandbox.h"

namespace talvenor::testing {

class ScopedSandbox final {
 public:
  ScopedSandbox();
  ~ScopedSandbox();
  ScopedSandbox(const ScopedSandbox&) = delete;
  ScopedSandbox& operator=(const ScopedSandbox&) = delete;

  const platform::Sandbox& sandbox() const { return *sandbox_; }
  const std::string& home() const { return sandbox_->home(); }
  std::string documents() const { return sandbox_->documents(); }
  std::string caches() const { return sandbox_->caches(); }
  std::string temporary() const { return sandbox_->temporary(); }

 private:
  std::shared_ptr<platform::Sandbox> previous_;
  std::shared_ptr<platform::Sandbox> sandbox_;
};

class SandboxTest : public ::testing::Test {
 protected:
  const ScopedSandbox& sandbox() const { return sandbox_; }

 private:
  ScopedSandbox sandbox_;
};

}  // namespace talvenor::testing
