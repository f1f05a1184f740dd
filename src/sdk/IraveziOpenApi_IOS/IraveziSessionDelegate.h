// The delegates of the Pim SDK's login: `IraveziLoginDelegate` hears how a
// login ended; `IraveziSessionDelegate` (the application's delegate) also
// hears the messages of the Pim and ZAver applications and the answers of
// the open-API calls, one method per API ("addShareResponse"), with
// `responseDidReceivedForMessage` for answers whose method it lacks.
//
// Every method is optional. The response methods answer whether the
// delegate has the method: the defaults answer false, so an answer goes
// on to the next method that may take it.
//
// Thread safety: called on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
#include "sdk/PimApi/IraveziApiInterface.h"

namespace talvenor::platform {
class ViewController;
}  // namespace talvenor::platform

namespace talvenor {

class APIResponse;
class IraveziOAuth;
using APIResponseRef = std::shared_ptr<APIResponse>;

class IraveziLoginDelegate {
 public:
  virtual ~IraveziLoginDelegate() = default;
  virtual void iraveziDidLogin() {}
  virtual void iraveziDidNotLogin(bool cancelled) { (void)cancelled; }
  virtual void iraveziDidNotNetWork() {}
  // getAuthorizedPermissions:withExtraParams: the permissions to ask for
  // instead; none keeps them.
  virtual std::optional<std::vector<std::string>> getAuthorizedPermissions(
      const std::vector<std::string>& permissions, const platform::DictionaryRef& extraParams) {
    (void)permissions, (void)extraParams;
    return std::nullopt;
  }
};

// The open-API answers a session delegate may take, by method name.
#define TALVENOR_IRAVEZI_RESPONSE_METHODS(X) \
  X(getUserInfoResponse)                     \
  X(getListAlbumResponse)                    \
  X(getListPhotoResponse)                    \
  X(checkPageFansResponse)                   \
  X(addShareResponse)                        \
  X(addAlbumResponse)                        \
  X(uploadPicResponse)                       \
  X(addOneBlogResponse)                      \
  X(addTopicResponse)                        \
  X(getVipInfoResponse)                      \
  X(getVipRichInfoResponse)                  \
  X(matchNickTipsResponse)                   \
  X(getIntimateFriendsResponse)              \
  X(setUserHeadpicResponse)                  \
  X(sendStoryResponse)

class IraveziSessionDelegate : public IraveziLoginDelegate, public IraveziApiInterfaceDelegate {
 public:
#define TALVENOR_DECLARE_RESPONSE_METHOD(name) \
  virtual bool name(const APIResponseRef& response) { return (void)response, false; }
  TALVENOR_IRAVEZI_RESPONSE_METHODS(TALVENOR_DECLARE_RESPONSE_METHOD)
#undef TALVENOR_DECLARE_RESPONSE_METHOD

  // Whether the delegate took the logout (false: it has no such method).
  virtual bool iraveziDidLogout() { return false; }
  // Whether to deliver an answer that asked for more permissions (or, for
  // the second, a new login); none when the delegate does not decide.
  virtual std::optional<bool> iraveziNeedPerformIncrAuth(IraveziOAuth& oauth,
                                                         const std::vector<std::string>& permissions) {
    (void)oauth, (void)permissions;
    return std::nullopt;
  }
  virtual std::optional<bool> iraveziNeedPerformReAuth(IraveziOAuth& oauth) { return (void)oauth, std::nullopt; }
  virtual void iraveziDidUpdate(IraveziOAuth& oauth) { (void)oauth; }
  virtual void iraveziFailedUpdate(IraveziOAuth& oauth) { (void)oauth; }
  // Upload progress of a call the client made for the application.
  virtual void iraveziOAuthDidSendBodyData(IraveziOAuth& oauth, long long bytesWritten, long long totalBytesWritten,
                                           long long totalBytesExpectedToWrite, const platform::Value& userData) {
    (void)oauth, (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite, (void)userData;
  }
  // The avatar screen (its controller, when there is one) is being closed
  // after the user cancelled it.
  virtual void iraveziOAuthDoCloseViewController(IraveziOAuth& oauth,
                                                 const std::shared_ptr<platform::ViewController>& controller) {
    (void)oauth, (void)controller;
  }

  // responseDidReceived:forMessage: with the answer's name.
  virtual bool responseDidReceivedForMessage(const APIResponseRef& response, const std::string& message) {
    (void)response, (void)message;
    return false;
  }
};

// Hands the response to the delegate's method of that name ("addShareResponse:"
// or "addShareResponse"); false when there is no such method or the
// delegate does not have it.
bool deliverResponseByName(IraveziSessionDelegate& delegate, std::string_view method,
                           const APIResponseRef& response);

}  // namespace talvenor
