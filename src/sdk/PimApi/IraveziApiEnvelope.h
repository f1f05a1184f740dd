// The envelope of the exchange with the Pim applications: a request
// (`IraveziApiReq`) that arrives from a Pim application, and the response
// (`IraveziApiResp`) the application sends back carrying the request it
// answers. Both archive under their class names; the request's
// description travels under "description".
//
// The application never makes a request itself: requests only arrive by
// decoding, so their type, platform, version and sequence number are
// read-only here.
//
// Thread safety: plain objects; use each from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/value.h"

namespace talvenor {

class IraveziApiReq : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "IraveziApiReq";

  // reqFromSeq:type: and initWithData:type: make no request: none.
  static std::shared_ptr<IraveziApiReq> reqFromSeq(std::int32_t seq, std::int32_t type);
  static std::shared_ptr<IraveziApiReq> initWithData(const platform::Value& data, std::int32_t type);

  std::int32_t nMessageType() const { return nMessageType_; }
  std::int32_t nPlatform() const { return nPlatform_; }
  std::int32_t nSdkVersion() const { return nSdkVersion_; }
  std::int32_t nSeq() const { return nSeq_; }
  const platform::ArrayRef& arrMessage() const { return arrMessage_; }
  void setArrMessage(platform::ArrayRef messages) { arrMessage_ = std::move(messages); }
  const std::optional<std::string>& sAppID() const { return sAppID_; }
  void setSAppID(std::optional<std::string> appId) { sAppID_ = std::move(appId); }
  const std::optional<std::string>& sDescription() const { return sDescription_; }
  void setSDescription(std::optional<std::string> text) { sDescription_ = std::move(text); }

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::int32_t nMessageType_ = 0;
  std::int32_t nPlatform_ = 0;
  std::int32_t nSdkVersion_ = 0;
  std::int32_t nSeq_ = 0;
  platform::ArrayRef arrMessage_;
  std::optional<std::string> sAppID_;
  std::optional<std::string> sDescription_;
};

class IraveziApiResp final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "IraveziApiResp";
  static constexpr const char* kInitErrorName = "IraveziApiResp init error";

  // A response to `req` with code 0 and no message. Raises
  // platform::Exception "IraveziApiResp init error" when `req` is not a
  // request (or a subclass of one).
  static std::shared_ptr<IraveziApiResp> respFromReq(const platform::Value& req);

  std::int32_t nRetCode() const { return nRetCode_; }
  void setNRetCode(std::int32_t code) { nRetCode_ = code; }
  const std::optional<std::string>& sRetMsg() const { return sRetMsg_; }
  void setSRetMsg(std::optional<std::string> message) { sRetMsg_ = std::move(message); }
  const std::shared_ptr<IraveziApiReq>& objReq() const { return objReq_; }
  void setObjReq(std::shared_ptr<IraveziApiReq> req) { objReq_ = std::move(req); }

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::int32_t nRetCode_ = 0;
  std::optional<std::string> sRetMsg_;
  std::shared_ptr<IraveziApiReq> objReq_;
};

}  // namespace talvenor
