// The session-based HTTP client: a session manager with a base URL, a
// request serializer and one operation per HTTP verb. Each verb resolves
// its URL text against the base URL, builds the request, makes a task
// (a streamed upload for the multipart POST), starts it and returns it;
// the caller hears through a success or a failure block on the manager's
// completion queue (main by default). A reply that fails validation
// reaches only the failure block.
//
// A URL text that does not make a URL gives no task: the failure block
// gets the bad-URL error (and no task) on the completion queue.
//
// Thread safety: as HcURLSessionManager; the verbs may be called from any
// thread, set the serializers before making requests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "httpclient/HcHTTPRequestSerializer.h"
#include "httpclient/HcURLSessionManager.h"
#include "platform/foundation/url.h"

namespace talvenor {

class HcHTTPSessionManager : public HcURLSessionManager {
 public:
  using DataTaskRef = std::shared_ptr<platform::URLSessionDataTask>;
  using SuccessBlock = std::function<void(const DataTaskRef& task, const platform::Value& responseObject)>;
  // HEAD replies have no body: its success block gets the task alone.
  using HEADSuccessBlock = std::function<void(const DataTaskRef& task)>;
  // The task is nullptr when none could be made.
  using FailureBlock = std::function<void(const DataTaskRef& task, const platform::ErrorRef& error)>;
  using ConstructingBodyBlock = HcHTTPRequestSerializer::ConstructingBodyBlock;

  // No base URL (absolute URL texts only) and the default configuration.
  static std::shared_ptr<HcHTTPSessionManager> manager();
  // A base URL whose path is not empty is made to end in "/".
  static std::shared_ptr<HcHTTPSessionManager> managerWithBaseURL(
      std::optional<platform::URL> baseURL,
      std::optional<platform::URLSessionConfiguration> configuration = std::nullopt);

  const std::optional<platform::URL>& baseURL() const { return baseURL_; }
  std::shared_ptr<HcHTTPRequestSerializer> requestSerializer() const;
  void setRequestSerializer(std::shared_ptr<HcHTTPRequestSerializer> serializer);

  DataTaskRef GET(std::string_view URLString, const platform::Value& parameters, SuccessBlock success,
                  FailureBlock failure);
  DataTaskRef HEAD(std::string_view URLString, const platform::Value& parameters, HEADSuccessBlock success,
                   FailureBlock failure);
  DataTaskRef POST(std::string_view URLString, const platform::Value& parameters, SuccessBlock success,
                   FailureBlock failure);
  // A streamed upload of the parameters and the block's parts.
  DataTaskRef POST(std::string_view URLString, const platform::Value& parameters, const ConstructingBodyBlock& block,
                   SuccessBlock success, FailureBlock failure);
  DataTaskRef PUT(std::string_view URLString, const platform::Value& parameters, SuccessBlock success,
                  FailureBlock failure);
  DataTaskRef PATCH(std::string_view URLString, const platform::Value& parameters, SuccessBlock success,
                    FailureBlock failure);
  DataTaskRef DELETE(std::string_view URLString, const platform::Value& parameters, SuccessBlock success,
                     FailureBlock failure);

  std::string className() const override { return "HcHTTPSessionManager"; }
  // "<HcHTTPSessionManager: 0x…, baseURL: …, session: …, operationQueue: …>"
  std::string description() const override;
  // The same base URL and configuration, copies of both serializers.
  std::shared_ptr<HcURLSessionManager> copy() const override;

  // Coding: the session configuration, "baseURL", "requestSerializer" and
  // "responseSerializer".
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  static void registerArchiveClasses();
  static std::set<std::string, std::less<>> archiveClassNames();

 protected:
  HcHTTPSessionManager();
  // The session manager's initialiser, then the base URL and the default
  // serializers.
  void initWithBaseURL(std::optional<platform::URL> baseURL,
                       std::optional<platform::URLSessionConfiguration> configuration);

 private:
  using TaskMaker = std::function<DataTaskRef(const platform::URLRequest& request, CompletionHandler handler)>;
  // Builds the request with `build`, makes its task with `make` and
  // starts it; reports a request that cannot be built to `failure`.
  DataTaskRef startTask(std::string_view URLString,
                        const std::function<std::optional<platform::URLRequest>(const std::string& url)>& build,
                        const TaskMaker& make, SuccessBlock success, FailureBlock failure);
  DataTaskRef dataTask(std::string_view method, std::string_view URLString, const platform::Value& parameters,
                       SuccessBlock success, FailureBlock failure);

  std::optional<platform::URL> baseURL_;
  std::shared_ptr<HcHTTPRequestSerializer> requestSerializer_;
};

}  // namespace talvenor
