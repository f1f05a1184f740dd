// How the owner of an SDK screen passes data and the answer of an upload
// into it. Both methods are optional: the defaults answer none, which tells
// the caller the screen does not answer the method.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/value.h"

namespace talvenor {

class APIResponse;

class IVUiViewControllerPro {
 public:
  virtual ~IVUiViewControllerPro() = default;
  virtual std::optional<bool> setViewControllerData(const platform::DictionaryRef& data) {
    (void)data;
    return std::nullopt;
  }
  virtual std::optional<bool> setViewControllerResponse(const std::shared_ptr<APIResponse>& response) {
    (void)response;
    return std::nullopt;
  }
};

}  // namespace talvenor
