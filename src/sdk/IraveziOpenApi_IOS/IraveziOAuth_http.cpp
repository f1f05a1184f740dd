// The HTTP calls the Pim script package makes through the client ("httpGet",
// "httpPost") and the routes that deliver their responses to the
// application's delegate. A call's reply is parked in the bridge's
// response dictionary under the script's callback name, the script is
// told ("iravezi.result.httpResponse"), and the script picks the delivery
// route; the parked reply is removed once a route has taken it.
//
// The user's token goes only to the Pim hosts: a relative "url" is
// resolved against the API base, an absolute one must lie on a configured
// Pim host; any other is answered with a failure, without a request.
#include <algorithm>
#include <cctype>

#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/IraveziOpenApi_IOS/IVOpenSDKErrorUtil.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// The error text of a call the client refused to send.
constexpr const char* kRefusedURLMessage = "url not allowed";
// The user-dictionary entry holding a caller-built request's user data.
constexpr const char* kCgiUserDataKey = "onCGIRequestDidResponse:";

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// scheme, host and port (the scheme's default when none is written).
struct Origin {
  std::string scheme;
  std::string host;
  int port = 0;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const platform::URL& url) {
  if (!url.scheme() || !url.host() || url.host()->empty()) return std::nullopt;
  Origin origin{lowered(*url.scheme()), lowered(*url.host()), 0};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  origin.port = url.port().value_or(origin.scheme == "https" ? 443 : 80);
  return origin;
}

std::optional<Origin> originOf(const std::string& text) {
  const auto url = platform::URL::URLWithString(text);
  return url ? originOf(*url) : std::nullopt;
}

platform::DictionaryRef mutableCopyOr(const platform::Value& value) {
  const platform::DictionaryRef dictionary = value.asDictionary();
  return dictionary ? dictionary->mutableCopy() : platform::Dictionary::make();
}

}  // namespace

std::optional<std::string> IraveziOAuth::resolveScriptURL(const std::string& url) {
  if (url.empty()) return std::nullopt;
  const PeerHosts hosts = PeerHosts::current();
  const auto base = platform::URL::URLWithString(hosts.pimOpenApiBase());
  const auto resolved = base ? platform::URL::URLWithString(url, *base) : std::nullopt;
  if (!resolved) return std::nullopt;
  const platform::URL absolute = resolved->absoluteURL();
  if (absolute.user() || absolute.password()) return std::nullopt;
  const auto origin = originOf(absolute);
  if (!origin) return std::nullopt;
  for (const std::string* host : {&hosts.pimOpenApiHost(), &hosts.pimOAuthHost(), &hosts.pimWebHost()}) {
    if (originOf(*host) == origin) return absolute.absoluteString();
  }
  return std::nullopt;
}

// ---- Sending ----------------------------------------------------------------------------

void IraveziOAuth::httpGet(const platform::DictionaryRef& params) {
  sendScriptRequest(params, "GET", mutableCopyOr(params ? params->objectForKey("params") : platform::Value()));
}

void IraveziOAuth::httpPost(const platform::DictionaryRef& params) {
  const auto key = textFor(params, "key");
  sendScriptRequest(params, "POST", mutableCopyOr(key ? IVOSDKJSBridge::getUserDictionary(*key) : platform::Value()));
}

void IraveziOAuth::sendScriptRequest(const platform::DictionaryRef& params, const std::string& method,
                                     const platform::DictionaryRef& body) {
  const std::string callback = textFor(params, "callback").value_or("");
  const auto url = resolveScriptURL(textFor(params, "url").value_or(""));
  if (!url) {
    // Answered at once as a failed call, so the script is not left waiting.
    auto refused = std::make_shared<APIResponse>();
    refused->setSeq(APIBase::getApiBaseSeq());
    refused->setRetCode(1);
    refused->setErrorMsg(std::string(kRefusedURLMessage));
    callbacks_[std::to_string(refused->seq())] = callback;
    localHttpCallback(refused);
    return;
  }
  auto call = newCall(&IraveziOAuth::localHttpCallback, method);
  callbacks_[std::to_string(call->seq())] = callback;
  call->openUrl(*url, textFor(params, "accesstoken"), textFor(params, "openid"), textFor(params, "appid"), body);
}

void IraveziOAuth::localHttpCallback(const std::shared_ptr<APIResponse>& response) {
  const auto entry = callbacks_.find(std::to_string(response->seq()));
  if (entry == callbacks_.end()) return;
  const std::string callback = entry->second;
  IVOSDKJSBridge::addResponseDictionary(platform::Value(response), callback);
  evaluate("iravezi.result.httpResponse(" + quoted(callback) + ", " + quoted(callback) + ")");
  callbacks_.erase(std::to_string(response->seq()));
}

// ---- Delivering -------------------------------------------------------------------------

std::shared_ptr<APIResponse> IraveziOAuth::takeParkedResponse(const platform::DictionaryRef& params) {
  const auto key = textFor(params, "key");
  if (!key) return nullptr;
  auto response = IVOSDKJSBridge::getResponseDictionary(*key).asObjectOf<APIResponse>();
  if (!response) return nullptr;
  IVOSDKJSBridge::removeResponseDictionary(*key);
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  return response;
}

void IraveziOAuth::httpJsResponseCallback(const platform::DictionaryRef& params) {
  const auto response = takeParkedResponse(params);
  auto delegate = sessionDelegate();
  if (response && delegate) deliverResponseByName(*delegate, textFor(params, "callback").value_or(""), response);
}

void IraveziOAuth::httpJsResponseCallbackType2(const platform::DictionaryRef& params) {
  const auto response = takeParkedResponse(params);
  if (!response) return;
  if (response->retCode() == 0) IVOpenSDKErrorUtil::apiResponseConvert(response);
  if (auto delegate = sessionDelegate()) {
    deliverResponseByName(*delegate, textFor(params, "callback").value_or(""), response);
  }
}

void IraveziOAuth::httpJsResponseCallbackType3(const platform::DictionaryRef& params) {
  const auto response = takeParkedResponse(params);
  if (!response) return;
  const auto request =
      std::dynamic_pointer_cast<IVAPIRequest>(IVOSDKJSBridge::getUserDictionary(kCgiUserDataKey).asDictionary());
  const auto delegate = sessionDelegate();
  auto* receiver = dynamic_cast<IVAPIRequestDelegate*>(delegate.get());
  if (!receiver || !request) return;
  if (response->retCode() == 0) IVOpenSDKErrorUtil::apiResponseConvert(response);
  receiver->cgiRequestDidResponse(*request, response);
}

}  // namespace talvenor
