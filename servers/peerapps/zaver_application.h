// The ZAver application as a simulated peer on the phone: installed with
// any subset of its schemes (or the probe schemes of a version, 1 to 5), it
// answers sign-on requests (SignOnPeer) and the story and social-dialog
// commands the application sends it, sends requests to the application (archives an `IraveziApiReq` under
// an item type of its choice on the general pasteboard and opens the
// application's message URL) and reads the responses the application
// sends it (the archive under the item type named by the URL it is opened
// with).
//
// It works on the same device folder as the application (the current
// sandbox), as another process would.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peerapps/sign_on_peer.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"

namespace talvenor {
class IraveziApiResp;
}  // namespace talvenor

namespace talvenor::peerapps {

class ZAverApplication final : public SignOnPeer {
 public:
  static constexpr const char* kName = "zaver";
  static constexpr const char* kBundleIdentifier = "com.iravezi.zaver";
  // The detail code of a command the user did not send.
  static constexpr std::int32_t kCancelledCode = 2;

  // "mzaver", "iraveziapi.zaver.reqContent", and the sign-on schemes
  // "mzaveropensdk", "mzaveropensdkapi", "mzaveropensdkapi19",
  // "mzaveropensdkapiV2".
  static const std::vector<std::string>& allSchemes();

  // A request as the ZAver application writes it.
  struct Request {
    std::int32_t messageType = 0;
    std::int32_t platform = 1;
    std::int32_t sdkVersion = 1;
    std::int32_t seq = 1;
    platform::ArrayRef messages;  // message objects (or anything else)
    std::optional<std::string> appId;
    std::optional<std::string> description;
  };

  // Version 1 opens "mzaver", each later one adds the next sign-on scheme
  // (5: "mzaveropensdkapiV2", requests on the general pasteboard).
  ZAverApplication();

  // The archive of `request` under the root key "object", in the form the
  // application reads.
  static platform::Data archiveOf(const Request& request);
  // Puts `archive` on the general pasteboard under `itemType` and opens the
  // application's message URL (its first "iraveziApiIdentifier" scheme)
  // naming them; answers that URL (none when the application has no such
  // scheme).
  std::optional<platform::URL> sendArchive(const platform::Data& archive, const std::string& itemType) const;
  std::optional<platform::URL> sendRequest(const Request& request, const std::string& itemType) const {
    return sendArchive(archiveOf(request), itemType);
  }

  // The commands it takes besides a login ("0"): the story share "1" and
  // the social dialogs "AppInvitation", "AppChallenge" and "AppGiftRequest".
  static bool takesCommand(const std::string& command);

  // Answers the request waiting. A login as `answerSignOn`; a command it
  // takes with an archived `APIResponse` under "response_data", opened
  // back under the same command: when the user sends and the request's
  // "appid" is the application's registration, retCode 0 with the reply
  // {"ret": 0, "msg": "", "command": the command} (and the request's
  // "typeid" when it has one); otherwise retCode 1 with detailRetCode 2.
  // False (and *error) when nothing waits or the command is not one it
  // takes.
  bool answer(bool send, std::string* error);

  // The response under the item type of the last response URL the
  // application opened into it; none when there is none or it cannot be
  // read.
  std::shared_ptr<IraveziApiResp> lastResponse() const;
};

}  // namespace talvenor::peerapps
