// The Iravezi Chirp SDK's settings and helpers (OpenSdkBase) and its
// categories (OpenBase64, OpenEncoding, OpenAdditions). The app key,
// secret and redirect address are settings, read from the process
// environment (TALVENOR_IRAVEZI_CHIRP_APP_KEY, ..._APP_SECRET,
// ..._REDIRECT_URI) with the SDK's values as defaults (the maker's web host
// for the redirect); nothing logs or shows them. A redirect address that
// is no URL with a scheme stops the launch (LaunchSettings): the sign-in
// could never recognise the redirect to it (isEndpointAddress). The OAuth
// server is the peer host TALVENOR_IRAVEZI_CHIRP_OAUTH_HOST (PeerHosts),
// over https.
//
// Nothing in the application calls this SDK.
//
// Thread safety: pure functions, except showMessageBox, which shows its
// alert on the main thread (at once there, else on the main loop).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class OpenSdkBase final {
 public:
  OpenSdkBase() = delete;

  static constexpr const char* kAppKeyVariable = "TALVENOR_IRAVEZI_CHIRP_APP_KEY";
  static constexpr const char* kAppSecretVariable = "TALVENOR_IRAVEZI_CHIRP_APP_SECRET";
  static constexpr const char* kRedirectUriVariable = "TALVENOR_IRAVEZI_CHIRP_REDIRECT_URI";
  static constexpr int kMessageBoxTag = 101;

  static std::string getAppKey();
  static std::string getAppSecret();
  static std::string getRedirectUri();
  // The fixed client-address text sent with OAuth 2.0 calls.
  static std::string getClientIp() { return "CLIENTIP"; }
  // "https://<OAuth host>/cgi-bin/oauth2/".
  static std::string oauthBase();

  // The text after the first `needle` up to the next "&" (or the end),
  // percent-unescaped as UTF-8; nullopt without the needle or when the
  // escapes are broken.
  static std::optional<std::string> getStringFromUrl(std::string_view text, std::string_view needle);
  // An alert "提示" with the message and "确定", tag 101.
  static void showMessageBox(const std::string& message);
  // The base, "?" or "&", and "key=value" pairs (values escaped, images and
  // byte data left out), in the dictionary's order.
  static std::string generateURL(const std::string& base, const platform::DictionaryRef& params,
                                 const std::string& httpMethod);
};

struct OpenBase64 {
  // Standard Base64 without line breaks.
  static std::string base64EncodedString(const platform::Data& data);
};

struct OpenEncoding {
  // Percent-escaped as UTF-8 with "!*'();:@&=+$,/?%#[]" escaped as well.
  static std::string URLEncodedString(std::string_view text);
};

struct OpenAdditions {
  // "a=1&b=%20" as a dictionary; pieces that are not exactly "key=value"
  // (or whose value does not unescape) are left out.
  static platform::DictionaryRef getQueryDict(std::string_view query);
  // The text trimmed; nullopt when empty; "http://" put in front of a
  // text without "://"; nullopt for a scheme other than http or https (in
  // any case) or a text that does not parse.
  static std::optional<platform::URL> generateUrlWithType(std::string_view text);
};

}  // namespace talvenor
