// OpenSdkResponse: an Iravezi Chirp reply read: {"ret", "errcode", "msg",
// "data"}. parseData answers 0 when "ret" is 0 and "data" holds a value,
// 1 when "data" is null, 2 when "ret" is not 0. A reply that is not a JSON
// object also gives 2 (a failure, never a success without data).
//
// Thread safety: a plain object; one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

class OpenSdkResponse final {
 public:
  int parseData(std::string_view text);

  int ret() const { return ret_; }
  int errcode() const { return errcode_; }
  const std::string& msg() const { return msg_; }
  const platform::Value& responseDict() const { return responseDict_; }

 private:
  int ret_ = 0;
  int errcode_ = 0;
  std::string msg_;
  platform::Value responseDict_;
};

}  // namespace talvenor
