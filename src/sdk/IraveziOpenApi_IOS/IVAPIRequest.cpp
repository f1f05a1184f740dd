/*
 * Keeps a process-wide registry of request classes, each filed under its class name. An entry
 * holds the path and HTTP method read from that name, its base URL and its parameter property
 * names. Requests built from a class name look up their URL, method and allowed parameters there.
 * Each IVAPIRequest moves through an atomic state (idle, loading, then answered or cancelled), so
 * a cancel and an answer race to exactly one winner. Its links to an owner, a request key and a
 * callback sit under a mutex, and each answer is stored, chained onto the earlier JSON body,
 * before the state is checked.
 */
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"

#include <algorithm>
#include <map>

#include "sdk/PimApi/APIResponse.h"

namespace talvenor {

namespace {

// What a registered request class keeps.
struct RequestClass {
  // Path and method stay unset when the superclass name has no "_", and makeOfClass then builds no
  // URL.
  std::optional<std::string> path;
  std::optional<std::string> method;
  std::optional<std::string> baseURL;
  std::vector<std::string> parameters;  // property names, "param_" included
};

// Has its own mutex, so registration and lookups may happen on any thread. find returns a copy, so
// callers never hold a reference into the map once the lock is released.
class RequestClasses final {
 public:
  static RequestClasses& shared() {
    static RequestClasses classes;
    return classes;
  }
  // Registering the same name again replaces its entry.
  void add(const std::string& name, RequestClass entry) {
    std::lock_guard lock(mutex_);
    classes_[name] = std::move(entry);
  }
  std::optional<RequestClass> find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, RequestClass> classes_;
};

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path and method a class name gives after the superclass's prefix
// (its name up to and including its first "_"); an error message when the
// name does not fit.
std::optional<std::string> readClassName(const IVAPIRequestDeclaration& declaration, RequestClass* entry) {
  // Example: superclass "Foo_Base" gives the prefix "Foo_", and "Foo_user_info_GET" gives path
  // "user_info" and method "GET". The strict size check requires a path of at least one character,
  // so "Foo__GET" is rejected.
  const size_t underscore = declaration.superclassName.find('_');
  if (underscore == std::string::npos) return std::nullopt;
  const std::string prefix = declaration.superclassName.substr(0, underscore + 1);
  const std::string& name = declaration.className;
  for (const char* method : {"POST", "GET"}) {
    const std::string suffix = std::string("_") + method;
    if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        endsWith(name, suffix)) {
      entry->path = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
      entry->method = method;
      return std::nullopt;
    }
  }
  return "Class name[" + name + "] isn't compatible with format: " + prefix + "(cgi path)_(POST|GET)";
}

}  // namespace

// Properties without the parameter prefix are ignored. The first bad parameter property returns
// its message and nothing is registered. Properties are checked before the name, so a class with
// both problems reports the property.
std::optional<std::string> IVAPIRequest::registerClass(const IVAPIRequestDeclaration& declaration) {
  RequestClass entry;
  entry.baseURL = declaration.baseURL;
  for (const auto& property : declaration.properties) {
    if (property.name.rfind(kParameterPrefix, 0) != 0) continue;
    const std::string where = "Property[" + property.name + "] in class[" + declaration.className + "]";
    if (!property.isObject) return where + " should be declared as Object";
    if (property.hasInstanceVariable) return where + " should be declared with @dynamic";
    entry.parameters.push_back(property.name);
  }
  if (auto failure = readClassName(declaration, &entry)) return failure;
  RequestClasses::shared().add(declaration.className, std::move(entry));
  return std::nullopt;
}

// An unregistered name gives none, the same as a registered class whose path was never read.
std::optional<std::string> IVAPIRequest::APIPath(const std::string& className) {
  const auto entry = RequestClasses::shared().find(className);
  return entry ? entry->path : std::nullopt;
}

std::optional<std::string> IVAPIRequest::APIMethod(const std::string& className) {
  const auto entry = RequestClasses::shared().find(className);
  return entry ? entry->method : std::nullopt;
}

// The given URL and method are used directly. Declared parameters come from whatever entry
// kClassName has in the registry.
std::shared_ptr<IVAPIRequest> IVAPIRequest::make(std::optional<platform::URL> apiURL, std::string method) {
  return std::make_shared<IVAPIRequest>(kClassName, std::move(apiURL), std::move(method));
}

// Example: base "api" and path "user" give "api/user", and base "api/" gives the same. An
// unregistered name gives no URL and an empty method.
std::shared_ptr<IVAPIRequest> IVAPIRequest::makeOfClass(const std::string& className) {
  const RequestClass entry = RequestClasses::shared().find(className).value_or(RequestClass{});
  std::optional<platform::URL> url;
  if (entry.baseURL && entry.path) {
    const std::string& base = *entry.baseURL;
    url = platform::URL::URLWithString(base + (endsWith(base, "/") ? "" : "/") + *entry.path);
  }
  return std::make_shared<IVAPIRequest>(className, std::move(url), entry.method.value_or(""));
}

