// The requests and responses that carry Pim messages for the script bridge:
// PimBaseReq (a type) and PimBaseResp (result, error description, type and
// extend info), and their kinds, each with the factory that sets its type:
//
//   GetMessageFromPimReq   req                                       0
//   GetMessageFromPimResp  respWithContent                           1
//   SendMessageToPimReq    reqWithContent                            1
//   SendMessageToPimResp   respWithResult(result, description, info) 2
//   ShowMessageFromPimReq  reqWithContent                            2
//   ShowMessageFromPimResp respWithResult(result, description)       type left at 0
//
// Every object owns its values.
//
// Thread safety: plain objects; use each from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "sdk/PimApi/PimApiObject.h"

namespace talvenor {

class PimBaseReq : public platform::Object {
 public:
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  std::string className() const override { return "PimBaseReq"; }

 private:
  std::int32_t type_ = 0;
};

class PimBaseResp : public platform::Object {
 public:
  const OptionalText& result() const { return result_; }
  void setResult(OptionalText result) { result_ = std::move(result); }
  const OptionalText& errorDescription() const { return errorDescription_; }
  void setErrorDescription(OptionalText text) { errorDescription_ = std::move(text); }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  const OptionalText& extendInfo() const { return extendInfo_; }
  void setExtendInfo(OptionalText info) { extendInfo_ = std::move(info); }
  std::string className() const override { return "PimBaseResp"; }

 private:
  OptionalText result_;
  OptionalText errorDescription_;
  std::int32_t type_ = 0;
  OptionalText extendInfo_;
};

// A request or response that carries a message object.
template <typename Base>
class PimMessageCarrier : public Base {
 public:
  const std::shared_ptr<PimApiObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<PimApiObject> message) { message_ = std::move(message); }

 private:
  std::shared_ptr<PimApiObject> message_;
};

class GetMessageFromPimReq final : public PimBaseReq {
 public:
  static std::shared_ptr<GetMessageFromPimReq> req();
  std::string className() const override { return "GetMessageFromPimReq"; }
};

class GetMessageFromPimResp final : public PimMessageCarrier<PimBaseResp> {
 public:
  static std::shared_ptr<GetMessageFromPimResp> respWithContent(std::shared_ptr<PimApiObject> message);
  std::string className() const override { return "GetMessageFromPimResp"; }
};

class SendMessageToPimReq final : public PimMessageCarrier<PimBaseReq> {
 public:
  static std::shared_ptr<SendMessageToPimReq> reqWithContent(std::shared_ptr<PimApiObject> message);
  std::string className() const override { return "SendMessageToPimReq"; }
};

class SendMessageToPimResp final : public PimBaseResp {
 public:
  static std::shared_ptr<SendMessageToPimResp> respWithResult(OptionalText result, OptionalText errorDescription,
                                                              OptionalText extendInfo);
  std::string className() const override { return "SendMessageToPimResp"; }
};

class ShowMessageFromPimReq final : public PimMessageCarrier<PimBaseReq> {
 public:
  static std::shared_ptr<ShowMessageFromPimReq> reqWithContent(std::shared_ptr<PimApiObject> message);
  std::string className() const override { return "ShowMessageFromPimReq"; }
};

class ShowMessageFromPimResp final : public PimBaseResp {
 public:
  static std::shared_ptr<ShowMessageFromPimResp> respWithResult(OptionalText result, OptionalText errorDescription);
  std::string className() const override { return "ShowMessageFromPimResp"; }
};

}  // namespace talvenor
