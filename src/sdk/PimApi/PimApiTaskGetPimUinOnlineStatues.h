// The task that asks the Pim presence service whether Pim numbers are
// online: one GET of the presence URL (PimOpenApiUtility) with the
// platform's default cache policy and a 60 s time-out; the reply is read as
// UTF-8 and the answer, number to "YES" or "NO", goes to the delegate.
// A failed query reports nothing. The task ends with its connection and
// then frees the running slot.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/collections.h"
#include "platform/net/url_connection.h"
#include "sdk/PimApi/PimApiTask.h"

namespace talvenor {

// Hears the presence answer.
class PimApiOnlineStatusDelegate {
 public:
  virtual ~PimApiOnlineStatusDelegate() = default;
  // Number to "YES" (online) or "NO" (offline).
  virtual void isOnlineResponse(const platform::DictionaryRef& statuses) = 0;
};

class PimApiTaskGetPimUinOnlineStatues final : public PimApiTask, public platform::URLConnectionDelegate {
 public:
  static constexpr double kTimeoutInterval = 60;

  // The delegate is not kept alive by the task.
  static std::shared_ptr<PimApiTaskGetPimUinOnlineStatues> initWithPimUins(
      platform::ArrayRef pimUins, std::weak_ptr<PimApiOnlineStatusDelegate> delegate);

  void main() override;

  const platform::ArrayRef& PimUins() const { return PimUins_; }
  const platform::URLConnectionRef& connection() const { return connection_; }

  // ---- URLConnectionDelegate ----
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override;
  void connectionDidFinishLoading(platform::URLConnection&) override;
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef&) override;

 private:
  // Drops the connection and the bytes and frees the slot.
  void end();

  std::optional<platform::Data> stringData_;
  platform::URLConnectionRef connection_;
  platform::ArrayRef PimUins_;
  std::weak_ptr<PimApiOnlineStatusDelegate> delegate_;
};

}  // namespace talvenor
