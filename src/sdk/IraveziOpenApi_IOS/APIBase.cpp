/*
 * Carries one open-API call from start to delivery. openUrl and openUrlBySkey both go through
 * start, which merges the common parameters, cancels any earlier request and connects a new
 * IraveziRequest that points back at this call through a weak reference. The request then calls
 * requestDidLoad or requestDidFailWithError. Each of these detaches the call from the request,
 * builds an APIResponse stamped with seq_ and userData_, and hands it to deliver. Progress
 * callbacks go only to the optional delegate. The target is locked only at delivery time, so a
 * target that is gone by then gets nothing.
 */
#include "sdk/IraveziOpenApi_IOS/APIBase.h"

#include <atomic>

#include "platform/foundation/charset.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

// Shared by every call. fetch_add returns the value before the increment, so getApiBaseSeq adds
// one to report the value it just claimed.
std::atomic<std::int32_t> sequenceCounter{1000};

// The reply's bytes as text: UTF-8, else GB 18030, else none.
std::optional<std::string> replyText(const platform::Data& data) {
  // UTF-8 is tried first, and GB 18030 only when that gives nothing. A failure of both gives
  // nullopt, which is stored as the response's message unchanged.
  if (auto text = platform::stringWithData(data, platform::Encoding::UTF8)) return text;
  return platform::stringWithData(data, platform::Encoding::GB18030);
}

// True only for a non-null reply whose "ret" is a number equal to kNeedsPermissionRet. A missing
// key or a non-numeric ret gives false, and comparing as double lets an integer and a floating ret
// of the same value both match.
bool asksForPermission(const platform::DictionaryRef& reply) {
  const platform::Number* ret = reply ? reply->objectForKey("ret").asNumber() : nullptr;
  return ret != nullptr && platform::Value(*ret).doubleValue() == static_cast<double>(APIBase::kNeedsPermissionRet);
}

}  // namespace

// Calls must be owned by a shared_ptr because start uses weak_from_this and the reply callbacks
// use shared_from_this.
std::shared_ptr<APIBase> APIBase::make(std::weak_ptr<APIBaseTarget> target, Selector selector, std::string httpMethod,
                                       platform::Value userData, std::weak_ptr<APIBaseDelegate> delegate) {
  return std::make_shared<APIBase>(std::move(target), std::move(selector), std::move(httpMethod),
                                   std::move(userData), std::move(delegate));
}

// The sequence number is taken once here, so every response of this call carries the same seq_
// even after start runs again.
APIBase::APIBase(std::weak_ptr<APIBaseTarget> target, Selector selector, std::string httpMethod,
                 platform::Value userData, std::weak_ptr<APIBaseDelegate> delegate)
    : target_(std::move(target)),
      selector_(std::move(selector)),
      httpMethod_(std::move(httpMethod)),
      seq_(getApiBaseSeq()),
      delegate_(std::move(delegate)),
      userData_(std::move(userData)) {}

std::int32_t APIBase::getApiBaseSeq() { return sequenceCounter.fetch_add(1) + 1; }

std::shared_ptr<IraveziRequest> APIBase::openUrl(const std::string& url, const std::optional<std::string>& token,
                                                 const std::optional<std::string>& openid,
                                                 const std::optional<std::string>& appid,
                                                 const platform::DictionaryRef& params) {
  // The two entry points differ only in the parameter names that carry the token and the user id.
  return start(url, params, {"access_token", "openid"}, token, openid, appid);
}

std::shared_ptr<IraveziRequest> APIBase::openUrlBySkey(const std::string& url, const std::optional<std::string>& skey,
                                                       const std::optional<std::string>& uin,
                                                       const std::optional<std::string>& appid,
                                                       const platform::DictionaryRef& params) {
  return start(url, params, {"skey", "uin"}, skey, uin, appid);
}

std::shared_ptr<IraveziRequest> APIBase::start(const std::string& url, const platform::DictionaryRef& params,
                                               IdentityKeys keys, const std::optional<std::string>& token,
                                               const std::optional<std::string>& user,
                                               const std::optional<std::string>& appid) {
  // A null params gets a fresh dictionary. Otherwise the caller's dictionary is changed in place,
  // so the removed "userData" and the added entries show in it afterwards.
  const platform::DictionaryRef sent = params ? params : platform::Dictionary::make();
  // "userData" is taken out before sending so it is never sent. It replaces the user data given to
  // make for every later response of this call.
  if (const platform::Value& value = sent->objectForKey("userData"); !value.isAbsent()) {
    userData_ = value;
    sent->removeObjectForKey("userData");
  }
  // SDK info is merged first, so "format" and the app id, token and user values set below win over
  // any entry of the same name from it.
  sent->addEntriesFromDictionary(*TcApiTool::SDKInfo());
  sent->setObject("json", "format");
  if (appid) sent->setObject(*appid, "oauth_consumer_key");
  if (token) sent->setObject(*token, keys.token);
  if (user) sent->setObject(*user, keys.user);

  // Cancelling cgiRequest_ moves it to cancelled only if it was idle or loading; the pointer
  // itself stays set.
  if (cgiRequest_) cgiRequest_->cancel();
  // A reply to the earlier request must not arrive after this one starts.
  if (request_) request_->cancel();
  // The new request replaces request_ and holds only a weak reference back, so it does not keep
  // this call alive.
  request_ = IraveziRequest::getRequestWithParams(sent, httpMethod_, weak_from_this(), url);
  request_->connect();
  return request_;
}

