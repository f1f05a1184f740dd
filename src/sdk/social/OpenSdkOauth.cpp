/*
 * Drives the SDK's OAuth 2.0 implicit flow. Each authorization draws a new random state, puts it
 * into the authorize URL and opens that URL in the browser or in the given web view.
 * handleRedirectURL later matches the redirect's state against the pending one, clears it, and
 * passes the token values to oauthDidSuccess or the URL to refuseOauth. So the state must be set
 * before authorizeURL is built, and the first matching redirect uses it up.
 */
#include "sdk/social/OpenSdkOauth.h"

#include "Tools/share/UrlEndpoint.h"
#include "platform/security/random.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/social/OpenSdkBase.h"

namespace talvenor {

namespace {

constexpr std::size_t kStateBytes = 16;

// Sixteen random bytes as a hex token, new for each authorization.
std::string newState() { return platform::randomHexToken(kStateBytes); }

// The "state" a redirect carries back: among the pairs after "#", or after
// "?" when the fragment has none.
std::string replyState(std::string_view url) {
  // The fragment is read first because the implicit flow returns its token there:
  // "r#access_token=t&state=s" gives "s".
  const std::size_t hash = url.find('#');
  if (hash != std::string_view::npos) {
    const auto pairs = OpenAdditions::getQueryDict(url.substr(hash + 1));
    if (pairs->containsKey("state")) return pairs->stringForKey("state");
    // Cutting off the fragment keeps a "?" inside it from being taken as the start of the query.
    url = url.substr(0, hash);
  }
  const std::size_t question = url.find('?');
  // With no state in the fragment and no query, the result is "", which never matches because
  // handleRedirectURL refuses an empty pending state.
  if (question == std::string_view::npos) return {};
  return OpenAdditions::getQueryDict(url.substr(question + 1))->stringForKey("state");
}

}  // namespace

std::shared_ptr<OpenSdkOauth> OpenSdkOauth::initAppKey(std::string appKey, std::string appSecret) {
  std::shared_ptr<OpenSdkOauth> oauth(new OpenSdkOauth());
  oauth->appKey_ = std::move(appKey);
  oauth->appSecret_ = std::move(appSecret);
  oauth->redirectURI_ = OpenSdkBase::getRedirectUri();
  return oauth;
}

std::string OpenSdkOauth::authorizeURL(bool forWebView) const {
  auto params = platform::Dictionary::make({{"client_id", appKey_}, {"response_type", "token"}});
  // Both branches set the same keys in a different insertion order, and the web-view form adds
  // "appfrom".
  if (forWebView) {
    params->setObject("2", "wap");
    params->setObject(redirectURI_, "redirect_uri");
    params->setObject("ios", "appfrom");
  } else {
    params->setObject(redirectURI_, "redirect_uri");
    params->setObject("2", "wap");
  }
  // The pending state_ is stored by doSafariAuthorize or doWebViewAuthorize before this is called;
  // with none pending the parameter is left out.
  if (!state_.empty()) params->setObject(state_, "state");
  return OpenSdkBase::generateURL(OpenSdkBase::oauthBase() + "authorize", params, "GET");
}

bool OpenSdkOauth::doSafariAuthorize(bool alreadyOpened) {
  // Without multitasking, or when another application was already opened, nothing changes and
  // alreadyOpened is returned.
  if (!platform::Device::currentDevice().isMultitaskingSupported() || alreadyOpened) return alreadyOpened;
  // The state is stored before the URL is built, because authorizeURL reads it.
  state_ = newState();
  const auto url = platform::URL::URLWithString(authorizeURL(false));
  return url && platform::Application::sharedApplication()->openURL(*url);
}

void OpenSdkOauth::doWebViewAuthorize(const std::shared_ptr<platform::WebView>& webView) {
  webView_ = webView;
  // A null web view still replaces the pending state, so a redirect from an earlier page no longer
  // matches.
  state_ = newState();
  if (webView) webView->loadRequest(platform::URLRequest(platform::URL::URLWithString(authorizeURL(true))));
}

void OpenSdkOauth::oauthDidSuccess(std::optional<std::string> accessToken, std::optional<std::string> accessSecret,
                                   std::optional<std::string> openid, std::optional<std::string> openkey,
                                   std::optional<std::string> expireIn) {
  // Every field is replaced; a missing value clears the stored one.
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
  // A redirect without "code=" shows nothing.
  if (redirectURL.find("code=") == std::string::npos) return;
  if (OpenSdkBase::getStringFromUrl(redirectURL, "code=") == "101" &&
      OpenSdkBase::getStringFromUrl(redirectURL, "checkType=") == "error") {
    OpenSdkBase::showMessageBox(kMessageRefused);
  }
}

bool OpenSdkOauth::handleRedirectURL(const std::string& url) {
  // The redirect is the registered address itself with the answer after
  // its path; a page whose address only begins like it is another page.
  if (!sameEndpoint(url, redirectURI_)) return false;
  // Only the reply to the page we opened, once: a redirect with another
  // state (or none) is not loaded and changes nothing.
  if (state_.empty() || replyState(url) != state_) return true;
  // The state is cleared before the values are used, so the same redirect given again is answered
  // true but changes nothing.
  state_.clear();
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
