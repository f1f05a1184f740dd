// Requests the client makes for a caller: direct HTTP requests under the
// API base (the caller hears the reply itself), and open-API requests the
// caller builds (IVAPIRequest), kept in the client's table of calls in
// flight until their reply is handled or they are cancelled.
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/IraveziOpenApi_IOS/IVOpenSDKErrorUtil.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// Graph paths sit under this prefix, so graphPath "user/info" becomes API base +
// "oauth2.0/user/info".
constexpr const char* kGraphPrefix = "oauth2.0/";

std::string apiBaseURL() { return PeerHosts::current().pimOpenApiBase(); }

// The caller's dictionary when it may be changed, else a changeable copy.
platform::DictionaryRef changeable(const platform::DictionaryRef& params) {
  // A null dictionary gives an empty one. A mutable one is changed in place, so the caller sees
  // the added keys.
  if (!params) return platform::Dictionary::make();
  return params->isMutable() ? params : params->mutableCopy();
}

// Whether two user data values are the same: the same collection or object,
// or equal plain values. No user data is never the same as any.
bool sameUserData(const platform::Value& a, const platform::Value& b) {
  // Absent user data on either side never matches, so cancel with no user data cancels nothing.
  if (a.isAbsent() || b.isAbsent()) return false;
  if (a.isDictionary() || a.isArray() || a.isObject()) {
    if (a.isDictionary()) return b.isDictionary() && a.asDictionary() == b.asDictionary();
    if (a.isArray()) return b.isArray() && a.asArray() == b.asArray();
    return b.isObject() && a.asObject() == b.asObject();
  }
  // Plain values such as text and numbers use value equality.
  return a == b;
}

}  // namespace

// ---- Direct requests --------------------------------------------------------------------

std::shared_ptr<IraveziRequest> IraveziOAuth::openUrl(const std::string& url, const platform::DictionaryRef& params,
                                                      const std::string& httpMethod,
                                                      std::weak_ptr<IraveziRequestDelegate> delegate) {
  const platform::DictionaryRef parameters = changeable(params);
  // Format, consumer key and, when valid, token and open id overwrite any same keys the caller
  // set.
  parameters->setObject("json", "format");
  parameters->setObject(appId_, "oauth_consumer_key");
  if (isSessionValid()) parameters->setObject(accessToken().value_or(""), "access_token");
  if (isOpenIdValid()) parameters->setObject(openId().value_or(""), "openid");
  // request_ keeps only the latest direct request, and each call replaces it. The caller's
  // delegate hears the reply.
  request_ = IraveziRequest::getRequestWithParams(parameters, httpMethod, std::move(delegate), url);
  request_->connect();
  return request_;
}

std::shared_ptr<IraveziRequest> IraveziOAuth::requestWithGraphPath(const std::string& graphPath,
                                                                   std::weak_ptr<IraveziRequestDelegate> delegate) {
  // Defaults to empty parameters and GET.
  return requestWithGraphPath(graphPath, platform::Dictionary::make(), "GET", std::move(delegate));
}

std::shared_ptr<IraveziRequest> IraveziOAuth::requestWithGraphPath(const std::string& graphPath,
                                                                   const platform::DictionaryRef& params,
                                                                   std::weak_ptr<IraveziRequestDelegate> delegate) {
  return requestWithGraphPath(graphPath, params, "GET", std::move(delegate));
}

std::shared_ptr<IraveziRequest> IraveziOAuth::requestWithGraphPath(const std::string& graphPath,
                                                                   const platform::DictionaryRef& params,
                                                                   const std::string& httpMethod,
                                                                   std::weak_ptr<IraveziRequestDelegate> delegate) {
  // Graph paths and method names both hang off the API base; only graph paths get the prefix.
  return openUrl(apiBaseURL() + kGraphPrefix + graphPath, params, httpMethod, std::move(delegate));
}

std::shared_ptr<IraveziRequest> IraveziOAuth::requestWithMethodName(const std::string& methodName,
                                                                    const platform::DictionaryRef& params,
                                                                    const std::string& httpMethod,
                                                                    std::weak_ptr<IraveziRequestDelegate> delegate) {
  return openUrl(apiBaseURL() + methodName, params, httpMethod, std::move(delegate));
}

std::shared_ptr<IraveziRequest> IraveziOAuth::requestWithParams(const platform::DictionaryRef& params,
                                                                std::weak_ptr<IraveziRequestDelegate> delegate) {
  const platform::DictionaryRef parameters = changeable(params);
  const std::string* method = parameters->objectForKey("method").asString();
  // Without a method there is no path to ask.
  if (!method || method->empty()) return nullptr;
  // The name is copied out, then "method" is removed so it is not sent as a parameter. For
  // example, {"method":"user/x","k":"v"} asks base + "user/x" with k=v by GET.
  const std::string methodName = *method;
  parameters->removeObjectForKey("method");
  return requestWithMethodName(methodName, parameters, "GET", std::move(delegate));
}

