// APIBase: one Pim open-API call in flight. It adds the common parameters
// to the caller's, starts an `IraveziRequest`, turns the reply into an
// `APIResponse` and hands it to its target through its selector.
//
// The target is held weakly; a target that is the login object's request
// table (`APIRequestTable`) is also asked about incremental authorisation
// when the reply's "ret" is 100030, and told to forget the call when
// nothing is delivered. Starting the call again cancels the request it
// started before, so an earlier reply never arrives late.
//
// Sequence numbers come from one process-wide counter that starts at 1000
// and is incremented atomically (the first call gets 1001).
//
// Thread safety: one call is used on one thread (the main thread), whose
// run loop delivers its reply; `getApiBaseSeq` may be called from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "sdk/PimApi/IraveziRequest.h"

namespace talvenor {

class APIBase;
class APIResponse;
class IVAPIRequest;

// The receiver of a call's result.
class APIBaseTarget {
 public:
  virtual ~APIBaseTarget() = default;
};

// The login object as a call's target: it keeps the calls in flight by
// sequence number and decides incremental authorisation.
class APIRequestTable : public APIBaseTarget {
 public:
  // Asked when a reply says the API needs a permission the token lacks
  // (the API's name is the one permission); whether the response is then
  // delivered.
  virtual bool iraveziNeedPerformIncrAuth(const std::vector<std::string>& permissions) = 0;
  // Forgets the call with that sequence number (decimal text).
  virtual void deleteAPIRequestBySeq(const std::string& seq) = 0;
};

// Upload and download progress of a call. Both methods are optional.
class APIBaseDelegate {
 public:
  virtual ~APIBaseDelegate() = default;
  virtual void apiBaseDidSendBodyData(APIBase&, long long bytesWritten, long long totalBytesWritten,
                                      long long totalBytesExpectedToWrite) {
    (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite;
  }
  virtual void apiBaseDidWriteData(APIBase&, long long bytesWritten, long long totalBytesWritten,
                                   long long expectedTotalBytes) {
    (void)bytesWritten, (void)totalBytesWritten, (void)expectedTotalBytes;
  }
};

class APIBase final : public IraveziRequestDelegate, public std::enable_shared_from_this<APIBase> {
 public:
  // The method of the target that receives the response.
  using Selector = std::function<void(APIBaseTarget& target, const std::shared_ptr<APIResponse>& response)>;

  // The error text of a reply that is not a dictionary with entries.
  static constexpr const char* kBadReplyMessage = "服务器返回内容不正确";
  // The reply "ret" that asks for incremental authorisation.
  static constexpr long long kNeedsPermissionRet = 100030;

  // A call with a new sequence number. No selector means no delivery.
  static std::shared_ptr<APIBase> make(std::weak_ptr<APIBaseTarget> target, Selector selector,
                                       std::string httpMethod, platform::Value userData = {},
                                       std::weak_ptr<APIBaseDelegate> delegate = {});

  // The next sequence number of the process-wide counter.
  static std::int32_t getApiBaseSeq();

  // Adds the common parameters to `params` (which it changes), cancels the
  // request this call started before, and starts a new one to `url`.
  // "userData" of the parameters becomes the call's user data and is not
  // sent; then every SDK information entry, "format" = "json", and
  // "oauth_consumer_key", "access_token" and "openid" from the app id,
  // token and open id given (a missing one leaves the caller's entry).
  std::shared_ptr<IraveziRequest> openUrl(const std::string& url, const std::optional<std::string>& token,
                                          const std::optional<std::string>& openid,
                                          const std::optional<std::string>& appid,
                                          const platform::DictionaryRef& params);
  // The same with "skey" and "uin" in place of "access_token" and "openid".
  std::shared_ptr<IraveziRequest> openUrlBySkey(const std::string& url, const std::optional<std::string>& skey,
                                                const std::optional<std::string>& uin,
                                                const std::optional<std::string>& appid,
                                                const platform::DictionaryRef& params);
  // Cancels the running request and resets and forgets the generic request
  // this call serves.
  void cancel();

  // The API's name: the last "/"-segment of the URL text once "/" and
  // white space are trimmed from both ends; none when nothing is left or
  // there is no "/".
  static std::optional<std::string> parsePermissionFromURL(const std::string& url);

  std::int32_t seq() const { return seq_; }
  const std::string& httpMethod() const { return httpMethod_; }
  const platform::Value& userData() const { return userData_; }
  const std::shared_ptr<IVAPIRequest>& cgiRequest() const { return cgiRequest_; }
  void setCgiRequest(std::shared_ptr<IVAPIRequest> request) { cgiRequest_ = std::move(request); }
  // The running request, if any.
  const std::shared_ptr<IraveziRequest>& request() const { return request_; }

  // ---- IraveziRequestDelegate ----
  void requestDidLoad(IraveziRequest& request, const platform::Value& result, const platform::Data& data) override;
  void requestDidFailWithError(IraveziRequest& request, const platform::ErrorRef& error) override;
  void requestDidSendBodyData(IraveziRequest&, long long bytesWritten, long long totalBytesWritten,
                              long long totalBytesExpectedToWrite) override;
  void requestDidWriteData(IraveziRequest&, long long bytesWritten, long long totalBytesWritten,
                           long long expectedTotalBytes) override;

  // Use make().
  APIBase(std::weak_ptr<APIBaseTarget> target, Selector selector, std::string httpMethod, platform::Value userData,
          std::weak_ptr<APIBaseDelegate> delegate);

 private:
  // The keys that carry the token and the user's id.
  struct IdentityKeys {
    const char* token;
    const char* user;
  };
  std::shared_ptr<IraveziRequest> start(const std::string& url, const platform::DictionaryRef& params,
                                        IdentityKeys keys, const std::optional<std::string>& token,
                                        const std::optional<std::string>& user,
                                        const std::optional<std::string>& appid);
  std::shared_ptr<APIResponse> newResponse() const;
  // Hands the response to the target's selector; false when there is no
  // selector or the target is gone.
  bool deliver(const std::shared_ptr<APIResponse>& response);
  // The request's delegate is cleared once the call has its answer.
  void finish(IraveziRequest& request);

  std::weak_ptr<APIBaseTarget> target_;
  Selector selector_;
  std::string httpMethod_;
  std::int32_t seq_;
  std::weak_ptr<APIBaseDelegate> delegate_;
  platform::Value userData_;
  std::shared_ptr<IVAPIRequest> cgiRequest_;
  std::shared_ptr<IraveziRequest> request_;
};

}  // namespace talvenor
