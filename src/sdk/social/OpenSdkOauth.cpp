#include "sdk/social/OpenSdkOauth.h"

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/social/OpenSdkBase.h"

namespace talvenor {

std::shared_ptr<OpenSdkOauth> OpenSdkOauth::initAppKey(std::string appKey, std::string appSecret) {
  std::shared_ptr<OpenSdkOauth> oauth(new OpenSdkOauth());
  oauth->appKey_ = std::move(appKey);
  oauth->appSecret_ = std::move(appSecret);
  oauth->redirectURI_ = OpenSdkBase::getRedirectUri();
  return oauth;
}

std::string OpenSdkOauth::authorizeURL(bool forWebView) const {
  auto params = platform::Dictionary::make({{"client_id", appKey_}, {"response_type", "token"}});
  if (forWebView) {
    params->setObject("2", "wap");
    params->setObject(redirectURI_, "redirect_uri");
    params->setObject("ios", "appfrom");
  } else {
    params->setObject(redirectURI_, "redirect_uri");
    params->setObject("2", "wap");
  }
  return OpenSdkBase::generateURL(OpenSdkBase::oauthBase() + "authorize", params, "GET");
}

bool OpenSdkOauth::doSafariAuthorize(bool alreadyOpened) {
  if (!platform::Device::currentDevice().isMultitaskingSupported() || alreadyOpened) return alreadyOpened;
  const auto url = platform::URL::URLWithString(authorizeURL(false));
  return url && platform::Application::sharedApplication()->openURL(*url);
}

void OpenSdkOauth::doWebViewAuthorize(const std::shared_ptr<platform::WebView>& webView) {
  webView_ = webView;
  if (webView) webView->loadRequest(platform::URLRequest(platform::URL::URLWithString(authorizeURL(true))));
}

void OpenSdkOauth::oauthDidSuccess(std::optional<std::string> accessToken, std::optional<std::string> accessSecret,
                                   std::optional<std::string> openid, std::optional<std::string> openkey,
                                   std::optional<std::string> expireIn) {
  accessToken_ = std::move(accessToken);
  accessSecret_ = std::move(accessSecret);
  openid_ = std::move(openid);
  openkey_ = std::move(openkey);
  expireIn_ = std::move(expireIn);
}

void OpenSdkOauth::oauthDidFail(int kind, bool success, bool netNotWork) {
  if ((kind == 1 || kind == 3) && success) {
    OpenSdkBase::showMessageBox(kMessageNoTicket);
  } else if (kind == 3) {
    OpenSdkBase::showMessageBox(netNotWork ? kMessageNoNetwork : kMessageBadAppKey);
  }
}

void OpenSdkOauth::refuseOauth(const std::string& redirectURL) {
  if (redirectURL.find("code=") == std::string::npos) return;
  if (OpenSdkBase::getStringFromUrl(redirectURL, "code=") == "101" &&
      OpenSdkBase::getStringFromUrl(redirectURL, "checkType=") == "error") {
    OpenSdkBase::showMessageBox(kMessageRefused);
  }
}

bool OpenSdkOauth::handleRedirectURL(const std::string& url) {
  if (redirectURI_.empty() || url.rfind(redirectURI_, 0) != 0) return false;
  const auto value = [&url](const char* needle) { return OpenSdkBase::getStringFromUrl(url, needle); };
  if (value("access_token=")) {
    oauthDidSuccess(value("access_token="), value("access_secret="), value("openid="), value("openkey="),
                    value("expires_in="));
  } else {
    refuseOauth(url);
  }
  return true;
}

}  // namespace talvenor
