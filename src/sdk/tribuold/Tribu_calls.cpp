// The facade's dialogs and REST calls.
#include "platform/foundation/collections.h"
#include "platform/foundation/percent_escape.h"
#include "sdk/tribuold/RODialogView.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROUtility.h"
#include "sdk/tribuold/ROWebDialogViewController.h"
#include "sdk/tribuold/ROWebNavigationViewController.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuPay.h"

namespace talvenor {

namespace {

constexpr const char* kRedirectPath = "/callback.html";

// Puts the separator only between names, so {"read", "photo_upload"} with ',' gives
// "read,photo_upload" and an empty list gives empty text.
std::string joined(const std::vector<std::string>& names, char separator) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += separator;
    text += name;
  }
  return text;
}

template <typename Controller>
void openPage(const std::string& serverURL, const platform::DictionaryRef& params,
              const std::weak_ptr<RODialogDelegate>& delegate) {
  // The controller gets the URL, parameters and delegate before show, so the page opens with all
  // of them set.
  auto controller = Controller::make();
  controller->setServerURL(serverURL);
  controller->setParams(params);
  controller->setDelegate(delegate);
  controller->show();
}

}  // namespace

// ---- Signing in ----

void Tribu::openAuthorizeDialog(bool inNavigation) {
  auto params = platform::Dictionary::make({
      {"client_id", appKey_},
      {"redirect_uri", ROHosts::widgetURL(kRedirectPath)},
      {"response_type", "token"},
      {"display", "touch"},
  });
  // Without permissions no scope is sent at all.
  if (!permissions_.empty()) params->setObject(joined(permissions_, ','), "scope");
  const std::string serverURL = ROHosts::oauthURL("/oauth/authorize");
  if (inNavigation) {
    // This object, not the caller's delegate, receives the page's outcome.
    openPage<ROWebNavigationViewController>(serverURL, params, weak_from_this());
  } else {
    openPage<ROWebDialogViewController>(serverURL, params, weak_from_this());
  }
}

void Tribu::authorizationWithPermisson(std::vector<std::string> permissions, std::weak_ptr<TribuDelegate> delegate) {
  // Cookies are cleared even when a valid session ends the call; in that case neither the delegate
  // nor the permissions are kept, and no page opens.
  deleteHostCookies();
  if (isSessionValid()) return;
  tribuDelegate_ = std::move(delegate);
  permissions_ = std::move(permissions);
  openAuthorizeDialog(false);
}

void Tribu::authorizationInNavigationWithPermisson(std::vector<std::string> permissions,
                                                   std::weak_ptr<TribuDelegate> delegate) {
  deleteHostCookies();
  if (isSessionValid()) return;
  tribuDelegate_ = std::move(delegate);
  permissions_ = std::move(permissions);
  openAuthorizeDialog(true);
}

// Both flags are ignored; the page uses the permissions and delegate left by the last
// authorization call.
void Tribu::authorizeWithRRAppAuth(bool, bool) { openAuthorizeDialog(false); }

void Tribu::passwordFlowAuthorizationWithParam(const std::shared_ptr<ROPasswordFlowRequestParam>& param,
                                               std::weak_ptr<TribuDelegate> delegate) {
  // The delegate is kept before the checks, so it replaces the previous one even when no request
  // is sent.
  tribuDelegate_ = std::move(delegate);
  if (!param) return;
  // The API key is set on the caller's parameter even when a valid session then stops the request.
  param->setApiKey(appKey_);
  if (isSessionValid()) return;
  // sendRequestWithUrl gets weak_from_this, so the token reply comes back to this object.
  sendRequestWithUrl(ROHosts::oauthURL("/oauth/token", true), param, "POST", weak_from_this());
}

