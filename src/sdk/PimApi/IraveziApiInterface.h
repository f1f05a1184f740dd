// The operations of the message exchange with the Pim applications (the
// ZAver application, platform 1, and the Pim application, platform 0, for
// the installation checks): recognising and handling a message URL opened
// into the application, sending a response to the ZAver application, and
// the installation and support checks.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"

namespace talvenor {

class IraveziApiReq;
class IraveziApiResp;

class IraveziApiInterfaceDelegate {
 public:
  virtual ~IraveziApiInterfaceDelegate() = default;
  // onIraveziReq:; none when the delegate does not answer the method.
  virtual std::optional<bool> onIraveziReq(const std::shared_ptr<IraveziApiReq>& req) {
    (void)req;
    return std::nullopt;
  }
};

class IraveziApiInterface final {
 public:
  static constexpr int kPimPlatform = 0;
  static constexpr int kZAverPlatform = 1;
  // 10 MB: the largest archive sent.
  static constexpr std::size_t kMaxArchiveBytes = 10485760;

  // Results of sendRespMessageToIraveziApp.
  enum SendResult : int {
    kNoResponse = -1,
    kSent = 0,  // also: a request from platform 0, nothing sent
    kZAverAbsent = 1,
    kZAverWithoutApi = 2,
    kInvalidMessage = 3,
    kNotOpened = 4,
  };

  // YES for a URL of one of the application's message schemes, host
  // "kIravziReqContent" and path "kIraveziReqContent" or
  // "kIraveziRespContent".
  static bool canOpenURL(const std::optional<platform::URL>& url, IraveziApiInterfaceDelegate* delegate);
  // Decodes the message; NO when nothing is decoded or it is a response.
  // A request goes to the delegate; its answering NO sends a -1 response.
  static bool handleOpenURL(const std::optional<platform::URL>& url, IraveziApiInterfaceDelegate* delegate);

  static int sendRespMessageToIraveziApp(const std::shared_ptr<IraveziApiResp>& resp);
  // Nothing is sent: always kThirdAppResult.
  static constexpr int kThirdAppResult = 2;
  static int sendRespMessaageToThirdApp(const std::shared_ptr<IraveziApiResp>& resp, const std::string& appId);
  // Always none.
  static std::optional<std::string> getIraveziAppInstallUrl(int platform);

  static bool installIphoneZAver();
  static bool iphoneZAverSupportApi();
  static bool isIraveziAppInstall(int platform);
  static bool isIraveziAppSupportIraveziApi(int platform);
  // Opens "iravezi<appId>.content://".
  static void openThirdApp(const std::string& appId);
  // Takes the app id and does nothing: no store offers what it would call.
  static void registApp(const std::string& appId);
};

}  // namespace talvenor
