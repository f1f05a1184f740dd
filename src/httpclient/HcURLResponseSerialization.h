// What every response serializer of the HTTP client does: check a reply
// (status code, content type) and turn its body into a response object.
// Failures come back through the error out-parameter; nothing is shown or
// logged.
//
// Thread safety: see each serializer.
#pragma once

#include <optional>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/url_response.h"

namespace talvenor {

class HcURLResponseSerialization {
 public:
  virtual ~HcURLResponseSerialization() = default;

  // The object the body stands for (absent when there is none), with
  // *error (when error is not null) set to what went wrong, if anything.
  virtual platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                                    const std::optional<platform::Data>& data,
                                                    platform::ErrorRef* error) const = 0;
};

}  // namespace talvenor
