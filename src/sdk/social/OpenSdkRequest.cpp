/*
 * Sends the SDK's API requests. sendApiRequest checks the stored authorization and builds the
 * address and query text in one of two ways: OAuth 1.0 signed with HMAC-SHA1, or OAuth 2.0 with
 * the token parameters in the URL. It then sends the request as a GET, a form POST or a multipart
 * POST with files. Every send goes through getResponseData, which blocks on a synchronous
 * connection and reports through retCode. The text returned is the body of a 200 answer that is
 * valid UTF-8.
 */
#include "sdk/social/OpenSdkRequest.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/utf8.h"
#include "platform/net/url_connection.h"
#include "platform/net/url_response.h"
#include "platform/security/hmac.h"
#include "platform/security/random.h"
#include "sdk/social/OpenSdkBase.h"

namespace talvenor {

namespace {

// A missing or empty value counts as absent in the authorization checks.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// retCode is optional; a null pointer is left alone.
void setCode(int* retCode, int code) {
  if (retCode) *retCode = code;
}

std::string text(const platform::Value& value) { return value.stringValue(); }

void append(platform::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

}  // namespace

// Pairs are joined in the dictionary's own order with names and values escaped: {"a": "x y"} gives
// "a=x%20y", and a null dictionary gives "".
std::string OpenSdkRequest::connectParams(const platform::DictionaryRef& params) {
  std::string joined;
  if (!params) return joined;
  params->forEach([&joined](const std::string& key, const platform::Value& value) {
    if (!joined.empty()) joined += "&";
    joined += OpenEncoding::URLEncodedString(key) + "=" + OpenEncoding::URLEncodedString(text(value));
  });
  return joined;
}

std::string OpenSdkRequest::generateRequestSignature(const std::string& url, const std::string& appSecret,
                                                     const std::optional<std::string>& accessSecret,
                                                     const std::string& httpMethod,
                                                     const platform::DictionaryRef& params, std::string* normalUrl,
                                                     std::string* normalQueryString) {
  const auto parsed = OpenAdditions::generateUrlWithType(url);
  std::string normalized;
  // An address that does not parse leaves the normalized URL empty, and the signature is then
  // taken over an empty URL part.
  if (parsed) {
    // Only the scheme, host, an explicit port and the path go into the normalized URL; any query
    // or fragment in the address is dropped, so its pairs must come through params.
    normalized = parsed->scheme().value_or("") + "://" + parsed->host().value_or("");
    if (parsed->port()) normalized += ":" + std::to_string(*parsed->port());
    normalized += parsed->percentEncodedPath();
  }
  // Names are escaped as values are, and the pairs sorted by escaped name,
  // then escaped value, byte by byte, as a server verifying the signature
  // rebuilds them from what it received (RFC 5849, section 3.4.1.3.2).
  std::vector<std::pair<std::string, std::string>> pairs;
  if (params) {
    params->forEach([&pairs](const std::string& key, const platform::Value& value) {
      pairs.emplace_back(OpenEncoding::URLEncodedString(key), OpenEncoding::URLEncodedString(text(value)));
    });
  }
  std::sort(pairs.begin(), pairs.end());
  std::string query;
  for (const auto& [key, value] : pairs) {
    if (!query.empty()) query += "&";
    query += key + "=" + value;
  }
  // The base string is the method, the URL and the query, the last two escaped again:
  // "GET&http%3A%2F%2Fh%2Fp&a%3D1".
  const std::string base = httpMethod + "&" + OpenEncoding::URLEncodedString(normalized) + "&" +
                           OpenEncoding::URLEncodedString(query);
  // Without an access secret the key still ends in "&", so an unauthorized request is keyed with
  // the escaped app secret plus "&".
  const std::string key =
      OpenEncoding::URLEncodedString(appSecret) + "&" + OpenEncoding::URLEncodedString(accessSecret.value_or(""));
  if (normalUrl) *normalUrl = normalized;
  if (normalQueryString) *normalQueryString = query;
  return OpenBase64::base64EncodedString(platform::hmac(platform::DigestAlgorithm::SHA1, key, base));
}

std::string OpenSdkRequest::getRequestUrl(const std::string& url, const std::string& httpMethod,
                                          const std::string& appkey, const std::string& appSecret,
                                          const std::optional<std::string>& accessToken,
                                          const std::optional<std::string>& accessSecret,
                                          const platform::DictionaryRef& params, std::string* queryString) {
  // The API pairs go into the address only for parsing; the normalized URL drops them again, and
  // they reach the signature through signedParams.
  const std::string apiParams = connectParams(params);
  const std::string address =
      platform::addingPercentEscapes(apiParams.empty() ? url : url + "?" + apiParams, "%");
  auto signedParams = params ? params->mutableCopy() : platform::Dictionary::make();
  // A random nonce of at least 123456 and a whole-number timestamp from the clock are added to a
  // mutable copy, so the caller's params are not changed.
  signedParams->setObject(std::to_string(platform::randomUniform(9999999) + 123456), "oauth_nonce");
  signedParams->setObject(std::to_string(static_cast<long long>(platform::Clock::now())), "oauth_timestamp");
  signedParams->setObject("1.0", "oauth_version");
  signedParams->setObject("HMAC-SHA1", "oauth_signature_method");
  signedParams->setObject(appkey, "oauth_consumer_key");
  // oauth_token is added only when a token is given.
  if (accessToken) signedParams->setObject(*accessToken, "oauth_token");
  std::string normalUrl, normalQuery;
  const std::string signature =
      generateRequestSignature(address, appSecret, accessSecret, httpMethod, signedParams, &normalUrl, &normalQuery);
  // The caller gets the sorted signed query with the escaped signature appended; the returned URL
  // carries no query.
  if (queryString) *queryString = normalQuery + "&oauth_signature=" + OpenEncoding::URLEncodedString(signature);
  return normalUrl;
}

// The HTTP method is not used: the OAuth 2.0 parameters go into the URL unsigned, and the API
// params go into queryString.
std::string OpenSdkRequest::getOauth2RequestUrl(const std::string& url, const std::string&, const std::string& appkey,
                                                const std::string& accessToken, const std::string& openid,
                                                const platform::DictionaryRef& params, std::string* queryString) {
  const auto oauth = platform::Dictionary::make({{"oauth_consumer_key", appkey},
                                                 {"access_token", accessToken},
                                                 {"openid", openid},
                                                 {"clientip", OpenSdkBase::getClientIp()},
                                                 {"oauth_version", "2.a"},
                                                 {"scope", "all"}});
  if (queryString) *queryString = connectParams(params);
  return url + "?" + connectParams(oauth);
}

std::optional<std::string> OpenSdkRequest::sendApiRequest(const std::string& url, const std::string& httpMethod,
                                                          const OpenSdkOauth& oauth,
                                                          const platform::DictionaryRef& params,
                                                          const platform::DictionaryRef& files, int oauthType,
                                                          int* retCode) {
  // An empty URL or method returns at once without touching retCode.
  if (url.empty() || httpMethod.empty()) return std::nullopt;
  std::string address, query;
  // OAuth 1.0 needs a token and a secret, and OAuth 2.0 a token and an open id; without them the
  // SDK's message box is shown and nothing is sent.
  if (oauthType == kOAuth1) {
    if (!hasText(oauth.accessToken()) || !hasText(oauth.accessSecret())) {
      OpenSdkBase::showMessageBox(kMessageNotAuthorized);
      return std::nullopt;
    }
    address = getRequestUrl(url, httpMethod, oauth.appKey(), oauth.appSecret(), oauth.accessToken(),
                            oauth.accessSecret(), params, &query);
  } else {
    if (!hasText(oauth.accessToken()) || !hasText(oauth.openid())) {
      OpenSdkBase::showMessageBox(kMessageNotAuthorized);
      return std::nullopt;
    }
    // Both values are present here because hasText checked them.
    address = getOauth2RequestUrl(url, httpMethod, oauth.appKey(), *oauth.accessToken(), *oauth.openid(), params,
                                  &query);
  }
  // Only the exact text "GET" is sent as a GET; any other method is posted, with files when any
  // are given.
  if (httpMethod == "GET") return httpGet(address, query, oauthType, retCode);
  if (files && files->count() > 0) return httpPostWithFile(files, address, query, retCode);
  return httpPost(address, query, retCode);
}

std::optional<std::string> OpenSdkRequest::httpGet(const std::string& url, const std::string& queryString,
                                                   int oauthType, int* retCode) {
  std::string address = url;
  // The OAuth 1.0 address has no query yet, hence "?"; the OAuth 2.0 address already ends in "?"
  // and its pairs, hence "&".
  if (!queryString.empty()) address += (oauthType == kOAuth1 ? "?" : "&") + queryString;
  platform::URLRequest request(OpenAdditions::generateUrlWithType(address),
                               platform::URLRequestCachePolicy::UseProtocolCachePolicy, kTimeoutSeconds);
  request.setHTTPMethod("GET");
  return getResponseData(request, retCode);
}

std::optional<std::string> OpenSdkRequest::httpPost(const std::string& url, const std::string& queryString,
                                                    int* retCode) {
  platform::URLRequest request(OpenAdditions::generateUrlWithType(url),
                               platform::URLRequestCachePolicy::UseProtocolCachePolicy, kTimeoutSeconds);
  request.setHTTPMethod("POST");
  request.setValue("application/x-www-form-urlencoded", "Content-Type");
  // The form POST carries the query text as its body, already escaped by the query builders.
  request.setHTTPBody(platform::Data(queryString.begin(), queryString.end()));
  return getResponseData(request, retCode);
}

bool OpenSdkRequest::multipartBody(const platform::DictionaryRef& files, const std::string& queryString,
                                   const std::string& boundary, platform::Data* body) {
  platform::Data out;
  // The query text's names are escaped; a form part carries the name itself.
  OpenAdditions::getQueryDict(queryString)->forEach([&](const std::string& escapedName, const platform::Value& value) {
    const std::string name = platform::percentDecodedBytes(escapedName).value_or(escapedName);
    append(out, "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    text(value));
  });
  // Each part begins with "\r\n--" and the boundary; this delimiter opens the first file part.
  append(out, "\r\n--" + boundary + "\r\n");
  bool readable = true;
  if (files) {
    files->forEach([&](const std::string& name, const platform::Value& value) {
      const std::string path = text(value);
      // An empty path or an unreadable file marks the whole body unreadable; the remaining files
      // are still visited, but the body is discarded.
      const auto bytes = path.empty() ? std::nullopt : platform::FileManager::defaultManager().contentsAtPath(path);
      if (!bytes) {
        readable = false;
        return;
      }
      append(out, "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                      platform::lastPathComponent(path) + "\"\r\nContent-Type: \"application/octet-stream\"\r\n\r\n");
      out.insert(out.end(), bytes->begin(), bytes->end());
      append(out, "\r\n--" + boundary + "\r\n");
    });
  }
  // On failure *body is left unchanged.
  if (!readable) return false;
  *body = std::move(out);
  return true;
}

std::optional<std::string> OpenSdkRequest::httpPostWithFile(const platform::DictionaryRef& files,
                                                            const std::string& url, const std::string& queryString,
                                                            int* retCode) {
  const std::string boundary = "Boundary-" + std::to_string(platform::randomUniform(9876599) + 123400);
  platform::Data body;
  if (!multipartBody(files, queryString, boundary, &body)) {
    // An unreadable file fails the call before any connection is made.
    setCode(retCode, kRetCodeFailed);
    return std::nullopt;
  }
  platform::URLRequest request(OpenAdditions::generateUrlWithType(url));
  request.setHTTPMethod("POST");
  request.setValue("multipart/form-data; boundary=" + boundary, "Content-Type");
  // The length is taken before the body is moved into the request.
  request.setValue(std::to_string(body.size()), "Content-Length");
  request.setHTTPBody(std::move(body));
  return getResponseData(request, retCode);
}

std::optional<std::string> OpenSdkRequest::getResponseData(const platform::URLRequest& request, int* retCode) {
  // retCode is set to failed first, so every early return reports failure.
  setCode(retCode, kRetCodeFailed);
  if (!request.url()) return std::nullopt;
  platform::URLResponseRef response;
  platform::ErrorRef error;
  // Blocks the calling thread until the answer or an error arrives.
  const platform::Data body = platform::URLConnection::sendSynchronousRequest(request, &response, &error);
  const auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
  // Only HTTP status 200 counts; any other status, a non-HTTP answer or an error gives nullopt.
  if (error || !http || http->statusCode() != 200) return std::nullopt;
  setCode(retCode, kRetCodeOK);
  std::string textBody(body.begin(), body.end());
  // retCode is already OK here, so a 200 answer whose body fails the UTF-8 check returns nullopt
  // with an OK code.
  if (!platform::utf8::isValid(textBody)) return std::nullopt;
  return textBody;
}

}  // namespace talvenor
