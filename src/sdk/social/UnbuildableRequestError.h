// The error a social SDK request fails with when its address cannot be
// built.
//
// Thread safety: a pure function.
#pragma once

#include <string>

#include "platform/foundation/error.h"
#include "platform/net/network_errors.h"

namespace talvenor {

inline platform::ErrorRef unbuildableRequestError() {
  return platform::Error::make(std::string(platform::NSURLErrorDomain), platform::NSURLErrorBadURL,
                               "the request's address could not be built");
}

}  // namespace talvenor