void Tribu::authDialog(platform::ViewController& dialog, unsigned operateType) {
  const auto* page = dynamic_cast<ROWebPage*>(&dialog);
  const ROResponseRef response = page ? page->response() : nullptr;
  // A failure passes on the page's error, or nullptr when the dialog is not a page or has no
  // response.
  if (operateType == kROOperateFailed) {
    // A listener is called only when answering returns one for that method.
    if (auto listener = answering(TribuDelegateMethod::LoginFailWithError)) {
      listener->tribuLoginFailWithError(*this, response ? response->error() : nullptr);
    }
    return;
  }
  // Every outcome other than failed or finished counts as a cancel.
  if (operateType != kROOperateFinished) {
    if (auto listener = answering(TribuDelegateMethod::DialogDidCancel)) listener->tribuDialogDidCancel(*this);
    return;
  }
  // Each lookup yields nullptr when the step before it did, so a missing response, root or token
  // never dereferences anything.
  const auto root = response ? response->rootObject().asDictionary() : nullptr;
  const auto* token = root ? root->objectForKey("token").asString() : nullptr;
  const auto* expiry = root ? root->objectForKey("expirationDate").asDate() : nullptr;
  if (!token) {
    // A finished page that handed over no token signs nobody in.
    if (auto listener = answering(TribuDelegateMethod::LoginFailWithError)) {
      // The error carries RORequest::kReplyErrorCode and no further information.
      listener->tribuLoginFailWithError(*this, ROError::errorWithCode(RORequest::kReplyErrorCode, std::nullopt));
    }
    return;
  }
  // A token without a date signs in with no expiry.
  completeSignIn(*token, expiry ? std::optional(*expiry) : std::nullopt);
}

// ---- Widget pages ----

void Tribu::openWidget(const std::string& name, const platform::DictionaryRef& given,
                       std::weak_ptr<TribuDelegate> delegate, bool inNavigation) {
  // Missing parameters start as an empty dictionary; app_id and display always override the
  // caller's values, while a caller's redirect_uri is kept.
  auto params = given ? given : platform::Dictionary::make();
  params->setObject(appId_, "app_id");
  params->setObject("touch", "display");
  if (!params->containsKey("redirect_uri")) params->setObject(ROHosts::widgetURL(kRedirectPath), "redirect_uri");
  if (isSessionValid()) {
    // The token goes in unescaped; when unescaping fails, the parameter is left out.
    if (auto token = platform::removingPercentEscapes(*accessToken_)) params->setObject(*token, "access_token");
  }
  tribuDelegate_ = std::move(delegate);
  const std::string serverURL = ROHosts::widgetURL("/dialog/" + name);
  if (inNavigation) {
    openPage<ROWebNavigationViewController>(serverURL, params, weak_from_this());
  } else {
    openPage<ROWebDialogViewController>(serverURL, params, weak_from_this());
  }
}

void Tribu::dialog(const std::string& name, const platform::DictionaryRef& params,
                   std::weak_ptr<TribuDelegate> delegate) {
  openWidget(name, params, std::move(delegate), false);
}

void Tribu::dialogInNavigation(const std::string& name, const platform::DictionaryRef& params,
                               std::weak_ptr<TribuDelegate> delegate) {
  openWidget(name, params, std::move(delegate), true);
}

void Tribu::widgetDialog(platform::ViewController& dialog, unsigned operateType) {
  const auto* page = dynamic_cast<ROWebPage*>(&dialog);
  const ROResponseRef response = page ? page->response() : nullptr;
  // Failures and finished pages are reported as request outcomes, unlike sign-in pages; anything
  // else counts as a cancel.
  if (operateType == kROOperateFailed) {
    if (auto listener = answering(TribuDelegateMethod::RequestFailWithError)) {
      listener->tribuRequestFailWithError(*this, response ? response->error() : nullptr);
    }
  } else if (operateType == kROOperateFinished) {
    if (auto listener = answering(TribuDelegateMethod::RequestDidReturnResponse)) {
      listener->tribuRequestDidReturnResponse(*this, response);
    }
  } else if (auto listener = answering(TribuDelegateMethod::DialogDidCancel)) {
    listener->tribuDialogDidCancel(*this);
  }
}

// ---- REST calls ----

void Tribu::requestWithParam(const RORequestParamRef& param, std::weak_ptr<RORequestDelegate> delegate) {
  // Returns without a request or any callback when the parameter, its method or the session is
  // missing.
  if (!param || !param->method() || param->method()->empty() || !isSessionValid()) return;
  setGeneralRequestArgs(*param);
  sendRequestWithUrl(ROHosts::restServerURL(), param, "POST", std::move(delegate));
}

void Tribu::setGeneralRequestArgs(RORequestParam& param) {
  param.setSessionKey(sessionKey_);
  param.setApiKey(appKey_);
  param.setCallID(ROUtility::generateCallId());
  param.setXn_ss("1");
  param.setFormat("json");
  param.setApiVersion("3.0");
  // The old signature is cleared first so that it is not part of the dictionary being signed; an
  // unset secret signs with empty text.
  param.setSig(std::nullopt);
  param.setSig(ROUtility::generateSig(param.requestParamToDictionary(), secret_.value_or("")));
}

