/*
 * Builds and reads platform-style errors. The constructor always stores a user-info dictionary, so
 * readers never check for null. make() packs a description and an underlying error into a fresh
 * dictionary under the platform keys. The readers look values up under those same keys, and
 * localizedDescription() falls back to generic text when no description is stored.
 */
#include "platform/foundation/error.h"

namespace talvenor::platform {

Error::Error(std::string domain, long code, DictionaryRef userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(userInfo ? std::move(userInfo) : Dictionary::make(false)) {}

std::shared_ptr<Error> Error::make(std::string domain, long code, std::string localizedDescription,
                                   std::shared_ptr<Error> underlying) {
  auto info = Dictionary::make(true);
  // An empty description is not stored, so localizedDescription() takes its generic branch for
  // such errors.
  if (!localizedDescription.empty()) info->setObject(std::move(localizedDescription), NSLocalizedDescriptionKey);
  if (underlying) info->setObject(Value(std::move(underlying)), NSUnderlyingErrorKey);
  return std::make_shared<Error>(std::move(domain), code, std::move(info));
}

std::string Error::localizedDescription() const {
  const Value& text = userInfo_->objectForKey(NSLocalizedDescriptionKey);
  if (text.isString()) return *text.asString();
  // With no stored string, domain "X" and code 4 give "The operation couldn’t be completed. (X
  // error 4.)".
  return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string Error::localizedFailureReason() const {
  return userInfo_->objectForKey(NSLocalizedFailureReasonErrorKey).stringValue();
}

std::shared_ptr<Error> Error::underlyingError() const {
  return userInfo_->objectForKey(NSUnderlyingErrorKey).asObjectOf<Error>();
}

std::string Error::description() const {
  std::string out = "Error Domain=" + domain_ + " Code=" + std::to_string(code_);
  const Value& text = userInfo_->objectForKey(NSLocalizedDescriptionKey);
  if (text.isString()) out += " \"" + *text.asString() + "\"";
  // A stored description is in the dictionary too, so it shows both quoted and inside UserInfo.
  if (userInfo_->count() > 0) out += " UserInfo=" + userInfo_->description();
  return out;
}

bool Error::isEqual(const Object& other) const {
  auto e = dynamic_cast<const Error*>(&other);
  // The other object must be an Error; the underlying errors are compared only as entries of the
  // two dictionaries.
  return e && e->domain_ == domain_ && e->code_ == code_ && e->userInfo_->isEqualToDictionary(*userInfo_);
}

}  // namespace talvenor::platform
