/*
 * Implements the static message-exchange operations. An incoming URL is parsed by
 * IraveziMessageParse into a Value, and a request in it goes to the delegate. A response is
 * checked, archived and packed by IraveziMessagePack into a URL opened on the ZAver application.
 * Every installation and support check comes down to asking the shared application whether it can
 * open "<scheme>://", and no state is kept between calls.
 */
#include "sdk/PimApi/IraveziApiInterface.h"

#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziMessagePack.h"
#include "sdk/PimApi/IraveziMessageParse.h"
#include "sdk/PimApi/IraveziUrlDecoder.h"

namespace talvenor {

namespace {

constexpr const char* kPimScheme = "mpim";
constexpr const char* kZAverScheme = "mzaver";
constexpr const char* kPimMessageScheme = "iraveziapi.pim.reqContent";

// Whether the system opens URLs of the scheme ("%@://").
bool canOpenScheme(const std::string& scheme) {
  std::optional<platform::URL> url = platform::URL::URLWithString(scheme + "://");
  return url && platform::Application::sharedApplication()->canOpenURL(*url);
}

}  // namespace

// The delegate is not consulted; the answer rests only on the decoder, the message-address check
// and the two accepted paths.
bool IraveziApiInterface::canOpenURL(const std::optional<platform::URL>& url, IraveziApiInterfaceDelegate*) {
  auto decoder = IraveziUrlDecoder::decoderWithUrl(url);
  return decoder && IraveziMessageParse::isMessageAddress(*decoder) &&
         (decoder->path() == IraveziMessagePack::kRequestPath || decoder->path() == IraveziMessagePack::kResponsePath);
}

bool IraveziApiInterface::handleOpenURL(const std::optional<platform::URL>& url,
                                        IraveziApiInterfaceDelegate* delegate) {
  const platform::Value message = IraveziMessageParse::parseIraveziMessage(url);
  if (message.isAbsent()) return false;
  if (auto req = message.asObjectOf<IraveziApiReq>()) {
    // With no delegate, or one that does not answer, `accepted` is nullopt and nothing is sent.
    // Only an explicit false produces the -1 response, and a request is reported as handled either
    // way.
    const std::optional<bool> accepted = delegate ? delegate->onIraveziReq(req) : std::nullopt;
    if (accepted == false) {
      auto resp = IraveziApiResp::respFromReq(message);
      resp->setNRetCode(-1);
      sendRespMessageToIraveziApp(resp);
    }
    return true;
  }
  // Reached only for a decoded value that is not a request: false for a response, true for
  // anything else.
  return !message.asObjectOf<IraveziApiResp>();
}

int IraveziApiInterface::sendRespMessageToIraveziApp(const std::shared_ptr<IraveziApiResp>& resp) {
  if (!resp) return kNoResponse;
  // A response with no nested request counts as platform -1. That value, like platform 0, returns
  // kSent without sending anything.
  const int platform = resp->objReq() ? resp->objReq()->nPlatform() : -1;
  if (platform != kZAverPlatform) return kSent;
  // The checks run in this order and stop at the first failure, each with its own result code.
  if (!installIphoneZAver()) return kZAverAbsent;
  if (!iphoneZAverSupportApi()) return kZAverWithoutApi;
  if (!IraveziMessagePack::messageVaild(platform::Value(resp))) return kInvalidMessage;
  std::optional<platform::Data> archive = IraveziMessagePack::dataWithIraveziReqMessage(platform::Value(resp));
  // An archive that fails, or one above kMaxArchiveBytes (10485760), is reported as an invalid
  // message before any URL is built.
  if (!archive || archive->size() > kMaxArchiveBytes) return kInvalidMessage;
  std::optional<platform::URL> url = IraveziMessagePack::packIraveziRespMessage(*archive, platform);
  if (url && platform::Application::sharedApplication()->openURL(*url)) return kSent;
  // Nobody takes the response: it does not stay readable by every
  // application on the general pasteboard.
  if (auto general = platform::Pasteboard::generalPasteboard()) {
    // Reached only when no URL was built or opening it failed; a successful open has already
    // returned.
    general->setData(std::nullopt, IraveziMessagePack::itemType());
  }
  return kNotOpened;
}

int IraveziApiInterface::sendRespMessaageToThirdApp(const std::shared_ptr<IraveziApiResp>&, const std::string&) {
  return kThirdAppResult;
}

std::optional<std::string> IraveziApiInterface::getIraveziAppInstallUrl(int) { return std::nullopt; }

bool IraveziApiInterface::installIphoneZAver() { return canOpenScheme(kZAverScheme); }

// Support is a separate check from installation: it asks about the ZAver message scheme, not
// "mzaver".
bool IraveziApiInterface::iphoneZAverSupportApi() { return canOpenScheme(IraveziMessagePack::kZAverMessageScheme); }

// A platform value other than 0 or 1 answers false without asking the system.
bool IraveziApiInterface::isIraveziAppInstall(int platform) {
  if (platform == kPimPlatform) return canOpenScheme(kPimScheme);
  if (platform == kZAverPlatform) return canOpenScheme(kZAverScheme);
  return false;
}

bool IraveziApiInterface::isIraveziAppSupportIraveziApi(int platform) {
  if (platform == kPimPlatform) return canOpenScheme(kPimMessageScheme);
  if (platform == kZAverPlatform) return canOpenScheme(IraveziMessagePack::kZAverMessageScheme);
  return false;
}

void IraveziApiInterface::openThirdApp(const std::string& appId) {
  if (auto url = platform::URL::URLWithString("iravezi" + appId + ".content://")) {
    platform::Application::sharedApplication()->openURL(*url);
  }
}

void IraveziApiInterface::registApp(const std::string&) {}

}  // namespace talvenor
