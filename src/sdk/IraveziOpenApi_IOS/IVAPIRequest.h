// IVAPIRequest: the parameters of one call through the login object's
// generic API entry, as a dictionary (every dictionary operation works on
// its `params`), with a small state machine: idle, loading, cancelled,
// answered. States change only by compare-and-swap, so a cancel racing an
// answer lets exactly one of them win; a cancelled request delivers
// nothing and an answered one cannot be cancelled.
//
// Request classes may declare their path, method and parameters
// (`registerClass`): a class named after its superclass's prefix, a path
// and "_POST" or "_GET" gets that path and method, and each "param_NAME"
// property reads and writes the parameter NAME.
//
// Thread safety: `tryLoad`, `cancel`, `reset` and `apiBaseDidResponse` may
// race from different threads; the dictionary side and the setters are
// used on one thread. `registerClass` may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"

namespace talvenor {

class APIBase;
class APIResponse;
class IVAPIRequest;

// What the generic request tells when its answer arrives.
class IVAPIRequestDelegate {
 public:
  virtual ~IVAPIRequestDelegate() = default;
  virtual void cgiRequestDidResponse(IVAPIRequest& request, const std::shared_ptr<APIResponse>& response) = 0;
};

// The login object that sent a generic request and keeps it by key.
class IVAPIRequestOwner {
 public:
  virtual ~IVAPIRequestOwner() = default;
  virtual void cancelWithRequestKey(const platform::Value& requestKey) = 0;
};

// What a request class declares about itself.
struct IVAPIRequestDeclaration {
  struct Property {
    std::string name;
    bool isObject = true;              // of object type
    bool hasInstanceVariable = false;  // backed by a stored field (not dynamic)
  };
  std::string className;
  std::string superclassName;
  std::vector<Property> properties;
  // The class's API base URL; none, as IVAPIRequest's own.
  std::optional<std::string> baseURL;
};

class IVAPIRequest final : public platform::Dictionary {
 public:
  enum State : std::int32_t { kIdle = 0, kLoading = 1, kCancelled = 2, kAnswered = 3 };

  static constexpr const char* kClassName = "IVAPIRequest";
  static constexpr const char* kParameterPrefix = "param_";

  // Checks a request class's declaration and keeps its path, method and
  // parameters. Answers the failed rule's message (and keeps nothing), or
  // none when the declaration holds.
  static std::optional<std::string> registerClass(const IVAPIRequestDeclaration& declaration);
  // The path and method a registered class got; none for others.
  static std::optional<std::string> APIPath(const std::string& className);
  static std::optional<std::string> APIMethod(const std::string& className);

  // initWithURL:method:, with no parameters.
  static std::shared_ptr<IVAPIRequest> make(std::optional<platform::URL> apiURL, std::string method);
  // init of a registered class: its base URL with its path appended, and
  // its method.
  static std::shared_ptr<IVAPIRequest> makeOfClass(const std::string& className);

  IVAPIRequest(std::string className, std::optional<platform::URL> apiURL, std::string method);

  const std::optional<platform::URL>& apiURL() const { return apiURL_; }
  const std::string& method() const { return method_; }
  const platform::DictionaryRef& params() const { return params_; }
  void setParams(platform::DictionaryRef params) { params_ = params ? std::move(params) : platform::Dictionary::make(); }

  // A declared "param_NAME" property of the class: the parameter NAME.
  // Absent (and nothing set) for a property the class does not declare.
  platform::Value declaredParameter(const std::string& property) const;
  // Stores the value under NAME, or removes NAME for an absent value.
  bool setDeclaredParameter(const std::string& property, platform::Value value);

  const platform::Value& paramUserData() const { return paramUserData_; }
  // Also stores the value under the parameter "userData" (absent removes it).
  void setParamUserData(platform::Value value);
  platform::Value requestKey() const;
  void setRequestKey(platform::Value key);
  void setIraveziOAuth(std::weak_ptr<IVAPIRequestOwner> owner);
  void setCallback(std::weak_ptr<IVAPIRequestDelegate> callback);
  // The latest response.
  std::shared_ptr<APIResponse> response() const;
  State state() const { return static_cast<State>(state_.load()); }

  // Idle to loading; false when the request was not idle.
  bool tryLoad();
  // Idle or loading to cancelled; when that happens the owner is told to
  // cancel the key, then `reset`. A cancel that finds the request answered
  // or cancelled already changes nothing.
  void cancel();
  // Forgets the owner, the key and the callback.
  void reset();

  // apiBase:didResponse: stores the response (the previous one's reply
  // inside it under "jsonResponse") and, when loading becomes answered,
  // tells the callback.
  void apiBaseDidResponse(APIBase& call, const std::shared_ptr<APIResponse>& response);
  // The same storing without the state change or the callback.
  void responseProcess(const std::shared_ptr<APIResponse>& response);

  // For tests of a cancel racing an answer: runs on the answering thread
  // after the request has become answered and before the callback is read.
  // REQUIRES: set before the request is shared with another thread.
  void setBetweenAnswerAndCallbackForTesting(std::function<void()> hook) {
    betweenAnswerAndCallback_ = std::move(hook);
  }

  // ---- Dictionary primitives: all on `params` ----
  std::string className() const override { return className_; }
  bool isMutable() const override { return true; }
  std::size_t count() const override { return params_->count(); }
  const platform::Value& objectForKey(std::string_view key) const override { return params_->objectForKey(key); }
  // GCC 12 at -O2 turns this call into a speculative recursive one and then
  // reports the moved Value's variant as maybe uninitialized: a false
  // report, silenced here alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  void setObject(platform::Value value, std::string_view key) override { params_->setObject(std::move(value), key); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  void removeObjectForKey(std::string_view key) override { params_->removeObjectForKey(key); }
  void forEach(const std::function<void(const std::string&, const platform::Value&)>& fn) const override {
    params_->forEach(fn);
  }
  std::uint64_t mutationCount() const override { return params_->mutationCount(); }

 private:
  void storeResponse(const std::shared_ptr<APIResponse>& response);

  const std::string className_;
  const std::optional<platform::URL> apiURL_;
  const std::string method_;
  platform::DictionaryRef params_ = platform::Dictionary::make();
  platform::Value paramUserData_;
  std::atomic<std::int32_t> state_{kIdle};
  std::function<void()> betweenAnswerAndCallback_;  // none outside tests

  // Guards the links below, which a cancel and an answer touch from
  // different threads.
  mutable std::mutex linksMutex_;
  platform::Value requestKey_;
  std::weak_ptr<IVAPIRequestOwner> owner_;
  std::weak_ptr<IVAPIRequestDelegate> callback_;
  std::shared_ptr<APIResponse> response_;
};

}  // namespace talvenor