// Unlike start, this clears the generic request's owner, key and callback without changing its
// state, and drops the pointer. request_ stays set after it is cancelled.
void APIBase::cancel() {
  if (request_) request_->cancel();
  if (cgiRequest_) {
    cgiRequest_->reset();
    cgiRequest_.reset();
  }
}

// Example: "a/b/get_info/ " trims to "a/b/get_info" and gives "get_info". Leading slashes are
// trimmed too, so "/get_info" has no slash left and gives none, as does text that is only slashes
// and spaces.
std::optional<std::string> APIBase::parsePermissionFromURL(const std::string& url) {
  constexpr std::string_view kTrimmed = "/ \t\n\r\v\f";
  const size_t begin = url.find_first_not_of(kTrimmed);
  if (begin == std::string::npos) return std::nullopt;
  const std::string trimmed = url.substr(begin, url.find_last_not_of(kTrimmed) - begin + 1);
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return trimmed.substr(slash + 1);
}

// Every response starts with this call's sequence number and its current user data, so the target
// can match it to the call whatever the outcome.
std::shared_ptr<APIResponse> APIBase::newResponse() const {
  auto response = std::make_shared<APIResponse>();
  response->setSeq(seq_);
  response->setUserData(userData_);
  return response;
}

// The target stays locked for the whole selector call, so it cannot be destroyed while the call is
// in progress.
bool APIBase::deliver(const std::shared_ptr<APIResponse>& response) {
  const std::shared_ptr<APIBaseTarget> target = target_.lock();
  if (!selector_ || !target) return false;
  selector_(*target, response);
  return true;
}

// Clearing the delegate first stops the finished request from calling back into this call again.
void APIBase::finish(IraveziRequest& request) { request.setDelegate({}); }

void APIBase::requestDidLoad(IraveziRequest& request, const platform::Value& result, const platform::Data& data) {
  // The call may end inside the target's method; keep it alive until done.
  const std::shared_ptr<APIBase> self = shared_from_this();
  finish(request);
  auto response = newResponse();
  // The raw text is kept whether or not the body parsed, so a failed response still carries what
  // the server sent.
  response->setMessage(replyText(data));
  const platform::DictionaryRef reply = result.asDictionary();
  // Only a non-empty dictionary counts as success. An array, a scalar, an empty dictionary or no
  // parsed value gives retCode 1 with kBadReplyMessage.
  if (reply && !reply->empty()) {
    response->setRetCode(0);
    response->setJsonResponse(reply);
  } else {
    response->setRetCode(1);
    response->setErrorMsg(kBadReplyMessage);
  }

  const std::shared_ptr<APIBaseTarget> target = target_.lock();
  // Only an APIRequestTable target takes part in incremental authorisation and in forgetting the
  // call; any other target just gets the response.
  auto* table = dynamic_cast<APIRequestTable*>(target.get());
  bool delivers = true;
  // The table decides delivery only when ret matches and the URL gives a name. Example: a matching
  // ret on ".../get_info" asks about {"get_info"}. A URL with no name keeps delivers true.
  if (table != nullptr && asksForPermission(reply)) {
    if (const auto name = parsePermissionFromURL(request.url())) {
      delivers = table->iraveziNeedPerformIncrAuth({*name});
    }
  }
  // The table forgets the call, by seq_ as decimal text (1001 as "1001"), when it declined
  // delivery or there is no selector.
  if (delivers && deliver(response)) return;
  if (table != nullptr) table->deleteAPIRequestBySeq(std::to_string(seq_));
}

// A failure never involves the table. The response gets retCode 1 and the error's description
// (empty for a null error) and is delivered if possible, and deleteAPIRequestBySeq is never called
// on this path.
void APIBase::requestDidFailWithError(IraveziRequest& request, const platform::ErrorRef& error) {
  const std::shared_ptr<APIBase> self = shared_from_this();
  finish(request);
  auto response = newResponse();
  response->setRetCode(1);
  response->setErrorMsg(error ? error->localizedDescription() : std::string());
  deliver(response);
}

// Progress is forwarded only while the delegate is still alive. The request argument is not used.
void APIBase::requestDidSendBodyData(IraveziRequest&, long long bytesWritten, long long totalBytesWritten,
                                     long long totalBytesExpectedToWrite) {
  if (auto delegate = delegate_.lock()) {
    delegate->apiBaseDidSendBodyData(*this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  }
}

void APIBase::requestDidWriteData(IraveziRequest&, long long bytesWritten, long long totalBytesWritten,
                                  long long expectedTotalBytes) {
  if (auto delegate = delegate_.lock()) {
    delegate->apiBaseDidWriteData(*this, bytesWritten, totalBytesWritten, expectedTotalBytes);
  }
}

}  // namespace talvenor
