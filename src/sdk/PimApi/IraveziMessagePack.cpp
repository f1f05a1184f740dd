/*
 * Builds the archive of a request or response and checks the validity of the messages it carries.
 * Hands an archive to the peer by placing it on the general pasteboard under itemType. Placing a
 * request raises a process-wide awaiting flag, which responseArrived lowers once the response is
 * read.
 */
#include "sdk/PimApi/IraveziMessagePack.h"

#include "platform/foundation/bundle.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziApiUtil.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/IraveziMessageObj.h"

namespace talvenor {

namespace {

// Only this platform code gets a response URL back.
constexpr int kZAverPlatform = 1;

// Whether a request this application placed waits for its response
// (main thread only).
bool& requestAwaitingResponse() {
  // A function-local static shared by packIraveziReqMessage, isResponseAwaited and
  // responseArrived.
  static bool awaiting = false;
  return awaiting;
}

void placeOnGeneralPasteboard(const platform::Data& data) {
  // With no general pasteboard nothing is placed, and the callers carry on as if it had been.
  if (auto general = platform::Pasteboard::generalPasteboard()) general->setData(data, IraveziMessagePack::itemType());
}

}  // namespace

std::string IraveziMessagePack::itemType() {
  const std::optional<std::string> identifier = platform::Bundle::mainBundle()->bundleIdentifier();
  // Falls back to kDefaultItemText when the bundle has no identifier, so the type is stable per
  // application.
  return *IraveziApiUtil::md5(identifier ? *identifier : std::string(kDefaultItemText));
}

std::optional<platform::Data> IraveziMessagePack::dataWithIraveziReqMessage(const platform::Value& message) {
  // Anything other than a request or response yields none without archiving.
  if (!message.asObjectOf<IraveziApiReq>() && !message.asObjectOf<IraveziApiResp>()) return std::nullopt;
  return iravezi_archiving::archive(message);
}

bool IraveziMessagePack::messageVaild(const platform::Value& message) {
  platform::ArrayRef messages;
  if (auto resp = message.asObjectOf<IraveziApiResp>()) {
    if (resp->objReq()) messages = resp->objReq()->arrMessage();
  } else if (auto req = message.asObjectOf<IraveziApiReq>()) {
    messages = req->arrMessage();
  }
  // A missing array counts as valid, including a response with no request. Elements that are not
  // message objects are skipped.
  if (!messages) return true;
  for (const platform::Value& element : *messages) {
    auto object = element.asObjectOf<IraveziBaseMessageObj>();
    if (object && !object->isVaild()) return false;
  }
  return true;
}

std::optional<platform::URL> IraveziMessagePack::packIraveziRespMessage(const platform::Data& data, int platform) {
  placeOnGeneralPasteboard(data);
  // The pasteboard is written even when no URL is returned.
  if (platform != kZAverPlatform) return std::nullopt;
  const std::string base = std::string(kZAverMessageScheme) + "://" + kMessageHost + "/" + kResponsePath;
  auto query = platform::Dictionary::make(true);
  query->setObject(platform::Value(std::string(platform::Pasteboard::kGeneralPasteboardName)), kPasteboardNameKey);
  query->setObject(platform::Value(itemType()), kPasteboardTypeKey);
  // None when the query URL cannot be built or parsed.
  const std::optional<std::string> text = IraveziApiUtil::GetURLWithParam(base, query);
  return text ? platform::URL::URLWithString(*text) : std::nullopt;
}

std::optional<platform::URL> IraveziMessagePack::packIraveziReqMessage(const platform::Data& data, const std::string&) {
  placeOnGeneralPasteboard(data);
  // Set even when no pasteboard took the data.
  requestAwaitingResponse() = true;
  return std::nullopt;
}

bool IraveziMessagePack::isResponseAwaited() { return requestAwaitingResponse(); }

void IraveziMessagePack::responseArrived() { requestAwaitingResponse() = false; }

}  // namespace talvenor
