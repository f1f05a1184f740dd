// The entry point of the operation-based HTTP client: the configuration
// shared by a family of requests (an optional base URL, the request and
// response serializers, security policy, credential, completion queue and
// group) and an operation queue. Each verb builds a request with the
// request serializer, wraps it in an HcHTTPRequestOperation configured
// from the manager, enqueues it and returns it; the caller hears through a
// success or a failure block, on the main queue unless a completion queue
// is set.
//
// Operations belong to the manager's queue and run to completion, calling
// their blocks, even after the caller has dropped the manager. Serializers
// are shared with the operations made later, not copied. Every manager
// holds the process-wide reachability manager and never starts it.
//
// Thread safety: configure and call a manager on one thread (the main
// thread in the application); the operations it returns follow
// HcHTTPRequestOperation's rules.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "httpclient/HcHTTPRequestOperation.h"
#include "httpclient/HcHTTPRequestSerializer.h"
#include "httpclient/HcHTTPResponseSerializer.h"
#include "httpclient/HcNetworkReachabilityManager.h"
#include "httpclient/HcSecurityPolicy.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/url.h"

namespace talvenor {

class HcHTTPRequestOperationManager : public platform::Object, public platform::Archivable {
 public:
  using SuccessBlock = HcHTTPRequestOperation::SuccessBlock;
  using FailureBlock = HcHTTPRequestOperation::FailureBlock;
  // HEAD replies have no body: its success block gets the operation alone.
  using HEADSuccessBlock = std::function<void(const std::shared_ptr<HcHTTPRequestOperation>& operation)>;
  using ConstructingBodyBlock = HcHTTPRequestSerializer::ConstructingBodyBlock;

  // A fresh manager without base URL, a plain request serializer and a
  // JSON response serializer.
  static std::shared_ptr<HcHTTPRequestOperationManager> manager();
  // A base URL whose path is not empty is made to end in "/", so relative
  // texts resolve under it.
  explicit HcHTTPRequestOperationManager(std::optional<platform::URL> baseURL = std::nullopt);
  HcHTTPRequestOperationManager(const HcHTTPRequestOperationManager&) = delete;
  HcHTTPRequestOperationManager& operator=(const HcHTTPRequestOperationManager&) = delete;

  const std::optional<platform::URL>& baseURL() const { return baseURL_; }
  const std::shared_ptr<HcHTTPRequestSerializer>& requestSerializer() const { return requestSerializer_; }
  void setRequestSerializer(std::shared_ptr<HcHTTPRequestSerializer> serializer);
  const std::shared_ptr<HcHTTPResponseSerializer>& responseSerializer() const { return responseSerializer_; }
  void setResponseSerializer(std::shared_ptr<HcHTTPResponseSerializer> serializer);
  const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return operationQueue_; }
  bool shouldUseCredentialStorage() const { return shouldUseCredentialStorage_; }
  void setShouldUseCredentialStorage(bool on) { shouldUseCredentialStorage_ = on; }
  const platform::URLCredentialRef& credential() const { return credential_; }
  void setCredential(platform::URLCredentialRef credential) { credential_ = std::move(credential); }
  const std::shared_ptr<HcSecurityPolicy>& securityPolicy() const { return securityPolicy_; }
  void setSecurityPolicy(std::shared_ptr<HcSecurityPolicy> policy) { securityPolicy_ = std::move(policy); }
  const std::shared_ptr<HcNetworkReachabilityManager>& reachabilityManager() const { return reachabilityManager_; }
  void setReachabilityManager(std::shared_ptr<HcNetworkReachabilityManager> manager) {
    reachabilityManager_ = std::move(manager);
  }
  // nullptr: the main queue / the shared completion group.
  const std::shared_ptr<platform::DispatchQueue>& completionQueue() const { return completionQueue_; }
  void setCompletionQueue(std::shared_ptr<platform::DispatchQueue> queue) { completionQueue_ = std::move(queue); }
  const std::shared_ptr<platform::DispatchGroup>& completionGroup() const { return completionGroup_; }
  void setCompletionGroup(std::shared_ptr<platform::DispatchGroup> group) { completionGroup_ = std::move(group); }

