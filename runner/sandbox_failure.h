// Why the runner's sandbox could not be opened, in words a person can act
// on, worked out from the cause the platform's error carries (the POSIX
// error underneath and the path it failed on) rather than its error code:
//
//   the sandbox /x is a file, not a folder
//   the sandbox /x/sub cannot be made: /x is a file
//   the sandbox /x cannot be made: permission denied on /x/Documents
//
// Thread safety: reads the file system; call from one thread.
#pragma once

#include <string>

#include "platform/foundation/error.h"

namespace talvenor::runner {

// `home` is the sandbox asked for ("" for a temporary one); `error` what
// platform::Sandbox answered.
std::string sandboxFailure(const std::string& home, const platform::ErrorRef& error);

}  // namespace talvenor::runner