void IraveziOAuth::requestDidLoad(IraveziRequest&, const platform::Value&, const platform::Data& data) {
  // The reply body is read as text and parsed by openIdReply. A result that is not a dictionary,
  // or is empty, is ignored.
  const platform::DictionaryRef reply =
      IraveziOAuthText::openIdReply(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))
          .asDictionary();
  if (!reply || reply->empty()) return;
  auto delegate = sessionDelegate();
  // An open id completes the login for the session delegate. A reply without one fails it as not
  // cancelled.
  if (const std::string* openId = reply->objectForKey("openid").asString()) {
    openId_ = *openId;
    if (delegate) delegate->iraveziDidLogin();
  } else if (delegate) {
    delegate->iraveziDidNotLogin(false);
  }
}

// ---- Caller-built requests ------------------------------------------------------------------

std::shared_ptr<IVAPIRequest> IraveziOAuth::cgiRequestWithURL(const platform::URL& url, const std::string& method,
                                                              const platform::DictionaryRef& params,
                                                              std::weak_ptr<IVAPIRequestDelegate> callback) {
  auto request = IVAPIRequest::make(url, method);
  // Each caller parameter is copied onto the request. A request that cannot be sent comes back
  // null.
  if (params) params->forEach([&](const std::string& key, const platform::Value& value) { request->setObject(value, key); });
  return sendAPIRequest(request, std::move(callback)) ? request : nullptr;
}

bool IraveziOAuth::sendAPIRequest(const std::shared_ptr<IVAPIRequest>& request,
                                  std::weak_ptr<IVAPIRequestDelegate> callback) {
  // Sends only for a valid session with an open id.
  if (!request || !isSessionValid() || !isOpenIdValid()) return false;
  const std::string url = request->apiURL() ? request->apiURL()->absoluteString() : std::string();
  // The method is upper-cased first, so "post" is accepted. Any other method, or an empty URL, is
  // refused.
  const std::string method = platform::uppercaseString(request->method());
  if (url.empty() || (method != "GET" && method != "POST")) return false;
  // A request that tryLoad turns down is not sent.
  if (!request->tryLoad()) return false;
  // A copy of the request's own parameters is what the call sends, along with the token, open id
  // and app id.
  const platform::DictionaryRef params = request->mutableCopy();
  auto call = newCall(&IraveziOAuth::onCGIRequestDidResponse, method, request->paramUserData());
  // Linked once started: starting a call cancels the request it served.
  call->openUrl(url, accessToken_, openId_, appId_, params);
  call->setCgiRequest(request);
  // The call's sequence number, as decimal text, becomes the request key. The reply and cancel
  // paths find the call in apiRequests_ by the same text.
  request->setRequestKey(platform::Value(std::to_string(call->seq())));
  request->setIraveziOAuth(std::static_pointer_cast<IVAPIRequestOwner>(shared_from_this()));
  request->setCallback(std::move(callback));
  return true;
}

void IraveziOAuth::onCGIRequestDidResponse(const std::shared_ptr<APIResponse>& response) {
  // A reply with seq 42 looks up key "42". A call already cancelled has no entry, so its reply is
  // dropped.
  const std::string key = std::to_string(response->seq());
  const auto entry = apiRequests_.find(key);
  if (entry == apiRequests_.end()) return;
  const std::shared_ptr<APIBase> call = entry->second;
  // Only successful replies are converted before the request hears them.
  if (response->retCode() == 0) IVOpenSDKErrorUtil::apiResponseConvert(response);
  if (const auto request = call->cgiRequest()) request->apiBaseDidResponse(*call, response);
  // The entry is removed once the request has been told.
  deleteAPIRequestBySeq(key);
}

void IraveziOAuth::cancelWithRequestKey(const platform::Value& requestKey) {
  // A nil or null key cancels nothing.
  if (requestKey.isNilOrNull()) return;
  const auto entry = apiRequests_.find(requestKey.stringValue());
  if (entry == apiRequests_.end()) return;
  const std::shared_ptr<APIBase> call = entry->second;
  // The entry is erased before cancelling, so the call is gone from the table whatever cancel
  // does.
  apiRequests_.erase(entry);
  call->cancel();
}

bool IraveziOAuth::cancel(const platform::Value& userData) {
  for (auto entry = apiRequests_.begin(); entry != apiRequests_.end(); ++entry) {
    // Only the first matching call is cancelled. The loop returns right after erasing, so the
    // erased iterator is never advanced.
    if (!sameUserData(entry->second->userData(), userData)) continue;
    const std::shared_ptr<APIBase> call = entry->second;
    apiRequests_.erase(entry);
    call->cancel();
    return true;
  }
  return false;
}

}  // namespace talvenor