  // An operation for the request configured from the manager (response
  // serializer, credential use, credential, policy, blocks, completion
  // queue and group), not enqueued.
  std::shared_ptr<HcHTTPRequestOperation> HTTPRequestOperationWithRequest(platform::URLRequest request,
                                                                          SuccessBlock success,
                                                                          FailureBlock failure) const;

  // The verbs: resolve the URL text against the base URL, build the
  // request (GET, HEAD and DELETE put the parameters in the query, the
  // others in a form body), enqueue the operation and return it. A text
  // that does not resolve gives a request without URL, which fails
  // through the failure block.
  std::shared_ptr<HcHTTPRequestOperation> GET(std::string_view URLString, const platform::Value& parameters,
                                              SuccessBlock success, FailureBlock failure);
  std::shared_ptr<HcHTTPRequestOperation> HEAD(std::string_view URLString, const platform::Value& parameters,
                                               HEADSuccessBlock success, FailureBlock failure);
  std::shared_ptr<HcHTTPRequestOperation> POST(std::string_view URLString, const platform::Value& parameters,
                                               SuccessBlock success, FailureBlock failure);
  // A multipart POST: parameters and the block's parts in a streamed body.
  std::shared_ptr<HcHTTPRequestOperation> POST(std::string_view URLString, const platform::Value& parameters,
                                               const ConstructingBodyBlock& block, SuccessBlock success,
                                               FailureBlock failure);
  std::shared_ptr<HcHTTPRequestOperation> PUT(std::string_view URLString, const platform::Value& parameters,
                                              SuccessBlock success, FailureBlock failure);
  std::shared_ptr<HcHTTPRequestOperation> PATCH(std::string_view URLString, const platform::Value& parameters,
                                                SuccessBlock success, FailureBlock failure);
  std::shared_ptr<HcHTTPRequestOperation> DELETE(std::string_view URLString, const platform::Value& parameters,
                                                 SuccessBlock success, FailureBlock failure);

  std::string className() const override { return "HcHTTPRequestOperationManager"; }
  // "<HcHTTPRequestOperationManager: 0x…, baseURL: …, operationQueue: …>"
  std::string description() const override;

  // A new manager with the same base URL and copies of both serializers;
  // everything else at its defaults.
  std::shared_ptr<HcHTTPRequestOperationManager> copy() const;

  // Coding: "baseURL", "requestSerializer" and "responseSerializer"; the
  // rest takes its defaults when decoded.
  static bool supportsSecureCoding() { return true; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  static void registerArchiveClasses();
  static std::set<std::string, std::less<>> archiveClassNames();

 private:
  // The base URL made to end in "/" when its path is not empty, then
  // every default in order.
  void initWithBaseURL(std::optional<platform::URL> baseURL);
  std::shared_ptr<HcHTTPRequestOperation> enqueue(std::string_view method, std::string_view URLString,
                                                  const platform::Value& parameters, SuccessBlock success,
                                                  FailureBlock failure);
  std::shared_ptr<HcHTTPRequestOperation> enqueue(platform::URLRequest request, SuccessBlock success,
                                                  FailureBlock failure);

  bool shouldUseCredentialStorage_ = true;
  std::optional<platform::URL> baseURL_;
  std::shared_ptr<HcHTTPRequestSerializer> requestSerializer_;
  std::shared_ptr<HcHTTPResponseSerializer> responseSerializer_;
  std::shared_ptr<platform::OperationQueue> operationQueue_;
  platform::URLCredentialRef credential_;
  std::shared_ptr<HcSecurityPolicy> securityPolicy_;
  std::shared_ptr<HcNetworkReachabilityManager> reachabilityManager_;
  std::shared_ptr<platform::DispatchQueue> completionQueue_;
  std::shared_ptr<platform::DispatchGroup> completionGroup_;
};

}  // namespace talvenor
