/*
 * Implements the Iravezi Chirp SDK helpers. The settings fall back to built-in values. URL pieces
 * are read or built through the percent-escape and TribUtility helpers, and showMessageBox hands
 * its alert to the main thread. The categories wrap the shared Base64 and escaping functions.
 */
#include "sdk/social/OpenSdkBase.h"

#include <strings.h>

#include "Tools/share/POAEncoding.h"
#include "codec/json/base64.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "platform/foundation/thread.h"
#include "platform/ui/alert_view.h"
#include "net/ServiceHosts.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/SocialSetting.h"
#include "sdk/social/TribUtility.h"

namespace talvenor {

std::string OpenSdkBase::getAppKey() { return socialSettingOr(kAppKeyVariable, "107364825"); }

std::string OpenSdkBase::getAppSecret() {
  return socialSettingOr(kAppSecretVariable, "9d6963e98d17b8df1a4c62b0c922e172");
}

std::string OpenSdkBase::getRedirectUri() {
  return socialSettingOr(kRedirectUriVariable, ServiceHosts::current().webSiteHost() + "/");
}

std::string OpenSdkBase::oauthBase() {
  // PeerHosts joins the peer host with its port before the fixed OAuth path is appended.
  return "https://" + PeerHosts::hostAndPort(PeerHosts::current().iraveziChirpOAuthHost()) + "/cgi-bin/oauth2/";
}

std::optional<std::string> OpenSdkBase::getStringFromUrl(std::string_view text, std::string_view needle) {
  const size_t at = text.find(needle);
  // The empty needle is tested here because find of an empty needle succeeds at 0.
  if (needle.empty() || at == std::string_view::npos) return std::nullopt;
  const size_t start = at + needle.size();
  // find gives npos when no "&" follows, and min turns that into the text's end: "a=1&code=101"
  // with "code=" gives "101".
  const size_t end = std::min(text.find('&', start), text.size());
  return platform::removingPercentEscapes(text.substr(start, end - start));
}

void OpenSdkBase::showMessageBox(const std::string& message) {
  // The message is captured by value, so the caller's string may go away before the alert is
  // shown.
  platform::performOnMainThread(
      [message] {
        auto alert = std::make_shared<platform::AlertView>("提示", message, std::weak_ptr<platform::AlertViewDelegate>{},
                                                           "确定");
        alert->setTag(kMessageBoxTag);
        alert->show();
      },
      false);
}

std::string OpenSdkBase::generateURL(const std::string& base, const platform::DictionaryRef& params,
                                     const std::string&) {
  // The HTTP method is not used; the URL is the same for any method.
  return TribUtility::serializeURL(base, params);
}

std::string OpenBase64::base64EncodedString(const platform::Data& data) {
  return talvenor::base64EncodedString(data).value_or("");
}

std::string OpenEncoding::URLEncodedString(std::string_view text) { return talvenor::URLEncodedString(text); }

platform::DictionaryRef OpenAdditions::getQueryDict(std::string_view query) {
  auto dictionary = platform::Dictionary::make();
  for (const std::string_view piece : TribUtility::queryPieces(query)) {
    const size_t equals = piece.find('=');
    // A piece with no "=" or with more than one, such as "a=b=c", is skipped; the key stays
    // escaped and only the value is unescaped.
    if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) continue;
    if (auto value = platform::removingPercentEscapes(piece.substr(equals + 1))) {
      dictionary->setObject(*value, piece.substr(0, equals));
    }
  }
  return dictionary->copy();
}

std::optional<platform::URL> OpenAdditions::generateUrlWithType(std::string_view text) {
  const std::string trimmed =
      platform::stringByTrimmingCharactersInSet(text, platform::CharacterSet::WhitespaceAndNewline);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.find("://") == std::string::npos) return platform::URL::URLWithString("http://" + trimmed);
  auto url = platform::URL::URLWithString(trimmed);
  const std::string scheme = url && url->scheme() ? *url->scheme() : "";
  if (strcasecmp(scheme.c_str(), "http") != 0 && strcasecmp(scheme.c_str(), "https") != 0) return std::nullopt;
  return url;
}

}  // namespace talvenor
