// The check of every TALVENOR_ setting as the application launches. A value
// the reading code would refuse, pass over or misread stops the launch with
// one line per setting (SettingProblemLine): the variable, what it holds
// (never a secret's value) and what it must be. Each setting is checked
// with the parser its reading code uses, so the two never disagree.
//
// An unset or empty setting keeps its default and is no problem, except
// the keychain key, which the keychain refuses empty too. Settings of free
// text (app ids, keys and secrets, the store id, the mail domain) are used
// as they stand, so any value of theirs is usable.
//
// Thread safety: problems() reads only through its lookup and the files
// that file settings name; callable from any thread.
#pragma once

#include <string>
#include <vector>

#include "net/ServiceHosts.h"

namespace talvenor {

class LaunchSettings final {
 public:
  LaunchSettings() = delete;

  // The problem lines of the settings `lookup` gives, in the order of the
  // list of settings; empty when every setting is usable.
  static std::vector<std::string> problems(const ServiceHosts::Lookup& lookup);
  // The same for the process environment.
  static std::vector<std::string> currentProblems();
};

}  // namespace talvenor
