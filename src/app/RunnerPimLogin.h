// RunnerPimLogin: the runner's `sdk pim login`. It signs in to Pim with a
// new sign-in client (IraveziOAuth), as the application's login screen
// does (permissions ["get_info"]; the script package picks the route: the
// Pim application, ZAver or the web sign-in page), asks for the profile
// once signed in, and prints each outcome as it arrives:
//
//   pim login: signed in, open id OPENID
//   pim login: nickname NICK            (or "profile failed, ret N")
//   pim login: not signed in, cancelled | not signed in, failed
//   pim login: no network
//
// Never the token.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <ostream>

#include "app/RunnerOutcome.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"

namespace talvenor {

class IraveziOAuth;

class RunnerPimLogin final : public IraveziSessionDelegate, public std::enable_shared_from_this<RunnerPimLogin> {
 public:
  explicit RunnerPimLogin(std::ostream& out) : out_(out) {}

  // A new client for the configured app id, then the login; fails when it
  // could not start (no script package).
  RunnerOutcome start();

  void iraveziDidLogin() override;
  void iraveziDidNotLogin(bool cancelled) override;
  void iraveziDidNotNetWork() override;
  bool getUserInfoResponse(const APIResponseRef& response) override;
  // As the login screen: ask for the permissions, withhold the reply.
  std::optional<bool> iraveziNeedPerformIncrAuth(IraveziOAuth& oauth,
                                                 const std::vector<std::string>& permissions) override;

 private:
  std::ostream& out_;
  std::shared_ptr<IraveziOAuth> client_;
};

}  // namespace talvenor
