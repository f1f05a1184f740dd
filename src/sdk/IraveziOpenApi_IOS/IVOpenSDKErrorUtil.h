// The Pim SDK's own errors: a code and a Chinese message, kept as an error
// record (a dictionary {"ret", "msg", "IVOpenSDKErrorExtraInfoKey"}, not a
// system error object); the mapping of the open platform's return codes
// and of URL-loading errors onto those codes; and the APIResponse objects
// made from them.
//
// Thread safety: every member is a pure function and may run on any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

class APIResponse;

class IVOpenSDKErrorUtil final {
 public:
  IVOpenSDKErrorUtil() = delete;

  static constexpr const char* kRetKey = "ret";
  static constexpr const char* kMsgKey = "msg";
  static constexpr const char* kExtraInfoKey = "IVOpenSDKErrorExtraInfoKey";
  static constexpr long kUnknownError = 1;

  // The code's message; none for a code without one (-1 among them).
  static std::optional<std::string> openSDKErrorMsgForErrorCode(long code);
  // The record of the code (a code without a message becomes 1, "未知错误");
  // the extra information only when given.
  static platform::DictionaryRef openSDKErrorWithCode(long code, const platform::Value& extraInfo = {});
  // The record of the SDK code a server return code maps to.
  static platform::DictionaryRef openSDKErrorWithCommonServerCode(long serverCode,
                                                                  const platform::Value& extraInfo = {});
  // The SDK code of a server return code: 0, 3 (sign in again), 4 (no
  // permission) or 8 (anything else).
  static long sdkCodeForServerCode(long serverCode);
  // The SDK code of a URL-loading error code (1 for a code of no row).
  static long filterURLErrorCode(long systemCode);
  // The record of a system error: its code mapped when the error is of
  // URL loading, else 1; the extra information is its user information.
  static platform::DictionaryRef openSDKErrorFromOSError(const platform::ErrorRef& error);
  // A new response whose detailRetCode and errorMsg come from the record's
  // "ret" and "msg" (1 and "未知错误" when "ret" is no number); none for a
  // value that is no dictionary. retCode stays as made.
  static std::shared_ptr<APIResponse> apiResponse(const platform::Value& record);
  static std::shared_ptr<APIResponse> apiResponseFromErrorCode(long code);
  // When the reply's "ret" is a number, detailRetCode and errorMsg become
  // those of its SDK code; otherwise the response stays as it is.
  static void apiResponseConvert(const std::shared_ptr<APIResponse>& response);
};

}  // namespace talvenor
