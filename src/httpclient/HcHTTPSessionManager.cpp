/*
 * Adds HTTP verbs, a base URL and a request/response serializer pair to the URL session manager.
 * Each verb resolves its URL against baseURL_, has the request serializer build a request, and
 * asks the base class for a data task or a streamed upload task. The completion is then routed to
 * the success or failure block. When no usable request can be built, the failure block gets a
 * bad-URL error asynchronously and the verb returns null. Archiving stores the base URL and both
 * serializers next to the base class's state, and decoding rebuilds the manager through
 * initWithBaseURL.
 */
#include "httpclient/HcHTTPSessionManager.h"

#include <cstdint>
#include <mutex>

#include "httpclient/HcBaseURL.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "platform/foundation/archived_url.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/format.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_session_configuration_archive.h"

namespace talvenor {

namespace {

using platform::Value;

constexpr std::string_view kBaseURLKey = "baseURL";
constexpr std::string_view kSessionConfigurationKey = "sessionConfiguration";
constexpr std::string_view kIdentifierKey = "identifier";
constexpr std::string_view kRequestSerializerKey = "requestSerializer";
constexpr std::string_view kResponseSerializerKey = "responseSerializer";

}  // namespace

std::shared_ptr<HcHTTPSessionManager> HcHTTPSessionManager::manager() { return managerWithBaseURL(std::nullopt); }

std::shared_ptr<HcHTTPSessionManager> HcHTTPSessionManager::managerWithBaseURL(
    std::optional<platform::URL> baseURL, std::optional<platform::URLSessionConfiguration> configuration) {
  // The constructor only registers archive classes; initWithBaseURL then sets up the session, the
  // base URL and the serializers.
  std::shared_ptr<HcHTTPSessionManager> manager(new HcHTTPSessionManager());
  manager->initWithBaseURL(std::move(baseURL), std::move(configuration));
  return manager;
}

HcHTTPSessionManager::HcHTTPSessionManager() { registerArchiveClasses(); }

void HcHTTPSessionManager::initWithBaseURL(std::optional<platform::URL> baseURL,
                                           std::optional<platform::URLSessionConfiguration> configuration) {
  // The session comes first; then the normalized base URL is set and the default request and JSON
  // response serializers are installed.
  initWithSessionConfiguration(std::move(configuration));
  baseURL_ = HcNormalizedBaseURL(std::move(baseURL));
  requestSerializer_ = HcHTTPRequestSerializer::serializer();
  setResponseSerializer(HcJSONResponseSerializer::serializer());
}

std::shared_ptr<HcHTTPRequestSerializer> HcHTTPSessionManager::requestSerializer() const { return requestSerializer_; }

void HcHTTPSessionManager::setRequestSerializer(std::shared_ptr<HcHTTPRequestSerializer> serializer) {
  requestSerializer_ = std::move(serializer);
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::startTask(
    std::string_view URLString, const std::function<std::optional<platform::URLRequest>(const std::string& url)>& build,
    const TaskMaker& make, SuccessBlock success, FailureBlock failure) {
  std::optional<platform::URLRequest> request;
  // The request is built only when the base URL and URLString resolve to text. build runs here,
  // before startTask returns, so callers' lambdas may capture their arguments by reference.
  if (auto text = HcResolvedURLText(baseURL_, URLString)) request = build(*text);
  // This path catches three cases: a failed resolution, a failed build, and a request with no URL.
  // The failure block then gets a null task and a bad-URL error carrying URLString.
  if (!request || !request->url()) {
    // No request to make a task of: say so instead of sending nothing.
    auto queue = completionQueue() ? completionQueue() : platform::DispatchQueue::main();
    auto group = completionGroup() ? completionGroup() : sharedCompletionGroup();
    auto error = platform::makeURLError(platform::NSURLErrorBadURL, std::string(URLString));
    group->async(queue, [failure, error] {
      if (failure) failure(nullptr, error);
    });
    return nullptr;
  }
  // The slot exists before the task so the handler can pass the finished task to the blocks. Until
  // completion, the task holds itself through its handler and this slot.
  auto task = std::make_shared<DataTaskRef>();
  *task = make(*request, [task, success, failure](const platform::URLResponseRef&, const Value& responseObject,
                                                  const platform::ErrorRef& error) {
    // Moving out of the slot breaks the cycle of task, handler, slot and task, so the task can be
    // released after it completes.
    DataTaskRef finished = std::move(*task);  // the task no longer holds itself through its handler
    // An error wins over any response object, and a missing block is skipped.
    if (error) {
      if (failure) failure(finished, error);
    } else if (success) {
      success(finished, responseObject);
    }
  });
  DataTaskRef started = *task;
  // When make produced no task, nothing is resumed and null is returned without calling either
  // block.
  if (started) started->resume();
  return started;
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::dataTask(std::string_view method, std::string_view URLString,
                                                                  const Value& parameters, SuccessBlock success,
                                                                  FailureBlock failure) {
  return startTask(
      URLString,
      [&](const std::string& url) { return requestSerializer()->requestWithMethod(method, url, parameters); },
      [this](const platform::URLRequest& request, CompletionHandler handler) {
        return dataTaskWithRequest(request, std::move(handler));
      },
      std::move(success), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::GET(std::string_view URLString, const Value& parameters,
                                                             SuccessBlock success, FailureBlock failure) {
  return dataTask("GET", URLString, parameters, std::move(success), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::HEAD(std::string_view URLString, const Value& parameters,
                                                              HEADSuccessBlock success, FailureBlock failure) {
  // The adapter drops the response object. With no success block, withoutObject stays empty, so
  // startTask skips the success call.
  SuccessBlock withoutObject;
  if (success) {
    withoutObject = [success = std::move(success)](const DataTaskRef& task, const Value&) { success(task); };
  }
  return dataTask("HEAD", URLString, parameters, std::move(withoutObject), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::POST(std::string_view URLString, const Value& parameters,
                                                              SuccessBlock success, FailureBlock failure) {
  return dataTask("POST", URLString, parameters, std::move(success), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::POST(std::string_view URLString, const Value& parameters,
                                                              const ConstructingBodyBlock& block, SuccessBlock success,
                                                              FailureBlock failure) {
  return startTask(
      URLString,
      [&](const std::string& url) -> std::optional<platform::URLRequest> {
        // The multipart request is wrapped in an optional only to fit build; startTask's url()
        // check catches one with no URL.
        return requestSerializer()->multipartFormRequestWithMethod("POST", url, parameters, block);
      },
      [this](const platform::URLRequest& request, CompletionHandler handler) -> DataTaskRef {
        // The form body is a stream, so it goes through a streamed upload task rather than a data
        // task.
        return uploadTaskWithStreamedRequest(request, nullptr, std::move(handler));
      },
      std::move(success), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::PUT(std::string_view URLString, const Value& parameters,
                                                             SuccessBlock success, FailureBlock failure) {
  return dataTask("PUT", URLString, parameters, std::move(success), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::PATCH(std::string_view URLString, const Value& parameters,
                                                               SuccessBlock success, FailureBlock failure) {
  return dataTask("PATCH", URLString, parameters, std::move(success), std::move(failure));
}

HcHTTPSessionManager::DataTaskRef HcHTTPSessionManager::DELETE(std::string_view URLString, const Value& parameters,
                                                                SuccessBlock success, FailureBlock failure) {
  return dataTask("DELETE", URLString, parameters, std::move(success), std::move(failure));
}

std::string HcHTTPSessionManager::description() const {
  // The object's address is passed for %p through uintptr_t as unsigned long long. A missing base
  // URL formats as a null value.
  return platform::format("<%@: %p, baseURL: %@, session: %@, operationQueue: %@>", className(),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                          baseURL_ ? Value(baseURL_->absoluteString()) : Value(), Value(session()),
                          Value(operationQueue()));
}

std::shared_ptr<HcURLSessionManager> HcHTTPSessionManager::copy() const {
  // The copy gets a new session from the same base URL and configuration, plus its own copies of
  // both serializers.
  auto fresh = managerWithBaseURL(baseURL_, sessionConfiguration());
  fresh->setRequestSerializer(requestSerializer()->copy());
  fresh->setResponseSerializer(responseSerializer()->copy());
  return fresh;
}

// ---- Coding ----

void HcHTTPSessionManager::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // The base class writes its keys first.
  HcURLSessionManager::encodeWithCoder(coder);
  coder.encodeObject(platform::ArchivedURL::value(baseURL_), kBaseURLKey);
  coder.encodeObject(Value(requestSerializer()), kRequestSerializerKey);
  coder.encodeObject(Value(responseSerializer()), kResponseSerializerKey);
}

bool HcHTTPSessionManager::initWithCoder(platform::KeyedUnarchiver& coder) {
  const Value storedURL = coder.decodeObjectForKey(kBaseURLKey);
  auto baseURL = platform::ArchivedURL::url(storedURL);
  const Value storedConfiguration = coder.decodeObjectForKey(kSessionConfigurationKey);
  auto configuration = platform::URLSessionConfigurationFromArchivedValue(storedConfiguration);
  // When no configuration value decodes, a background configuration is built from the stored
  // identifier, if one is a string.
  if (!configuration) {
    if (const auto* identifier = coder.decodeObjectForKey(kIdentifierKey).asString()) {
      configuration = platform::URLSessionConfiguration::backgroundSessionConfiguration(*identifier);
    }
  }
  auto requestSerializer = coder.decodeObjectForKey(kRequestSerializerKey).asObjectOf<HcHTTPRequestSerializer>();
  auto responseSerializer = coder.decodeObjectForKey(kResponseSerializerKey).asObjectOf<HcHTTPResponseSerializer>();
  // An absent URL or configuration is allowed and passed on unset. A value that is present but
  // fails to decode, or a missing serializer of either kind, makes the archive corrupt.
  if ((storedURL && !baseURL) || (storedConfiguration && !configuration) || !requestSerializer ||
      !responseSerializer) {
    coder.failWithError(platform::cocoaError(platform::NSCoderReadCorruptError,
                                             "The session manager's base URL, configuration or serializers are "
                                             "missing or damaged."));
    return false;
  }
  // initWithBaseURL installs default serializers, so the decoded ones must be set after it.
  initWithBaseURL(std::move(baseURL), std::move(configuration));
  setRequestSerializer(std::move(requestSerializer));
  setResponseSerializer(std::move(responseSerializer));
  return true;
}

void HcHTTPSessionManager::registerArchiveClasses() {
  static std::once_flag once;
  // call_once registers only once across repeated or concurrent calls. The classes this one
  // archives are registered before it.
  std::call_once(once, [] {
    HcURLSessionManager::registerArchiveClasses();
    platform::ArchivedURL::registerArchiveClass();
    HcHTTPRequestSerializer::registerArchiveClasses();
    HcHTTPResponseSerializer::registerArchiveClasses();
    // The entry names the superclass chain, an encoder that casts back to this class, and a
    // decoder that answers null when initWithCoder fails.
    platform::ArchiveClassRegistry::shared().registerClass(
        "HcHTTPSessionManager", {{"HcURLSessionManager", "NSObject"},
                                 [](const platform::Object& object, platform::KeyedArchiver& coder) {
                                   dynamic_cast<const HcHTTPSessionManager&>(object).encodeWithCoder(coder);
                                 },
                                 [](platform::KeyedUnarchiver& coder) -> platform::ObjectRef {
                                   std::shared_ptr<HcHTTPSessionManager> manager(new HcHTTPSessionManager());
                                   if (!manager->initWithCoder(coder)) return nullptr;
                                   return manager;
                                 }});
  });
}

std::set<std::string, std::less<>> HcHTTPSessionManager::archiveClassNames() {
  // Collects the class names of the base manager, both serializers and the archived URL, plus this
  // class.
  auto names = HcURLSessionManager::archiveClassNames();
  names.merge(HcHTTPRequestSerializer::archiveClassNames());
  names.merge(HcHTTPResponseSerializer::archiveClassNames());
  names.insert(platform::ArchivedURL::kClassName);
  names.insert("HcHTTPSessionManager");
  return names;
}

}  // namespace talvenor
