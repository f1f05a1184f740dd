// Sets environment variables for one test and restores them afterwards.
//
// Thread safety: main thread only, while no other thread reads the
// environment.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace talvenor::testing {

class ScopedEnvironment final {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->hadValue) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    save(name);
    unsetenv(name.c_str());
  }

 private:
  void save(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
  }

  struct Saved {
    std::string name;
    bool hadValue;
    std::string value;
  };
  std::vector<Saved> saved_;
};

}  // namespace talvenor::testing
