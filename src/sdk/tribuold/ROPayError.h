// ROPayError: a payment failure as the Tribu pay pages and the payment
// flows report it: a code and a description, both texts ("302" "用户登录失败",
// a page's own "code" and "description", a load failure's error code, or
// "303" for a result that is not the awaited order's).
//
// Thread safety: a plain value.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

// A pay page's success that does not prove itself: another order's, a
// different amount, a check code that does not hold, an order already
// settled, or a redirect that repeats a result key.
inline constexpr const char* kROPayUnverifiedResultCode = "303";
inline constexpr const char* kROPayUnverifiedResultDescription = "支付结果校验失败";

struct ROPayError {
  std::optional<std::string> errorCode;
  std::optional<std::string> description;
  bool operator==(const ROPayError&) const = default;
};

// The error reported for a pay page success that does not prove itself.
inline ROPayError unverifiedPayResult() {
  return ROPayError{std::string(kROPayUnverifiedResultCode), std::string(kROPayUnverifiedResultDescription)};
}

}  // namespace talvenor
