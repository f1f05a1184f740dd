// RunnerOutcome: how one runner command ended: done, or failed with the
// reason in plain words. The session prints a failure as the step's one
// line, "! could not: LINE: REASON", and counts it; a command says what it
// did on its own lines, never why it failed.
//
// Thread safety: a value; copy it freely.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talvenor {

class [[nodiscard]] RunnerOutcome final {
 public:
  static RunnerOutcome done() { return RunnerOutcome(std::nullopt); }
  // REQUIRES: reason is not empty.
  static RunnerOutcome failed(std::string reason) { return RunnerOutcome(std::move(reason)); }
  // A wrong argument: the reason, then the usage of the command's form
  // ("\"x\" is not a whole number (usage: tap-tag N)").
  static RunnerOutcome wrongArgument(std::string_view reason, std::string_view usage) {
    return failed(std::string(reason) + " (usage: " + std::string(usage) + ")");
  }
  // Done when `ok`, else failed for `reason` (for the commands of other
  // libraries, which answer a flag and say why in a string).
  static RunnerOutcome of(bool ok, std::string reason) { return ok ? done() : failed(std::move(reason)); }

  bool ok() const { return !reason_; }
  // Why the command failed; empty when it was done.
  const std::string& reason() const {
    static const std::string kNone;
    return reason_ ? *reason_ : kNone;
  }

 private:
  explicit RunnerOutcome(std::optional<std::string> reason) : reason_(std::move(reason)) {}

  std::optional<std::string> reason_;  // none when done
};

}  // namespace talvenor
