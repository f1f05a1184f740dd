/*
 * Archives and restores the request and response envelopes key by key: the keyed coder calls
 * encodeWithCoder when writing and initWithCoder when reading, and a response nests its request as
 * an archived object under "objReq". Requests are only ever produced by decoding, since both
 * request factories return nullptr. Unset texts and a null message list are still written under
 * their keys.
 */
#include "sdk/PimApi/IraveziApiEnvelope.h"

#include "platform/foundation/error.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {

using pim_archiving::decodeText;
using pim_archiving::optionalValue;
using iravezi_archiving::decodeInt32;

// These strings are the names the other side of the exchange reads and writes, so renaming one
// breaks decoding of that field.
constexpr const char* kMessageTypeKey = "nMessageType";
constexpr const char* kPlatformKey = "nPlatform";
constexpr const char* kSdkVersionKey = "nSdkVersion";
constexpr const char* kSeqKey = "nSeq";
constexpr const char* kMessagesKey = "arrMessage";
constexpr const char* kAppIdKey = "sAppID";
constexpr const char* kDescriptionKey = "description";
constexpr const char* kRetCodeKey = "nRetCode";
constexpr const char* kRetMsgKey = "sRetMsg";
constexpr const char* kReqKey = "objReq";

}  // namespace

// Both factories ignore their arguments and make no object, so initWithCoder is the only way a
// request gets its values.
std::shared_ptr<IraveziApiReq> IraveziApiReq::reqFromSeq(std::int32_t, std::int32_t) { return nullptr; }

std::shared_ptr<IraveziApiReq> IraveziApiReq::initWithData(const platform::Value&, std::int32_t) { return nullptr; }

void IraveziApiReq::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInteger(nMessageType_, kMessageTypeKey);
  coder.encodeInteger(nPlatform_, kPlatformKey);
  coder.encodeInteger(nSdkVersion_, kSdkVersionKey);
  coder.encodeInteger(nSeq_, kSeqKey);
  // A null message list is written as an empty Value rather than skipped, so the key is always
  // present in the archive.
  coder.encodeObject(arrMessage_ ? platform::Value(arrMessage_) : platform::Value(), kMessagesKey);
  coder.encodeObject(optionalValue(sAppID_), kAppIdKey);
  coder.encodeObject(optionalValue(sDescription_), kDescriptionKey);
}

// Every key is read and the method always reports success, whatever the archive holds.
bool IraveziApiReq::initWithCoder(platform::KeyedUnarchiver& coder) {
  nMessageType_ = decodeInt32(coder, kMessageTypeKey);
  nPlatform_ = decodeInt32(coder, kPlatformKey);
  nSdkVersion_ = decodeInt32(coder, kSdkVersionKey);
  nSeq_ = decodeInt32(coder, kSeqKey);
  arrMessage_ = coder.decodeObjectForKey(kMessagesKey).asArray();
  sAppID_ = decodeText(coder, kAppIdKey);
  sDescription_ = decodeText(coder, kDescriptionKey);
  return true;
}

std::shared_ptr<IraveziApiResp> IraveziApiResp::respFromReq(const platform::Value& req) {
  auto request = req.asObjectOf<IraveziApiReq>();
  // A Value holding a response or any other object fails the cast and throws rather than returning
  // null; handleOpenURL calls this only after checking that the value is a request.
  if (!request) throw platform::Exception(kInitErrorName, "req is not IraveziApiReq class or subClass");
  // The new response keeps its defaults: code 0 and no message.
  auto resp = std::make_shared<IraveziApiResp>();
  resp->objReq_ = std::move(request);
  return resp;
}

void IraveziApiResp::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInteger(nRetCode_, kRetCodeKey);
  coder.encodeObject(optionalValue(sRetMsg_), kRetMsgKey);
  coder.encodeObject(objReq_ ? platform::Value(objReq_) : platform::Value(), kReqKey);
}

bool IraveziApiResp::initWithCoder(platform::KeyedUnarchiver& coder) {
  nRetCode_ = decodeInt32(coder, kRetCodeKey);
  sRetMsg_ = decodeText(coder, kRetMsgKey);
  // A nested object that is not a request leaves objReq_ null instead of failing the decode.
  objReq_ = coder.decodeObjectForKey(kReqKey).asObjectOf<IraveziApiReq>();
  return true;
}

}  // namespace talvenor
