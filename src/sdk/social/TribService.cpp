/*
 * Turns a TribParam into an HTTP request, sends it asynchronously with the service itself as the
 * request's delegate, and maps the reply to one delegate message. create must be used, so that
 * shared_from_this works and the service joins the live-service list. Each success or failure
 * callback reports to the delegate if it still exists, then removes the service from that list.
 */
#include "sdk/social/TribService.h"

#include "codec/json/rd_json.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/utf8.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribParam.h"

namespace talvenor {

namespace {

// Domain of the error for a reply that parsed but holds neither a "response" value nor an "error"
// object. Its user info code is "UNKNOWN".
constexpr const char* kNoResponseDomain = "no response and error";

// Keeps only text values. Byte values such as UploadPhoto's file never go into the query and are
// attached separately.
TribQuery textParams(const TribParamValues& values) {
  TribQuery query;
  for (const auto& [key, value] : values) {
    if (const auto* text = std::get_if<std::string>(&value)) query.emplace_back(key, *text);
  }
  return query;
}

// Server errors always carry error code 0. The server's own code, whatever JSON type it had, is
// kept under "code" in the user info.
platform::ErrorRef serverError(const platform::Dictionary& error) {
  return std::make_shared<platform::Error>(error.objectForKey("message").stringValue(), 0,
                                           platform::Dictionary::make({{"code", error.objectForKey("code")}}));
}

}  // namespace

std::shared_ptr<TribService> TribService::create(std::weak_ptr<TribServiveDelegate> delegate) {
  std::shared_ptr<TribService> service(new TribService(std::move(delegate)));
  TribClient::addLiveService(service);
  return service;
}

TribService::~TribService() {
  if (request_) request_->clearDelegateAndCancel();
}

void TribService::clearDelegateAndCancel() {
  delegate_.reset();
  if (request_) request_->clearDelegateAndCancel();
}

void TribService::sendAsynRequest(const TribParam& param) {
  const auto values = param.toDictionary();
  request_ = TribHttpRequest::initWithPath(param.path(), textParams(values));
  // Only the upload path sends bytes, as a part named "file" with the fixed name file.png and type
  // image/png. A Data field on any other call is dropped.
  if (param.path() == kPhotoUploadPath) {
    for (const auto& [key, value] : values) {
      if (key != "file") continue;
      const auto* bytes = std::get_if<platform::Data>(&value);
      request_->setData(TribFilePart{"file", "file.png", "image/png", bytes ? *bytes : platform::Data()});
    }
  }
  request_->setDelegate(shared_from_this());
  request_->setHttpMethod(param.method());
  request_->startAsynchronous();
}

// Bytes that are not valid UTF-8 reach the parser as no text at all, so that failure comes back as
// the parser's error. A present "response" wins over an "error" in the same object.
TribService::Outcome TribService::readReply(const platform::Data& body) {
  const std::string text(body.begin(), body.end());
  const bool isUTF8 = platform::utf8::isValid(text);
  platform::ErrorRef parseError;
  const auto parsed = TribJson().objectWithString(isUTF8 ? std::optional<std::string_view>(text) : std::nullopt,
                                                  &parseError);
  if (parsed.isAbsent()) return {{}, parseError};
  if (const auto reply = parsed.asDictionary()) {
    if (const auto& response = reply->objectForKey("response"); !response.isAbsent()) return {response, nullptr};
    if (const auto error = reply->objectForKey("error").asDictionary()) return {{}, serverError(*error)};
  }
  return {{}, std::make_shared<platform::Error>(kNoResponseDomain, 0, platform::Dictionary::make({{"code", "UNKNOWN"}}))};
}

void TribService::requestResponseWithData(TribHttpRequest&, const platform::Data& data) {
  // Holds a reference for the rest of the method, so the object outlives both the delegate call
  // and its removal from the live-service list.
  const auto keepAlive = shared_from_this();
  const auto outcome = readReply(data);
  if (const auto target = delegate()) {
    if (outcome.error) {
      target->tribServiceRequestFailWithError(*this, outcome.error);
    } else {
      target->tribServiceRequestSuccessWithResponse(*this, outcome.response);
    }
  }
  TribClient::removeLiveService(this);
}

void TribService::requestFailWithError(TribHttpRequest&, const platform::ErrorRef& error) {
  const auto keepAlive = shared_from_this();
  if (const auto target = delegate()) target->tribServiceRequestFailWithError(*this, error);
  TribClient::removeLiveService(this);
}

}  // namespace talvenor
