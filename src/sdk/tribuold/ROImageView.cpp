/*
 * Loads a picture from a URL into an ROImageView. setImageUrl resets the retry count and bumps a
 * generation counter, then startLoading opens a connection whose Loader gathers the bytes.
 * loadFinished or loadFailed then stops the spinner, drops the connection, and either shows the
 * decoded picture or schedules a retry after a doubling delay. The generation counter lets a
 * delayed retry for an older URL see that it is stale and do nothing.
 */
#include "sdk/tribuold/ROImageView.h"

#include "codec/image/image_decoding.h"
#include "platform/foundation/dispatch.h"
#include "platform/graphics/color.h"

namespace talvenor {

// Collects one load's bytes for the view it is attached to, holding it
// weakly: the connection owns its delegate, and must not keep the view.
class ROImageView::Loader final : public platform::URLConnectionDelegate {
 public:
  explicit Loader(std::weak_ptr<ROImageView> view) : view_(std::move(view)) {}

  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef&) override {
    // Each response restarts the buffer, so only the last response's bytes reach the view.
    data_.clear();
  }
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override {
    data_.insert(data_.end(), data.begin(), data.end());
  }
  void connectionDidFinishLoading(platform::URLConnection&) override {
    // If the view has gone, the bytes are dropped.
    if (auto view = view_.lock()) view->loadFinished(data_);
  }
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef&) override {
    if (auto view = view_.lock()) view->loadFailed();
  }

 private:
  std::weak_ptr<ROImageView> view_;
  platform::Data data_;
};

std::shared_ptr<ROImageView> ROImageView::initWithFrame(const platform::Rect& frame) {
  auto view = std::make_shared<ROImageView>(frame);
  // The inner image view is added here. A view built straight from the constructor lacks this
  // subview.
  view->addSubview(view->imageView_);
  return view;
}

ROImageView::ROImageView(const platform::Rect& frame) : View(frame) {
  setBackgroundColor(platform::Color::lightGrayColor());
  imageView_ = std::make_shared<platform::ImageView>(platform::Rect{{0, 0}, frame.size});
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
}

ROImageView::~ROImageView() {
  if (imageConnection_) imageConnection_->cancel();
}

// Creates the indicator once, then recentres it on every call, so it stays centred after the view
// is resized.
std::shared_ptr<platform::ActivityIndicatorView> ROImageView::activityIndcator() {
  if (!indicator_) {
    indicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    indicator_->setHidesWhenStopped(true);
    addSubview(indicator_);
  }
  const platform::Rect area = bounds();
  indicator_->setCenter(platform::Point{area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2});
  return indicator_;
}

void ROImageView::setImageUrl(const std::string& url) {
  imageUrl_ = url;
  retries_ = 0;
  // The new generation makes any pending retry for the previous URL do nothing.
  ++generation_;
  startLoading();
}

void ROImageView::startLoading() {
  if (imageConnection_) imageConnection_->cancel();
  activityIndcator()->startAnimating();
  // Needs imageUrl_ to be set, which setImageUrl always does before any load.
  const platform::URLRequest request(platform::URL::URLWithString(*imageUrl_));
  loading_.emplace();
  imageConnection_ = platform::URLConnection::create(
      request, std::make_shared<Loader>(std::static_pointer_cast<ROImageView>(shared_from_this())));
  // A connection that cannot be created is handled like a failed load, so a retry is scheduled.
  if (!imageConnection_) loadFailed();
}

void ROImageView::loadFinished(const platform::Data& data) {
  activityIndcator()->stopAnimating();
  imageConnection_.reset();
  loading_.reset();
  // An empty body, or bytes that do not decode, leave picture null.
  auto picture = data.empty() ? nullptr : decodeOutsideImage(data);
  if (picture) {
    setImage(std::move(picture));
    return;
  }
  // A picture already shown is kept; retries happen only while nothing is shown.
  if (!image()) retryLater();
}

void ROImageView::loadFailed() {
  activityIndcator()->stopAnimating();
  imageConnection_.reset();
  loading_.reset();
  if (!image()) retryLater();
}

void ROImageView::retryLater() {
  if (retries_ >= kMaximumRetries) return;
  // The delay is kFirstRetryDelay × 2^retries, so 1×, 2×, 4× the first delay and so on, until
  // kMaximumRetries have been spent.
  const double delay = kFirstRetryDelay * static_cast<double>(1 << retries_);
  ++retries_;
  std::weak_ptr<ROImageView> weak = std::static_pointer_cast<ROImageView>(shared_from_this());
  const unsigned generation = generation_;
  platform::DispatchQueue::main()->after(delay, [weak, generation] {
    auto view = weak.lock();
    // The retry runs only if the view still exists, its URL has not changed since, and it still
    // has no image.
    if (view && view->generation_ == generation && !view->image()) view->startLoading();
  });
}

void ROImageView::setImage(std::shared_ptr<platform::Image> image) {
  imageView_->setImage(std::move(image));
  // The inner view is resized to the current bounds each time an image is set.
  imageView_->setFrame(bounds());
  imageView_->setNeedsDisplay();
  setNeedsDisplay();
}

}  // namespace talvenor
