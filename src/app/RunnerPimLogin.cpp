/*
 * Signs in to Pim through a new IraveziOAuth client and prints each delegate callback as one line.
 * start makes the client with this object as its weak delegate and asks for "get_info". A login
 * callback then requests the profile, and getUserInfoResponse prints the nickname or the return
 * code.
 */
#include "app/RunnerPimLogin.h"

#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor {

RunnerOutcome RunnerPimLogin::start() {
  // weak_from_this is empty unless this object is owned by a shared_ptr, so start needs a shared
  // owner (RunnerSdkScreens makes one with make_shared).
  client_ = IraveziOAuth::initWithAppId(PimAppSettings::current().appId, weak_from_this());
  if (!client_) return RunnerOutcome::failed("no Pim client: the script package cannot run");
  return RunnerOutcome::of(client_->authorize({"get_info"}, false), "the Pim sign-in did not start");
}

void RunnerPimLogin::iraveziDidLogin() {
  out_ << "pim login: signed in, open id " << client_->openId().value_or("?") << "\n";
  // Only a refused request prints here; the profile itself arrives later in getUserInfoResponse.
  if (!client_->getUserInfo()) out_ << "pim login: the profile was not asked for\n";
}

void RunnerPimLogin::iraveziDidNotLogin(bool cancelled) {
  out_ << "pim login: not signed in, " << (cancelled ? "cancelled" : "failed") << "\n";
}

void RunnerPimLogin::iraveziDidNotNetWork() { out_ << "pim login: no network\n"; }

bool RunnerPimLogin::getUserInfoResponse(const APIResponseRef& response) {
  if (response->retCode() == 0) {
    out_ << "pim login: nickname " << client_->userNick().value_or("?") << "\n";
  } else {
    out_ << "pim login: profile failed, ret " << response->retCode() << "\n";
  }
  return true;
}

std::optional<bool> RunnerPimLogin::iraveziNeedPerformIncrAuth(IraveziOAuth& oauth,
                                                               const std::vector<std::string>& permissions) {
  oauth.incrAuthWithPermissions(permissions);
  // Starts the incremental authorization here and answers false.
  return false;
}

}  // namespace talvenor