IVAPIRequest::IVAPIRequest(std::string className, std::optional<platform::URL> apiURL, std::string method)
    : className_(std::move(className)), apiURL_(std::move(apiURL)), method_(std::move(method)) {}

// Only properties the class declared can be read. The prefix is stripped to find the key in
// params_, so a property named the prefix plus "x" reads "x".
platform::Value IVAPIRequest::declaredParameter(const std::string& property) const {
  const auto entry = RequestClasses::shared().find(className_);
  if (!entry || std::find(entry->parameters.begin(), entry->parameters.end(), property) == entry->parameters.end()) {
    return {};
  }
  return params_->objectForKey(property.substr(std::string_view(kParameterPrefix).size()));
}

// Returns false, storing nothing, for an unregistered class or an undeclared property.
bool IVAPIRequest::setDeclaredParameter(const std::string& property, platform::Value value) {
  const auto entry = RequestClasses::shared().find(className_);
  if (!entry || std::find(entry->parameters.begin(), entry->parameters.end(), property) == entry->parameters.end()) {
    return false;
  }
  params_->setValue(std::move(value), property.substr(std::string_view(kParameterPrefix).size()));
  return true;
}

// The value is kept both in the field and in the parameters under "userData".
void IVAPIRequest::setParamUserData(platform::Value value) {
  paramUserData_ = value;
  params_->setValue(std::move(value), "userData");
}

platform::Value IVAPIRequest::requestKey() const {
  std::lock_guard lock(linksMutex_);
  return requestKey_;
}

void IVAPIRequest::setRequestKey(platform::Value key) {
  std::lock_guard lock(linksMutex_);
  requestKey_ = std::move(key);
}

void IVAPIRequest::setIraveziOAuth(std::weak_ptr<IVAPIRequestOwner> owner) {
  std::lock_guard lock(linksMutex_);
  owner_ = std::move(owner);
}

void IVAPIRequest::setCallback(std::weak_ptr<IVAPIRequestDelegate> callback) {
  std::lock_guard lock(linksMutex_);
  callback_ = std::move(callback);
}

std::shared_ptr<APIResponse> IVAPIRequest::response() const {
  std::lock_guard lock(linksMutex_);
  return response_;
}

// Only an idle request can start loading, so each request loads at most once. One that is loading,
// answered or cancelled gives false.
bool IVAPIRequest::tryLoad() {
  std::int32_t expected = kIdle;
  return state_.compare_exchange_strong(expected, kLoading);
}

void IVAPIRequest::cancel() {
  std::int32_t expected = kIdle;
  bool cancelled = state_.compare_exchange_strong(expected, kCancelled);
  if (!cancelled) {
    expected = kLoading;
    cancelled = state_.compare_exchange_strong(expected, kCancelled);
  }
  // A cancel that loses to an answer (or to an earlier cancel) leaves the
  // links alone: the answering thread may not have read the callback yet.
  if (!cancelled) return;
  // Owner and key are copied under the lock, but the owner is called outside it, and reset takes
  // the same non-recursive lock afterwards.
  std::shared_ptr<IVAPIRequestOwner> owner;
  platform::Value key;
  {
    std::lock_guard lock(linksMutex_);
    owner = owner_.lock();
    key = requestKey_;
  }
  if (owner && !key.isAbsent()) owner->cancelWithRequestKey(key);
  reset();
}

// Clears the links without touching the state.
void IVAPIRequest::reset() {
  std::lock_guard lock(linksMutex_);
  owner_.reset();
  requestKey_ = {};
  callback_.reset();
}

// A null response is ignored. When the stored response had a JSON body, the new body is copied and
// the earlier body nested under "jsonResponse", so successive answers form a chain. A new response
// with no body gets a dictionary holding only the earlier one.
void IVAPIRequest::storeResponse(const std::shared_ptr<APIResponse>& response) {
  if (!response) return;
  std::lock_guard lock(linksMutex_);
  if (response_ && response_->jsonResponse()) {
    const platform::DictionaryRef chained =
        response->jsonResponse() ? response->jsonResponse()->mutableCopy() : platform::Dictionary::make();
    chained->setObject(response_->jsonResponse(), "jsonResponse");
    response->setJsonResponse(chained);
  }
  response_ = response;
}

// The response is stored even when the request was cancelled or already answered. Only the move
// from loading to answered reads and fires the callback, so a cancel that won suppresses it.
void IVAPIRequest::apiBaseDidResponse(APIBase&, const std::shared_ptr<APIResponse>& response) {
  storeResponse(response);
  std::int32_t expected = kLoading;
  if (!state_.compare_exchange_strong(expected, kAnswered)) return;
  // This hook runs only on the winning path, after the state change and before the callback is
  // read.
  if (betweenAnswerAndCallback_) betweenAnswerAndCallback_();
  std::shared_ptr<IVAPIRequestDelegate> callback;
  {
    std::lock_guard lock(linksMutex_);
    callback = callback_.lock();
  }
  if (callback) callback->cgiRequestDidResponse(*this, response);
}

// Stores the response without changing state or calling back.
void IVAPIRequest::responseProcess(const std::shared_ptr<APIResponse>& response) { storeResponse(response); }

}  // namespace talvenor
