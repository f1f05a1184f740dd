// The providers' flows of the social-platform screen: each authorises the
// user with the platform's client, asks the platform who the user is, and
// hands the id and the display name to threeLogin.
#include "account/VC_ThreeLogin.h"

#include "platform/foundation/thread.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/social/ChirpAppKeys.h"
#include "sdk/social/TarraChirp.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribParamCatalogue.h"
#include "sdk/social/TribService.h"
#include "sdk/social/TribuAppKeys.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

constexpr const char* kProfilePath = "users/show.json";
constexpr const char* kLoginFailedMessage = "登录失败！";
constexpr const char* kNoNameMessage = "登录失败！！";
constexpr const char* kChirpNoNameMessage = "授权失败！！！";
constexpr const char* kNoNetworkMessage = "网络错误，请检查错误";

// The value when it is a non-empty string; nullopt for anything else.
std::optional<std::string> nonEmptyText(const platform::Value& value) {
  const std::string* text = value.asString();
  return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

// A string or a number as text (a number as its "%@" form); nullopt for
// an absent or null value, a collection or an empty string.
std::optional<std::string> textOf(const platform::Value& value) {
  if (value.isNumber()) return value.description();
  return nonEmptyText(value);
}

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// ---- Tarra Chirp ----

void VC_ThreeLogin::btn_tarraLogin() {
  const ChirpAppKeys keys = ChirpAppKeys::current();
  myTarrachirp_ = TarraChirp::initWithAppKey(keys.appKey, keys.appSecret, keys.redirectURI,
                                             std::static_pointer_cast<TarraChirpDelegate>(self()));
  myTarrachirp_->logIn();
}

void VC_ThreeLogin::tarrachirpDidLogIn(TarraChirp& client) {
  if (&client != myTarrachirp_.get()) return;
  curUserID_ = client.userID();
  curAccessToken_ = client.accessToken();
  client.requestWithURL(kProfilePath, platform::Dictionary::make({{"uid", platform::Value(curUserID_.value_or(""))}}),
                        "GET", std::static_pointer_cast<TarraChirpRequestDelegate>(self()));
  showOverlay();
}

void VC_ThreeLogin::tarrachirpLogInDidFailWithError(TarraChirp& client, const platform::ErrorRef&) {
  if (&client != myTarrachirp_.get()) return;
  failWith(kLoginFailedMessage);
}

bool VC_ThreeLogin::isCurrentChirpRequest(const TarraChirpRequest* request) const {
  // No request: the client refused to make one for want of a token.
  if (!request) return myTarrachirp_ != nullptr;
  return myTarrachirp_ && request->tarrachirp() == myTarrachirp_;
}

void VC_ThreeLogin::requestDidFinishLoadingWithResult(TarraChirpRequest& request, const platform::Value& result) {
  if (!isCurrentChirpRequest(&request) || !endsWith(request.url(), kProfilePath)) return;
  const platform::DictionaryRef profile = result.asDictionary();
  curUserID_ = profile ? nonEmptyText(profile->objectForKey("idstr")) : std::nullopt;
  curUserName_ = profile ? nonEmptyText(profile->objectForKey("name")) : std::nullopt;
  curEmail_ = "";
  // A reply that does not name the user (an error reply among them) fails.
  if (!curUserName_ || !curUserID_) {
    failWith(kChirpNoNameMessage);
    return;
  }
  type_ = kTarraChirp;
  threeLogin();
}

void VC_ThreeLogin::requestDidFailWithError(TarraChirpRequest* request, const platform::ErrorRef&) {
  if (!isCurrentChirpRequest(request)) return;
  // Without a request the profile request was refused before it was made:
  // a profile failure as well.
  if (!request || endsWith(request->url(), kProfilePath)) failWith(kLoginFailedMessage);
  releaseChirpClientLater();
}

void VC_ThreeLogin::releaseChirpClientLater() {
  // The client is inside its own callback: it is dropped on a later turn.
  platform::performOnMainThread([released = std::move(myTarrachirp_)] {}, false);
}

// ---- Tribu ----

void VC_ThreeLogin::btn_tribuLogin() {
  TribClient::cancelForDelegate(this);
  tribService_.reset();
  const TribuAppKeys keys = TribuAppKeys::current();
  TribClient::initWithAppId(keys.appId, keys.apiKey, keys.secretKey);
  TribClient::setScope(kTribuScope);
  const auto me = self();
  if (TribClient::isLogin()) TribClient::logoutWithDelegate(me);
  TribClient::loginWithDelegate(me);
}

void VC_ThreeLogin::tribLoginSuccess() {
  TribClient::cancelLogin();
  const std::optional<std::string> uid = TribClient::uid();
  if (!uid || uid->empty()) {
    TalvenorClient::showTheMessage(kNoNameMessage);
    return;
  }
  BatchUserParam param;
  param.setStrings("userIds", std::vector<std::string>{*uid});
  tribService_ = TribClient::sendAsynRequest(param, std::static_pointer_cast<TribServiveDelegate>(self()));
}

void VC_ThreeLogin::tribServiceRequestSuccessWithResponse(TribService& service, const platform::Value& response) {
  if (&service != tribService_.lock().get()) return;
  tribService_.reset();
  const platform::ArrayRef users = response.asArray();
  const platform::DictionaryRef first =
      users && users->count() > 0 ? users->objectAtIndex(0).asDictionary() : nullptr;
  curUserID_ = first ? textOf(first->objectForKey("id")) : std::nullopt;
  curUserName_ = first ? textOf(first->objectForKey("name")) : std::nullopt;
  curEmail_.reset();
  if (!curUserName_ || !curUserID_) {
    TalvenorClient::showTheMessage(kNoNameMessage);
    return;
  }
  type_ = kTribu;
  threeLogin();
}

// ---- Pim ----

void VC_ThreeLogin::btn_PimLogin() {
  tenOauth_ = IraveziOAuth::initWithAppId(PimAppSettings::current().appId,
                                          std::static_pointer_cast<IraveziSessionDelegate>(self()));
  tenOauth_->authorize(std::vector<std::string>{kPimPermission}, false);
}

void VC_ThreeLogin::iraveziDidLogin() {
  if (!tenOauth_) return;
  showOverlay();
  // A profile request the client could not start leaves nothing to wait
  // for: the overlay must not stay.
  if (!tenOauth_->getUserInfo()) {
    failWith(kNoNameMessage);
    return;
  }
  curEmail_.reset();
}

void VC_ThreeLogin::iraveziDidNotNetWork() { failWith(kNoNetworkMessage); }

bool VC_ThreeLogin::iraveziDidLogout() {
  removeOverlay();
  return true;
}

std::optional<bool> VC_ThreeLogin::iraveziNeedPerformIncrAuth(IraveziOAuth& oauth,
                                                              const std::vector<std::string>& permissions) {
  oauth.incrAuthWithPermissions(permissions);
  return false;
}

bool VC_ThreeLogin::getUserInfoResponse(const APIResponseRef& response) {
  if (!tenOauth_) return true;
  const platform::DictionaryRef profile = response ? response->jsonResponse() : nullptr;
  // The platform sends the nickname HTML-escaped; the user's name is the
  // text it stands for.
  curUserName_ = profile ? nonEmptyText(profile->objectForKey("nickname")) : std::nullopt;
  if (curUserName_) curUserName_ = IraveziOAuthText::stringByIVOSDKReplacingHtmlEscapes(*curUserName_);
  const std::optional<std::string> openId = tenOauth_->openId();
  curUserID_ = openId && !openId->empty() ? openId : std::nullopt;
  if (!curUserName_ || !curUserID_) {
    failWith(kNoNameMessage);
    return true;
  }
  type_ = kPim;
  threeLogin();
  return true;
}

}  // namespace talvenor
