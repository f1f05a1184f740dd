// OpenSdkRequest: the Iravezi Chirp SDK's API requests, signed with OAuth
// 1.0 (HMAC-SHA1 over the method, the normalised URL and the sorted
// parameters) or carrying OAuth 2.0 token parameters, sent as a GET, a
// form POST or a multipart POST with files. Parameter names are
// percent-escaped like their values (all but letters, digits and "-._~")
// in the signed text and in the query or form body, so a name of any
// characters is sent, and signed, as a server reads it back. Only status 200 counts: its
// body (UTF-8) is the answer, anything else gives nothing and code 2.
//
// The transports are synchronous: they run the calling thread's loop in a
// private mode until the exchange ends. They must never be called from the
// main thread (the application's loop would stop); callers use a worker
// and bring the answer back to the main thread.
//
// The nonce and the multipart boundary come from the secure random.
//
// Thread safety: stateless; any thread but the main thread. Messages for
// missing credentials are shown on the main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/net/url_request.h"
#include "sdk/social/OpenSdkOauth.h"

namespace talvenor {

class OpenSdkRequest final {
 public:
  OpenSdkRequest() = delete;

  static constexpr int kOAuth1 = 1;  // any other type is OAuth 2.0
  static constexpr int kRetCodeOK = 1;
  static constexpr int kRetCodeFailed = 2;
  static constexpr double kTimeoutSeconds = 20;
  static constexpr const char* kMessageNotAuthorized = "授权失败或没有授权，请重新授权";

  // The reply text, or nullopt (no URL or method, missing credentials, a
  // failed exchange or a status other than 200). `files`: name → path.
  static std::optional<std::string> sendApiRequest(const std::string& url, const std::string& httpMethod,
                                                   const OpenSdkOauth& oauth, const platform::DictionaryRef& params,
                                                   const platform::DictionaryRef& files, int oauthType,
                                                   int* retCode);

  // The OAuth 1.0 signature (Base64), and the normalised URL and
  // parameter text it was made over.
  static std::string generateRequestSignature(const std::string& url, const std::string& appSecret,
                                              const std::optional<std::string>& accessSecret,
                                              const std::string& httpMethod, const platform::DictionaryRef& params,
                                              std::string* normalUrl, std::string* normalQueryString);
  // The URL to call (normalised, no query) and the signed query text.
  static std::string getRequestUrl(const std::string& url, const std::string& httpMethod, const std::string& appkey,
                                   const std::string& appSecret, const std::optional<std::string>& accessToken,
                                   const std::optional<std::string>& accessSecret,
                                   const platform::DictionaryRef& params, std::string* queryString);
  // The URL with the OAuth 2.0 parameters, and the API parameters' text.
  static std::string getOauth2RequestUrl(const std::string& url, const std::string& httpMethod,
                                         const std::string& appkey, const std::string& accessToken,
                                         const std::string& openid, const platform::DictionaryRef& params,
                                         std::string* queryString);
  // "key=value" with encoded keys and values, joined by "&", in dictionary
  // order.
  static std::string connectParams(const platform::DictionaryRef& params);

  static std::optional<std::string> httpGet(const std::string& url, const std::string& queryString, int oauthType,
                                            int* retCode);
  static std::optional<std::string> httpPost(const std::string& url, const std::string& queryString, int* retCode);
  // Nothing is sent (nullopt, code 2) when a file cannot be read.
  static std::optional<std::string> httpPostWithFile(const platform::DictionaryRef& files, const std::string& url,
                                                     const std::string& queryString, int* retCode);
  static std::optional<std::string> getResponseData(const platform::URLRequest& request, int* retCode);

  // The multipart body for the query text's fields and the files' bytes;
  // false when a file cannot be read.
  static bool multipartBody(const platform::DictionaryRef& files, const std::string& queryString,
                            const std::string& boundary, platform::Data* body);
};

}  // namespace talvenor
