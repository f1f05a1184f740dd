// RORequestParam: the description of one older-Tribu REST call, the parent
// of every call class (ROUserInfoRequestParam...). It holds the fields
// every call sends and turns them into the request's form fields; the call
// classes add their own fields (addParamToDictionary) and turn the parsed
// reply into a typed response (requestResultToResponse).
//
// The common fields go out in the order "format", "v", "method",
// "api_key", "session_key", "call_id", "xn_ss", and the first one that is
// unset ends that list; "sig" follows when set and not empty.
//
// Thread safety: a plain object; main thread only in practice.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "sdk/tribuold/ROResponse.h"

namespace talvenor {

class RORequestParam {
 public:
  // `format` "JSON", `apiVersion` "3.0", `xn_ss` "1".
  RORequestParam();
  virtual ~RORequestParam() = default;
  RORequestParam(const RORequestParam&) = delete;
  RORequestParam& operator=(const RORequestParam&) = delete;

  using Text = std::optional<std::string>;
  const Text& method() const { return method_; }
  void setMethod(Text value) { method_ = std::move(value); }
  const Text& format() const { return format_; }
  void setFormat(Text value) { format_ = std::move(value); }
  const Text& apiVersion() const { return apiVersion_; }
  void setApiVersion(Text value) { apiVersion_ = std::move(value); }
  const Text& apiKey() const { return apiKey_; }
  void setApiKey(Text value) { apiKey_ = std::move(value); }
  const Text& sessionKey() const { return sessionKey_; }
  void setSessionKey(Text value) { sessionKey_ = std::move(value); }
  const Text& callID() const { return callID_; }
  void setCallID(Text value) { callID_ = std::move(value); }
  const Text& sig() const { return sig_; }
  void setSig(Text value) { sig_ = std::move(value); }
  const Text& xn_ss() const { return xn_ss_; }
  void setXn_ss(Text value) { xn_ss_ = std::move(value); }

  // The form fields of the call, in a new dictionary.
  virtual platform::DictionaryRef requestParamToDictionary() const;
  // Adds the call's own fields; the base adds none.
  virtual void addParamToDictionary(platform::Dictionary& dictionary) const;
  // The response for a parsed reply: the base takes an array or a
  // dictionary without "error" as the root object and reads anything else
  // as an OAuth error.
  virtual ROResponseRef requestResultToResponse(const platform::Value& result) const;

 protected:
  // Adds `value` under `key` when it is set and not empty.
  static void addText(platform::Dictionary& dictionary, const char* key, const Text& value);

 private:
  Text method_;
  Text format_;
  Text apiVersion_;
  Text apiKey_;
  Text sessionKey_;
  Text callID_;
  Text sig_;
  Text xn_ss_;
};

using RORequestParamRef = std::shared_ptr<RORequestParam>;

}  // namespace talvenor
