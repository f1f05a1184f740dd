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

namespace talvenor {

class RunnerPhotos final {
 public:
  RunnerPhotos() = delete;
  // "add [SECONDS_AGO]"; false for anything else or a negative age.
  static bool photo(const std::string& argument, std::ostream& out);
  // "pick N" or "cancel"; false when no picker shows or photo N cannot be
  // chosen.
  static bool picker(const std::string& argument, std::ostream& out);
};

}  // namespace talvenor
