// RunnerDriverCommands: the runner's commands that act on the application
// as its user and the system would, through the platform's driver:
//
//   tap TEXT, tap-tag N, type N TEXT, swipe left|right|up|down,
//   drag DX DY [VX VY], back, alert TITLE, end-movie,
//   notify JSON (a remote notification arrives),
//   open-url URL [SOURCE] (another application opens URL with us).
//
// Each reads its arguments strictly and says why it could not act
// (RunnerOutcome); open-url prints whether the application took the URL.
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerDriverCommands final {
 public:
  RunnerDriverCommands() = delete;

  // Runs the command when it is one of these; none for another command.
  static std::optional<RunnerOutcome> run(const std::string& command, const std::string& argument, std::ostream& out);
  // The tag of "type N TEXT", for echoing the step: none when N is not one.
  static std::optional<int> typedTag(const std::string& argument);
};

}  // namespace talvenor
