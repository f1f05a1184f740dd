// ROPayError: a payment failure as the Tribu pay pages and the payment
// flows report it: a code and a description, both texts ("302" "用户登录失败",
// a page's own "code" and "description", a load failure's error code).
//
// Thread safety: a plain value.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

struct ROPayError {
  std::optional<std::string> errorCode;
  std::optional<std::string> description;
  bool operator==(const ROPayError&) const = default;
};

}  // namespace talvenor
