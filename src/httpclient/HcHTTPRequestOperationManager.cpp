/*
 * Makes HTTP operations from one manager's shared settings and queues them. Each verb method
 * resolves the URL string against the base URL and builds the request with the request serializer.
 * HTTPRequestOperationWithRequest then hands the response serializer, credential settings,
 * security policy, completion blocks, queue and group to a new operation. enqueue adds that
 * operation to the manager's own operation queue and returns it, so the caller can still cancel or
 * pause it.
 */
#include "httpclient/HcHTTPRequestOperationManager.h"

#include <cstdint>

#include "httpclient/HcBaseURL.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "platform/foundation/format.h"

namespace talvenor {

std::shared_ptr<HcHTTPRequestOperationManager> HcHTTPRequestOperationManager::manager() {
  return std::make_shared<HcHTTPRequestOperationManager>();
}

HcHTTPRequestOperationManager::HcHTTPRequestOperationManager(std::optional<platform::URL> baseURL) {
  // Archive classes are registered before any state is set.
  registerArchiveClasses();
  initWithBaseURL(std::move(baseURL));
}

void HcHTTPRequestOperationManager::initWithBaseURL(std::optional<platform::URL> baseURL) {
  baseURL_ = HcNormalizedBaseURL(std::move(baseURL));
  requestSerializer_ = HcHTTPRequestSerializer::serializer();
  // Responses default to JSON parsing here, unlike operationWithRequest's plain serializer.
  responseSerializer_ = HcJSONResponseSerializer::serializer();
  securityPolicy_ = HcSecurityPolicy::defaultPolicy();
  // The shared reachability manager is used, not one per manager.
  reachabilityManager_ = HcNetworkReachabilityManager::sharedManager();
  operationQueue_ = platform::OperationQueue::create();
  shouldUseCredentialStorage_ = true;
}

void HcHTTPRequestOperationManager::setRequestSerializer(std::shared_ptr<HcHTTPRequestSerializer> serializer) {
  requestSerializer_ = std::move(serializer);
}

void HcHTTPRequestOperationManager::setResponseSerializer(std::shared_ptr<HcHTTPResponseSerializer> serializer) {
  responseSerializer_ = std::move(serializer);
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::HTTPRequestOperationWithRequest(
    platform::URLRequest request, SuccessBlock success, FailureBlock failure) const {
  auto operation = HcHTTPRequestOperation::operationWithRequest(std::move(request));
  // The manager's serializer object itself is passed, so all operations made here share that
  // instance.
  operation->setResponseSerializer(responseSerializer_);
  operation->setShouldUseCredentialStorage(shouldUseCredentialStorage_);
  operation->setCredential(credential_);
  operation->setSecurityPolicy(securityPolicy_);
  // The completion block reads the queue and group when it runs, so setting them afterwards still
  // applies.
  operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
  operation->setCompletionQueue(completionQueue_);
  operation->setCompletionGroup(completionGroup_);
  return operation;
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::enqueue(platform::URLRequest request,
                                                                               SuccessBlock success,
                                                                               FailureBlock failure) {
  auto operation = HTTPRequestOperationWithRequest(std::move(request), std::move(success), std::move(failure));
  // Adding the operation to the queue hands it over to be run; the returned pointer lets the
  // caller follow or cancel it.
  operationQueue_->addOperation(operation);
  return operation;
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::enqueue(std::string_view method,
                                                                               std::string_view URLString,
                                                                               const platform::Value& parameters,
                                                                               SuccessBlock success,
                                                                               FailureBlock failure) {
  platform::URLRequest request;  // no URL: the operation fails through `failure`
  // When the URL cannot be resolved, or the serializer gives no request, the request stays without
  // a URL.
  if (auto text = HcResolvedURLText(baseURL_, URLString)) {
    request = requestSerializer_->requestWithMethod(method, *text, parameters).value_or(platform::URLRequest());
  }
  // The method is set even on an empty request, so a failing operation still carries its verb.
  request.setHTTPMethod(std::string(method));
  return enqueue(std::move(request), std::move(success), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::GET(std::string_view URLString,
                                                                           const platform::Value& parameters,
                                                                           SuccessBlock success,
                                                                           FailureBlock failure) {
  return enqueue("GET", URLString, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::HEAD(std::string_view URLString,
                                                                            const platform::Value& parameters,
                                                                            HEADSuccessBlock success,
                                                                            FailureBlock failure) {
  SuccessBlock withoutObject;
  // An empty HEAD success block stays empty, so enqueue receives no success block at all.
  if (success) {
    // The parsed object is dropped, since the HEAD block takes only the operation.
    withoutObject = [success = std::move(success)](const std::shared_ptr<HcHTTPRequestOperation>& operation,
                                                   const platform::Value&) { success(operation); };
  }
  return enqueue("HEAD", URLString, parameters, std::move(withoutObject), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::POST(std::string_view URLString,
                                                                            const platform::Value& parameters,
                                                                            SuccessBlock success,
                                                                            FailureBlock failure) {
  return enqueue("POST", URLString, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::POST(std::string_view URLString,
                                                                            const platform::Value& parameters,
                                                                            const ConstructingBodyBlock& block,
                                                                            SuccessBlock success,
                                                                            FailureBlock failure) {
  platform::URLRequest request;
  if (auto text = HcResolvedURLText(baseURL_, URLString)) {
    // The multipart serializer is given the caller's block to add the body parts.
    request = requestSerializer_->multipartFormRequestWithMethod("POST", *text, parameters, block);
  }
  // As in enqueue, the method is set even when no request could be built.
  request.setHTTPMethod("POST");
  return enqueue(std::move(request), std::move(success), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::PUT(std::string_view URLString,
                                                                           const platform::Value& parameters,
                                                                           SuccessBlock success,
                                                                           FailureBlock failure) {
  return enqueue("PUT", URLString, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::PATCH(std::string_view URLString,
                                                                             const platform::Value& parameters,
                                                                             SuccessBlock success,
                                                                             FailureBlock failure) {
  return enqueue("PATCH", URLString, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperationManager::DELETE(std::string_view URLString,
                                                                              const platform::Value& parameters,
                                                                              SuccessBlock success,
                                                                              FailureBlock failure) {
  return enqueue("DELETE", URLString, parameters, std::move(success), std::move(failure));
}

std::string HcHTTPRequestOperationManager::description() const {
  // The object's address is passed as an integer for %p.
  return platform::format("<%@: %p, baseURL: %@, operationQueue: %@>", className(),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                          baseURL_ ? platform::Value(baseURL_->absoluteString()) : platform::Value(),
                          platform::Value(operationQueue_));
}

std::shared_ptr<HcHTTPRequestOperationManager> HcHTTPRequestOperationManager::copy() const {
  // The copy keeps the base URL and gets copies of both serializers; everything else, the queue
  // included, comes fresh from the constructor.
  auto fresh = std::make_shared<HcHTTPRequestOperationManager>(baseURL_);
  fresh->requestSerializer_ = requestSerializer_->copy();
  fresh->responseSerializer_ = responseSerializer_->copy();
  return fresh;
}

}  // namespace talvenor
