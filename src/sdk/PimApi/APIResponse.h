// The result of one Pim open-API call, as the SDK hands it to the
// application: return codes, the call's sequence number, an error text,
// the parsed reply, the raw reply text and the caller's own value.
//
// It is archivable under the class name "APIResponse" (the Pim application
// hands responses back archived); the caller's value (`userData`) is never
// archived, so a decoded response has none.
//
// Thread safety: a plain object; use it from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/value.h"

namespace talvenor {

class APIResponse final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "APIResponse";

  // Registers the class with the platform's archive class registry (once;
  // later calls do nothing). Making a response registers it too.
  static void registerArchiveClass();

  APIResponse();

  std::int32_t detailRetCode() const { return detailRetCode_; }
  void setDetailRetCode(std::int32_t code) { detailRetCode_ = code; }
  // 0 success, 1 failure.
  std::int32_t retCode() const { return retCode_; }
  void setRetCode(std::int32_t code) { retCode_ = code; }
  // The sequence number of the call this answers.
  std::int32_t seq() const { return seq_; }
  void setSeq(std::int32_t seq) { seq_ = seq; }
  const std::optional<std::string>& errorMsg() const { return errorMsg_; }
  void setErrorMsg(std::optional<std::string> text) { errorMsg_ = std::move(text); }
  const platform::DictionaryRef& jsonResponse() const { return jsonResponse_; }
  void setJsonResponse(platform::DictionaryRef reply) { jsonResponse_ = std::move(reply); }
  // The raw reply text.
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> text) { message_ = std::move(text); }
  const platform::Value& userData() const { return userData_; }
  void setUserData(platform::Value value) { userData_ = std::move(value); }

  // The archive of this response (root object), or nullopt when it cannot
  // be written.
  std::optional<platform::Data> archivedData() const;
  // The response archived in `data`; nullptr when the archive is damaged or
  // its root is anything but an APIResponse.
  static std::shared_ptr<APIResponse> unarchive(const platform::Data& data);

  std::string className() const override { return kClassName; }

  // ---- Archivable ----
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::int32_t detailRetCode_ = 0;
  std::int32_t retCode_ = 0;
  std::int32_t seq_ = 0;
  std::optional<std::string> errorMsg_;
  platform::DictionaryRef jsonResponse_;
  std::optional<std::string> message_;
  platform::Value userData_;
};

}  // namespace talvenor
