/*
 * Simulates the ZAver peer on top of SignOnPeer, adding command answers, an outgoing request
 * channel and a reader for responses. answer sends a plain login to the base class. It checks
 * other commands against the Pim app id, then answers with a success or cancel APIResponse.
 * archiveOf and sendArchive build a request archive, leave it on the general pasteboard and open
 * the request URL into the application. lastResponse reads the newest response URL back from the
 * pasteboard.
 */
#include "peerapps/zaver_application.h"

#include <mutex>

#include "peers/peer_data.h"
#include "peers/peers_server.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziApiUtil.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/IraveziMessagePack.h"
#include "sdk/PimApi/IraveziUrlDecoder.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor::peerapps {

namespace {

// The request record as the ZAver application's own class writes it,
// archived under the exchange's class name.
class ZAverRequestRecord final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "ZAverRequestRecord";

  ZAverRequestRecord() = default;
  explicit ZAverRequestRecord(ZAverApplication::Request request) : request_(std::move(request)) {}

  static void registerClass() {
    static std::once_flag once;
    std::call_once(once, [] {
      platform::ArchiveClassRegistry::shared().registerArchivable<ZAverRequestRecord>(kClassName);
    });
  }

  std::string className() const override { return kClassName; }
  // Writes the request's fields under the keys used when the record is archived as an
  // IraveziApiReq; a missing message list is written as an empty value.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override {
    coder.encodeInteger(request_.messageType, "nMessageType");
    coder.encodeInteger(request_.platform, "nPlatform");
    coder.encodeInteger(request_.sdkVersion, "nSdkVersion");
    coder.encodeInteger(request_.seq, "nSeq");
    coder.encodeObject(request_.messages ? platform::Value(request_.messages) : platform::Value(), "arrMessage");
    coder.encodeObject(pim_archiving::optionalValue(request_.appId), "sAppID");
    coder.encodeObject(pim_archiving::optionalValue(request_.description), "description");
  }
  // Reading a record back is refused by returning false.
  bool initWithCoder(platform::KeyedUnarchiver&) override { return false; }

 private:
  ZAverApplication::Request request_;
};

}  // namespace

const std::vector<std::string>& ZAverApplication::allSchemes() {
  static const std::vector<std::string> schemes = {"mzaver",           IraveziMessagePack::kZAverMessageScheme,
                                                   "mzaveropensdk",    "mzaveropensdkapi",
                                                   "mzaveropensdkapi19", "mzaveropensdkapiV2"};
  return schemes;
}

// Each list adds one scheme per version, so version 1 installs only "mzaver" and the newest
// installs all five. The message scheme in allSchemes is never part of a version.
ZAverApplication::ZAverApplication()
    : SignOnPeer(kBundleIdentifier, allSchemes(),
                 {{"mzaver"}, {"mzaveropensdk"}, {"mzaveropensdkapi"}, {"mzaveropensdkapi19"}, {"mzaveropensdkapiV2"}}) {}

platform::Data ZAverApplication::archiveOf(const Request& request) {
  // The classes are registered, idempotently through call_once, before archiving. setClassName
  // then stores the record under IraveziApiReq's class name.
  iravezi_archiving::registerClasses();
  ZAverRequestRecord::registerClass();
  platform::KeyedArchiver archiver;
  archiver.setClassName(IraveziApiReq::kClassName, ZAverRequestRecord::kClassName);
  archiver.encodeObject(platform::Value(std::make_shared<ZAverRequestRecord>(request)), iravezi_archiving::kRootKey);
  // A failed encoding gives empty data rather than no value.
  return archiver.finishEncoding().value_or(platform::Data{});
}

