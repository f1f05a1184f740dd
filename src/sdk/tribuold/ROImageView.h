// ROImageView: a picture fetched from a URL (the publish dialog's head
// picture), with a spinner while it loads. A load that fails, or whose
// bytes are not a picture, is tried again while no picture is shown: at
// most kMaximumRetries times, kFirstRetryDelay seconds after the first
// failure and twice as long after each further one. Nothing is fetched or
// retried once the view is gone. While a load is under way it counts as
// work in flight (platform::BackgroundWork), as the SDK's requests do.
//
// Thread safety: main thread only; loads report on the main run loop.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/background_work.h"
#include "platform/net/url_connection.h"
#include "platform/ui/image_view.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view.h"

namespace talvenor {

class ROImageView final : public platform::View {
 public:
  static constexpr int kMaximumRetries = 3;
  static constexpr double kFirstRetryDelay = 1;  // seconds

  static std::shared_ptr<ROImageView> initWithFrame(const platform::Rect& frame);
  // REQUIRES: made through initWithFrame, which adds the picture's view.
  explicit ROImageView(const platform::Rect& frame);
  ~ROImageView() override;

  const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
  // Made on first use and centred on the view at every use.
  std::shared_ptr<platform::ActivityIndicatorView> activityIndcator();
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  // Starts loading the picture at `url` (the retry count starts afresh).
  void setImageUrl(const std::string& url);
  void setImage(std::shared_ptr<platform::Image> image);
  std::shared_ptr<platform::Image> image() const { return imageView_->image(); }
  int retriesMade() const { return retries_; }

  // The load's outcome (from the connection's delegate).
  void loadFinished(const platform::Data& data);
  void loadFailed();

 private:
  class Loader;
  void startLoading();
  void retryLater();

  std::shared_ptr<platform::ImageView> imageView_;
  std::shared_ptr<platform::ActivityIndicatorView> indicator_;
  std::optional<std::string> imageUrl_;
  platform::URLConnectionRef imageConnection_;
  // Held while imageConnection_ loads: under a virtual clock the idle loop
  // then waits for the answer instead of running on to the connection's
  // time-out and a retry the network never asked for.
  std::optional<platform::BackgroundWork::Scope> loading_;
  int retries_ = 0;
  unsigned generation_ = 0;  // of the current URL; older retries find theirs stale
};

}  // namespace talvenor
