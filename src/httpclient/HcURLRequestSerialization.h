// What every request serializer of the HTTP client does: turn a request and
// its parameters into the request to send (default header fields added,
// parameters in the URL or the body). Failures come back through the error
// out-parameter; nothing is shown or logged.
//
// Thread safety: see each serializer.
#pragma once

#include <optional>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/url_request.h"

namespace talvenor {

class HcURLRequestSerialization {
 public:
  virtual ~HcURLRequestSerialization() = default;

  // A copy of `request` with the serializer's default header fields and
  // the parameters (absent: none) applied; nullopt, with *error set when
  // error is not null, when the parameters cannot be serialized at all.
  virtual std::optional<platform::URLRequest> requestBySerializingRequest(const platform::URLRequest& request,
                                                                          const platform::Value& parameters,
                                                                          platform::ErrorRef* error) const = 0;
};

}  // namespace talvenor
