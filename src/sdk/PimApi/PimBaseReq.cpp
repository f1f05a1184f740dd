/*
 * Factories for the Pim request and response kinds. carrying builds the message-bearing ones with
 * the message and a fixed type code, and the remaining three set their fields directly.
 */
#include "sdk/PimApi/PimBaseReq.h"

namespace talvenor {

namespace {

// Shared by every message carrier. T must offer setMessage and setType, as PimMessageCarrier over
// PimBaseReq or PimBaseResp does.
template <typename T>
std::shared_ptr<T> carrying(std::shared_ptr<PimApiObject> message, std::int32_t type) {
  auto made = std::make_shared<T>();
  made->setMessage(std::move(message));
  made->setType(type);
  return made;
}

}  // namespace

std::shared_ptr<GetMessageFromPimReq> GetMessageFromPimReq::req() {
  auto made = std::make_shared<GetMessageFromPimReq>();
  // GetMessageFromPimReq carries no message, so it sets its type directly instead of going through
  // carrying.
  made->setType(0);
  return made;
}

std::shared_ptr<GetMessageFromPimResp> GetMessageFromPimResp::respWithContent(std::shared_ptr<PimApiObject> message) {
  return carrying<GetMessageFromPimResp>(std::move(message), 1);
}

std::shared_ptr<SendMessageToPimReq> SendMessageToPimReq::reqWithContent(std::shared_ptr<PimApiObject> message) {
  return carrying<SendMessageToPimReq>(std::move(message), 1);
}

std::shared_ptr<SendMessageToPimResp> SendMessageToPimResp::respWithResult(OptionalText result,
                                                                           OptionalText errorDescription,
                                                                           OptionalText extendInfo) {
  // SendMessageToPimResp carries no message, only its three texts and type 2.
  auto made = std::make_shared<SendMessageToPimResp>();
  made->setResult(std::move(result));
  made->setErrorDescription(std::move(errorDescription));
  made->setExtendInfo(std::move(extendInfo));
  made->setType(2);
  return made;
}

std::shared_ptr<ShowMessageFromPimReq> ShowMessageFromPimReq::reqWithContent(std::shared_ptr<PimApiObject> message) {
  return carrying<ShowMessageFromPimReq>(std::move(message), 2);
}

std::shared_ptr<ShowMessageFromPimResp> ShowMessageFromPimResp::respWithResult(OptionalText result,
                                                                               OptionalText errorDescription) {
  // No setType call, so the type stays 0, unlike SendMessageToPimResp's 2.
  auto made = std::make_shared<ShowMessageFromPimResp>();
  made->setResult(std::move(result));
  made->setErrorDescription(std::move(errorDescription));
  return made;
}

}  // namespace talvenor
