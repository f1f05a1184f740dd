#include "sdk/PimApi/IraveziMessageParse.h"

#include <algorithm>

#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/IraveziApiUtil.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/IraveziMessagePack.h"
#include "sdk/PimApi/IraveziUrlDecoder.h"

namespace talvenor {

namespace {

constexpr const char* kUrlTypeName = "iraveziApiIdentifier";
constexpr std::size_t kItemTypeLength = 32;

bool isItemType(const std::string& text) {
  return text.size() == kItemTypeLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Reads and clears the item the decoder names on the general pasteboard,
// when it may belong to the exchange in progress: never the application's
// own item type, where its own outgoing message waits for the peer.
platform::Value takeMessage(const IraveziUrlDecoder& decoder) {
  const std::string* type = decoder.queryItem()->objectForKey(IraveziMessagePack::kPasteboardTypeKey).asString();
  if (!type || !isItemType(*type) || *type == IraveziMessagePack::itemType()) return {};
  auto general = platform::Pasteboard::generalPasteboard();
  if (!general) return {};
  std::optional<platform::Data> data = general->dataForPasteboardType(*type);
  general->setData(std::nullopt, *type);
  return data ? iravezi_archiving::unarchive(*data) : platform::Value();
}

}  // namespace

bool IraveziMessageParse::isMessageAddress(const IraveziUrlDecoder& decoder) {
  const platform::ArrayRef schemes = IraveziApiUtil::scheme(kUrlTypeName);
  return schemes && decoder.scheme() && schemes->containsObject(platform::Value(*decoder.scheme())) &&
         decoder.host() == IraveziMessagePack::kMessageHost;
}

platform::Value IraveziMessageParse::parseIraveziMessage(const std::optional<platform::URL>& url) {
  auto decoder = IraveziUrlDecoder::decoderWithUrl(url);
  if (!decoder || !isMessageAddress(*decoder)) return {};
  if (decoder->path() == IraveziMessagePack::kRequestPath) return getReqFromUrl(*decoder);
  if (decoder->path() == IraveziMessagePack::kResponsePath) return getRespFromUrl(*decoder);
  return {};
}

platform::Value IraveziMessageParse::getReqFromUrl(const IraveziUrlDecoder& decoder) { return takeMessage(decoder); }

platform::Value IraveziMessageParse::getRespFromUrl(const IraveziUrlDecoder& decoder) {
  // A response belongs to an exchange only while a request of ours waits.
  if (!IraveziMessagePack::isResponseAwaited()) return {};
  platform::Value response = takeMessage(decoder);
  if (!response.isAbsent()) IraveziMessagePack::responseArrived();
  return response;
}

std::optional<std::string> IraveziMessageParse::unarchiverCannotDecodeObjectOfClassName(
    const std::string& className, const std::vector<std::string>& classes) {
  return iravezi_archiving::nearestKnownClass(className, classes);
}

}  // namespace talvenor
