// RunnerPhotos: the runner's `photo add [SECONDS_AGO]` and
// `picker pick N|cancel`. Nothing here takes pictures, so the runner adds
// a generated one to the photo library's saved-photos group, taken the
// given seconds before now (default 0); and it answers the image picker on
// screen as the user would, choosing photo N (from 1, oldest first) or
// cancelling.
//
// Thread safety: main thread only.
#pragma once

#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerPhotos final {
 public:
  RunnerPhotos() = delete;
  // "add [SECONDS_AGO]"; fails (saying why) for anything else or an age
  // that is not a number of seconds, at most a year.
  static RunnerOutcome photo(const std::string& argument, std::ostream& out);
  // "pick N" or "cancel"; fails (saying why) when no picker shows or photo
  // N cannot be chosen.
  static RunnerOutcome picker(const std::string& argument);
};

}  // namespace talvenor
