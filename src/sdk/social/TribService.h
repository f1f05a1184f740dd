// TribService: one Tribu API call, from a parameter object to the
// delegate. It sends the request and reads the JSON reply: its "response"
// value is a success, its "error" object a failure whose domain is the
// server's message and whose user info holds the server's "code"; any
// other reply (an empty object, a top-level array, text that is not JSON)
// is a failure too. Messages reach the delegate on the main thread; the
// service then leaves the live-service list.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "sdk/social/TribDelegates.h"
#include "sdk/social/TribHttpRequest.h"

namespace talvenor {

class TribParam;

class TribService final : public TribHttpRequestDelegate, public std::enable_shared_from_this<TribService> {
 public:
  static constexpr const char* kPhotoUploadPath = "/v2/photo/upload";

  // A new service, added to the live-service list.
  static std::shared_ptr<TribService> create(std::weak_ptr<TribServiveDelegate> delegate);
  ~TribService() override;

  std::shared_ptr<TribServiveDelegate> delegate() const { return delegate_.lock(); }
  const std::string& type() const { return type_; }
  void setType(std::string type) { type_ = std::move(type); }
  const std::shared_ptr<TribHttpRequest>& request() const { return request_; }

  void clearDelegateAndCancel();
  void sendAsynRequest(const TribParam& param);

  void requestResponseWithData(TribHttpRequest& request, const platform::Data& data) override;
  void requestFailWithError(TribHttpRequest& request, const platform::ErrorRef& error) override;

  // What a reply body means: the "response" value, or the error to report.
  struct Outcome {
    platform::Value response;
    platform::ErrorRef error;
  };
  static Outcome readReply(const platform::Data& body);

 private:
  explicit TribService(std::weak_ptr<TribServiveDelegate> delegate) : delegate_(std::move(delegate)) {}

  std::weak_ptr<TribServiveDelegate> delegate_;
  std::string type_;
  std::shared_ptr<TribHttpRequest> request_;
};

}  // namespace talvenor
