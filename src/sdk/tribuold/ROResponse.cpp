/*
 * Factories for ROResponse: each sets only one of the root object or the error, leaving the other
 * and the call description unset.
 */
#include "sdk/tribuold/ROResponse.h"

namespace talvenor {

std::shared_ptr<ROResponse> ROResponse::responseWithRootObject(platform::Value rootObject) {
  auto response = std::make_shared<ROResponse>();
  response->rootObject_ = std::move(rootObject);
  return response;
}

std::shared_ptr<ROResponse> ROResponse::responseWithError(platform::ErrorRef error) {
  auto response = std::make_shared<ROResponse>();
  response->error_ = std::move(error);
  return response;
}

}  // namespace talvenor