RORequestRef Tribu::requestWithParams(const platform::DictionaryRef& params, std::weak_ptr<TribuDelegate> delegate) {
  // Returns nullptr and sends nothing without a method entry or a valid session.
  if (!params || !params->containsKey("method") || !isSessionValid()) return nullptr;
  params->setObject(*sessionKey_, "session_key");
  params->setObject(ROUtility::generateCallId(), "call_id");
  params->setObject(appKey_, "api_key");
  params->setObject("3.0", "v");
  params->setObject("json", "format");
  params->setObject("1", "xn_ss");
  // As in setGeneralRequestArgs, sig is dropped before signing, so the signature covers every
  // other entry and is added last.
  params->removeObjectForKey("sig");
  params->setObject(ROUtility::generateSig(params, secret_.value_or("")), "sig");
  tribuDelegate_ = std::move(delegate);
  return openUrl(ROHosts::restServerURL(), params, "POST", weak_from_this());
}

void Tribu::sendRequestWithUrl(const std::string& url, const RORequestParamRef& param, const std::string& httpMethod,
                               std::weak_ptr<RORequestDelegate> delegate) {
  // An expired or empty delegate, such as a default-constructed one, falls back to this object.
  if (delegate.expired()) delegate = weak_from_this();
  // request_ holds only the latest request; each new call replaces the previous reference.
  request_ = RORequest::getRequestWithParam(param, httpMethod, std::move(delegate), url);
  request_->connect();
}

RORequestRef Tribu::openUrl(const std::string& url, const platform::DictionaryRef& params,
                            const std::string& httpMethod, std::weak_ptr<RORequestDelegate> delegate) {
  if (delegate.expired()) delegate = weak_from_this();
  request_ = RORequest::getRequestWithParams(params, httpMethod, std::move(delegate), url);
  request_->connect();
  return request_;
}

std::optional<std::string> Tribu::getSecretKeyByToken(const std::string& accessToken) {
  return ROUtility::getSecretKeyByToken(accessToken);
}

std::optional<std::string> Tribu::getSessionKeyByToken(const std::string& accessToken) {
  return ROUtility::getSessionKeyByToken(accessToken);
}

void Tribu::shortcut(const char* method, const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  // A parameter built for another method sends nothing and keeps the previous delegate.
  if (!param || param->method() != method) return;
  tribuDelegate_ = std::move(delegate);
  // This object is the request delegate; the caller's delegate stays in tribuDelegate_.
  requestWithParam(param, weak_from_this());
}

void Tribu::createAlbum(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  shortcut("photos.createAlbum", param, std::move(delegate));
}

void Tribu::getAlbums(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  shortcut("photos.getAlbums", param, std::move(delegate));
}

void Tribu::getUsersInfo(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  shortcut("users.getInfo", param, std::move(delegate));
}

void Tribu::publishPhoto(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  shortcut("photos.upload", param, std::move(delegate));
}

void Tribu::getFriends(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  shortcut("friends.get", param, std::move(delegate));
}

void Tribu::getFriendsInfo(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate) {
  // Checking the session first keeps the delegate unchanged when no request can go out; shortcut
  // alone would not, since it stores the delegate before requestWithParam checks.
  if (!isSessionValid()) return;
  shortcut("friends.getFriends", param, std::move(delegate));
}

// ---- Other operations ----

void Tribu::publishPhotoSimplyWithImage(const std::shared_ptr<platform::Image>& image, const std::string& caption) {
  auto model = ROPublishPhotoDialogModel::modelWithTribu(shared_from_this());
  model->setPhoto(image);
  model->setCaption(caption);
  auto view = RODialogView::dialogViewWithModel(model);
  // With a session the dialog shows at once; otherwise it waits, and the model itself becomes the
  // sign-in delegate with the photo_upload permission.
  if (isSessionValid()) {
    view->show(true);
    return;
  }
  view->waitForTribuAuthorize();
  authorizationWithPermisson({"photo_upload"}, model);
}

std::shared_ptr<TribuPay> Tribu::getTribuPayWithSecret(const std::string& secret, bool localMem) {
  return TribuPay::initPayWithTribu(shared_from_this(), secret, localMem);
}

}  // namespace talvenor
