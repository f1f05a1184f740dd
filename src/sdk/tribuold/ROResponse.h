// ROResponse: what one older-Tribu call produced: the parsed reply (or the
// typed item, or array of items, a call description made of it), or the
// error, and the call description it answers.
//
// Thread safety: a plain object; main thread only in practice.
#pragma once

#include <memory>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

class RORequestParam;

class ROResponse final {
 public:
  static std::shared_ptr<ROResponse> responseWithRootObject(platform::Value rootObject);
  static std::shared_ptr<ROResponse> responseWithError(platform::ErrorRef error);

  const platform::Value& rootObject() const { return rootObject_; }
  void setRootObject(platform::Value rootObject) { rootObject_ = std::move(rootObject); }
  const platform::ErrorRef& error() const { return error_; }
  void setError(platform::ErrorRef error) { error_ = std::move(error); }
  const std::shared_ptr<RORequestParam>& param() const { return param_; }
  void setParam(std::shared_ptr<RORequestParam> param) { param_ = std::move(param); }

 private:
  platform::Value rootObject_;
  platform::ErrorRef error_;
  std::shared_ptr<RORequestParam> param_;
};

using ROResponseRef = std::shared_ptr<ROResponse>;

}  // namespace talvenor