std::optional<platform::URL> ZAverApplication::sendArchive(const platform::Data& archive,
                                                           const std::string& itemType) const {
  const platform::ArrayRef schemes = IraveziApiUtil::scheme("iraveziApiIdentifier");
  // Only the first scheme found for "iraveziApiIdentifier" is used; with none, nothing is written
  // or opened.
  const std::string* scheme = schemes && schemes->count() > 0 ? schemes->objectAtIndex(0).asString() : nullptr;
  if (!scheme) return std::nullopt;
  auto general = platform::Pasteboard::generalPasteboard();
  if (!general) return std::nullopt;
  general->setData(archive, itemType);
  // The URL's query names the general pasteboard and the item type, which is where the application
  // is to read the archive.
  auto query = platform::Dictionary::make(true);
  query->setObject(platform::Value(general->name()), IraveziMessagePack::kPasteboardNameKey);
  query->setObject(platform::Value(itemType), IraveziMessagePack::kPasteboardTypeKey);
  const std::optional<std::string> text = IraveziApiUtil::GetURLWithParam(
      *scheme + "://" + IraveziMessagePack::kMessageHost + "/" + IraveziMessagePack::kRequestPath, query);
  std::optional<platform::URL> url = text ? platform::URL::URLWithString(*text) : std::nullopt;
  if (url) platform::Application::sharedApplication()->openURLFromApplication(*url, kBundleIdentifier);
  return url;
}

bool ZAverApplication::takesCommand(const std::string& command) {
  return command == "1" || command == "AppInvitation" || command == "AppChallenge" || command == "AppGiftRequest";
}

bool ZAverApplication::answer(bool send, std::string* error) {
  const auto pending = pendingSignOn();
  // With no request, or a login (command "0"), the base login answer runs; it also reports that
  // nothing waits.
  if (!pending || pending->command == "0") return answerSignOn(send, error);
  if (!takesCommand(pending->command)) {
    *error = "ZAver does not take the command " + pending->command;
    return false;
  }
  std::string dataError;
  const auto pim = peers::PeerData::loadPim(peers::defaultPeerDataDir(), &dataError);
  const auto payload = SignOnAnswerer::payloadOf(*pending);
  const std::string* appId = payload ? payload->objectForKey("appid").asString() : nullptr;
  // The payload's "appid" must equal the Pim data's "app_id"; a missing payload, id or data makes
  // the request unregistered.
  const bool registered = pim && appId && *appId == pim->stringForKey("app_id");
  auto response = std::make_shared<APIResponse>();
  if (send && registered) {
    auto reply = platform::Dictionary::make({{"ret", 0}, {"msg", ""}, {"command", pending->command}});
    // The request's "typeid" is echoed only when it is a string.
    if (const std::string* typeId = payload->objectForKey("typeid").asString()) reply->setObject(*typeId, "typeid");
    response->setJsonResponse(reply);
  } else {
    // Declining or an unregistered app gives ret 1 and the cancelled detail code.
    response->setRetCode(1);
    response->setDetailRetCode(kCancelledCode);
    response->setJsonResponse(platform::Dictionary::make({{"ret", 1}, {"msg", "cancelled"}}));
  }
  // No command override, so the reply uses the request's own command.
  return answerSignOnWithResponse(*response, std::nullopt, error);
}

std::shared_ptr<IraveziApiResp> ZAverApplication::lastResponse() const {
  // The newest URL whose decoded path is the response path decides the result; if its pasteboard
  // data is missing, nullptr is returned without looking at older URLs.
  for (auto url = receivedURLs().rbegin(); url != receivedURLs().rend(); ++url) {
    auto decoder = IraveziUrlDecoder::decoderWithUrl(*url);
    if (!decoder || decoder->path() != IraveziMessagePack::kResponsePath) continue;
    const std::string* type = decoder->queryItem()->objectForKey(IraveziMessagePack::kPasteboardTypeKey).asString();
    auto general = platform::Pasteboard::generalPasteboard();
    std::optional<platform::Data> data = type && general ? general->dataForPasteboardType(*type) : std::nullopt;
    return data ? iravezi_archiving::unarchive(*data).asObjectOf<IraveziApiResp>() : nullptr;
  }
  return nullptr;
}

}  // namespace talvenor::peerapps
