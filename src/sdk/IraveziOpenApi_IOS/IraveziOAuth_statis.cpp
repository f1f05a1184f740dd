// The Pim sign-in client's own open-API calls around a login: the login
// statistics with their token digest, and the open-id lookup that
// completes a web login whose page gave no open id. Also the opened URLs
// the client itself reads and the calls-in-flight table.
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// Read on each call, so the base follows whatever `PeerHosts` reports at that moment.
std::string apiBase() { return PeerHosts::current().pimOpenApiBase(); }

}  // namespace

// Wraps a request whose target and delegate are this client, held weakly. The lambda casts the
// target back to `IraveziOAuth` and invokes the member `receiver` with the response.
std::shared_ptr<APIBase> IraveziOAuth::newCall(void (IraveziOAuth::*receiver)(const std::shared_ptr<APIResponse>&),
                                               const std::string& httpMethod, platform::Value userData) {
  auto call = APIBase::make(
      std::weak_ptr<APIBaseTarget>(std::static_pointer_cast<APIRequestTable>(shared_from_this())),
      [receiver](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
        (static_cast<IraveziOAuth&>(static_cast<APIRequestTable&>(target)).*receiver)(response);
      },
      httpMethod, std::move(userData), std::weak_ptr<APIBaseDelegate>(weak_from_this()));
  // Keyed by the decimal text of `seq()`, the same form the response handlers pass to
  // `deleteAPIRequestBySeq`. The table holds the only strong reference that is shown until that
  // removal.
  apiRequests_[std::to_string(call->seq())] = call;
  return call;
}

// ---- Login statistics --------------------------------------------------------------

bool IraveziOAuth::userLoginStatis() {
  auto params = platform::Dictionary::make();
  params->setObject(appId_, "oauth_consumer_key");
  // The token and open id enter the query only when valid. `openUrl` is still given the setter's
  // cached `accessToken_` either way.
  if (isSessionValid()) params->setObject(*accessToken(), "access_token");
  if (isOpenIdValid()) params->setObject(*openId(), "openid");
  params->setObject(localEncrytedToken(), "encrytoken");
  newCall(&IraveziOAuth::userLoginStatisResponse, "GET")
      ->openUrl(apiBase() + kLoginStatisPath, accessToken_, std::nullopt, appId_, params);
  return true;
}

void IraveziOAuth::userLoginStatisResponse(const std::shared_ptr<APIResponse>& response) {
  // The call is dropped first, so its entry goes whatever the reply holds.
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  const platform::Value reply = IraveziOAuthText::statisReply(response->message().value_or(""));
  // A reply that is not a dictionary ends here: no login notice and no new authorization.
  if (!reply.isDictionary()) return;
  if (IraveziOAuthText::isStatisSuccess(reply)) {
    iraveziDidLogin();
  } else {
    // A failed statistics reply re-runs `authorize` with the saved permissions.
    authorize(permissions_, true);
  }
}

std::string IraveziOAuth::localEncrytedToken() const {
  return IraveziOAuthText::loginDigest(accessToken(), appId_, openId());
}

// ---- The open-id lookup --------------------------------------------------------------

bool IraveziOAuth::getOpenId(const std::string& serial) {
  // Returns false without starting a call when the session is invalid or the serial is empty. The
  // serial is the key into `loginDict_`.
  if (!isSessionValid() || serial.empty()) return false;
  auto params = platform::Dictionary::make();
  params->setObject("json", "format");
  params->setObject(appId_, "oauth_consumer_key");
  params->setObject(*accessToken(), "access_token");
  if (isOpenIdValid()) params->setObject(*openId(), "openid");
  // The login's serial travels as the call's user data.
  newCall(&IraveziOAuth::getOpenIdResponse, "GET", platform::Value(serial))
      ->openUrl(apiBase() + kOpenIdGraphPath, accessToken_, std::nullopt, appId_, params);
  return true;
}

void IraveziOAuth::getOpenIdResponse(const std::shared_ptr<APIResponse>& response) {
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  platform::DictionaryRef reply = response->jsonResponse();
  if (!reply || reply->empty()) {
    // With no JSON body, the message text is parsed and stored back into the response, so later
    // readers see the same dictionary.
    reply = IraveziOAuthText::openIdReply(response->message().value_or("")).asDictionary();
    response->setJsonResponse(reply);
  }
  const std::string serial = response->userData().stringValue();
  const auto entry = loginDict_.find(serial);
  // An unknown serial, such as one already answered, is ignored.
  if (entry == loginDict_.end()) return;
  const auto delegate = entry->second.lock();
  // Erased before notifying, so each serial is answered at most once, even when its delegate is
  // gone.
  loginDict_.erase(entry);
  if (!delegate) return;
  // A missing, non-text or empty "openid" ends the login as not logged in, not cancelled.
  const std::string* openId = reply ? reply->objectForKey("openid").asString() : nullptr;
  if (!openId || openId->empty()) {
    delegate->iraveziDidNotLogin(false);
    return;
  }
  // Into the script too, so the login completes with the open id.
  setOpenId(*openId);
  delegate->iraveziDidLogin();
}

// ---- Opened URLs ------------------------------------------------------------------------

std::optional<bool> IraveziOAuth::handleOpenURL(const platform::URL& url) {
  // Only the script's exact text "YES" means handled. Anything else, including no answer, gives
  // false, never none.
  return evaluate("iravezi.localresult.handleAuthorizeResult(" +
                  quoted(IraveziOAuthText::urlencode(url.absoluteString())) + ")") == "YES";
}

std::optional<bool> IraveziOAuth::oldCanhandleOpenURL(const platform::URL& url) {
  // Without a login view kit the URL is not handled.
  return loginViewKit_ ? loginViewKit_->canHandleOpenURL(url) : false;
}

// ---- Calls in flight ----------------------------------------------------------------------

void IraveziOAuth::deleteAPIRequestBySeq(const std::string& seq) {
  const auto entry = apiRequests_.find(seq);
  if (entry == apiRequests_.end()) return;
  // The shared pointer is copied before erasing so the call stays alive for the unlinking below.
  const std::shared_ptr<APIBase> call = entry->second;
  apiRequests_.erase(entry);
  // A caller-built request and its call no longer point at each other.
  if (auto request = call->cgiRequest()) {
    call->setCgiRequest(nullptr);
    request->setIraveziOAuth({});
  }
}

void IraveziOAuth::apiBaseDidSendBodyData(APIBase& api, long long bytesWritten, long long totalBytesWritten,
                                          long long totalBytesExpectedToWrite) {
  if (auto delegate = sessionDelegate()) {
    // The call's user data goes along so the delegate can tell which call the progress belongs to.
    delegate->iraveziOAuthDidSendBodyData(*this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite,
                                          api.userData());
  }
}

}  // namespace talvenor
