// Failures as values (Error) and programming errors as exceptions
// (Exception), in the platform's shapes.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor::platform {

// User-info keys the platform defines.
inline constexpr std::string_view NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr std::string_view NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr std::string_view NSUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr std::string_view NSFilePathErrorKey = "NSFilePath";
inline constexpr std::string_view NSURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";

// A library failure: a domain, a code and user info. The underlying error,
// when there is one, is kept both as a typed member and under
// NSUnderlyingErrorKey in the user info.
class Error final : public Object {
 public:
  Error(std::string domain, long code, DictionaryRef userInfo = nullptr);
  // Shorthand for an error whose user info holds only a description.
  static std::shared_ptr<Error> make(std::string domain, long code, std::string localizedDescription = {},
                                     std::shared_ptr<Error> underlying = nullptr);

  const std::string& domain() const { return domain_; }
  long code() const { return code_; }
  // Never null; empty when the error was made without user info.
  const DictionaryRef& userInfo() const { return userInfo_; }
  // The description under NSLocalizedDescriptionKey, or the platform's
  // generic text naming the domain and code.
  std::string localizedDescription() const;
  std::string localizedFailureReason() const;
  std::shared_ptr<Error> underlyingError() const;

  std::string className() const override { return "NSError"; }
  // "Error Domain=D Code=C \"text\" UserInfo={...}"
  std::string description() const override;
  bool isEqual(const Object& other) const override;

 private:
  std::string domain_;
  long code_;
  DictionaryRef userInfo_;
};
using ErrorRef = std::shared_ptr<Error>;

// Exception names the platform defines.
inline constexpr std::string_view NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr std::string_view NSRangeException = "NSRangeException";
inline constexpr std::string_view NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr std::string_view NSMallocException = "NSMallocException";
inline constexpr std::string_view NSGenericException = "NSGenericException";

// A programming error with a name and a reason, raised as a C++ exception.
class Exception : public std::exception {
 public:
  Exception(std::string_view name, std::string reason, DictionaryRef userInfo = nullptr)
      : name_(name), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {}
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const DictionaryRef& userInfo() const { return userInfo_; }
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
  DictionaryRef userInfo_;
};

}  // namespace talvenor::platform
