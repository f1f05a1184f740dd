/*
 * Loads remote images into image views through the shared manager. Every overload of
 * setImageWithURL passes its missing arguments (no placeholder, options 0, no progress, no
 * completion) to the full form. That form cancels the view's load, shows the placeholder, starts a
 * download and files the operation under the view's image slot, so the next call or
 * cancelCurrentImageLoad can stop it. Animation frames use their own slot, so the two kinds of
 * load are cancelled apart.
 */
#include "ui/ImageViewRemoteImage.h"

#include "ui/RemoteImageManager.h"
#include "ui/RemoteImageViewLoads.h"

namespace talvenor {

using Slot = RemoteImageViewLoads::Slot;

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url) {
  setImageWithURL(view, url, nullptr, 0, nullptr, nullptr);
}

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder) {
  setImageWithURL(view, url, std::move(placeholder), 0, nullptr, nullptr);
}

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options) {
  setImageWithURL(view, url, std::move(placeholder), options, nullptr, nullptr);
}

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, RemoteImageCompletedBlock completed) {
  setImageWithURL(view, url, nullptr, 0, nullptr, std::move(completed));
}

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder,
                     RemoteImageCompletedBlock completed) {
  setImageWithURL(view, url, std::move(placeholder), 0, nullptr, std::move(completed));
}

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options,
                     RemoteImageCompletedBlock completed) {
  setImageWithURL(view, url, std::move(placeholder), options, nullptr, std::move(completed));
}

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options,
                     RemoteImageDownloaderProgressBlock progress, RemoteImageCompletedBlock completed) {
  // The old load is cancelled first so its late result cannot replace the new one; the
  // placeholder, null in overloads without one, is shown even when there is no URL.
  cancelCurrentImageLoad(*view);
  view->setImage(std::move(placeholder));
  // With no URL nothing is loaded and completed is never called.
  if (!url) return;
  auto operation = RemoteImageManager::sharedManager()->downloadWithURL(
      url, options, std::move(progress),
      [view, completed = std::move(completed)](ImageRef image, platform::ErrorRef error, RemoteImageCacheType cacheType,
                                               bool finished) {
        // Any non-null image is shown, even one delivered before finished; completed runs only
        // when finished is true, with whatever image and error came.
        if (image) {
          view->setImage(image);
          view->setNeedsLayout();
        }
        if (completed && finished) completed(image, error, cacheType);
      });
  // The operation is filed so that a later load or cancel can find it.
  RemoteImageViewLoads::shared().keepImageLoad(view, operation);
}

void setAnimationImagesWithURLs(const ImageViewRef& view, const std::vector<platform::URL>& urls) {
  // Only the earlier frame load is cancelled; frames already on the view are kept, and new ones
  // are appended after them.
  cancelCurrentArrayLoad(*view);
  RemoteImageViewLoads::Loads loads;
  for (const platform::URL& url : urls) {
    loads.push_back(RemoteImageManager::sharedManager()->downloadWithURL(
        url, 0, nullptr, [view](ImageRef image, platform::ErrorRef, RemoteImageCacheType, bool) {
          // Frames are appended in the order results arrive; a failed load adds nothing but still
          // restarts the animation.
          view->stopAnimating();
          if (image) {
            auto frames = view->animationImages();
            frames.push_back(image);
            view->setAnimationImages(std::move(frames));
            view->setNeedsLayout();
          }
          view->startAnimating();
        }));
  }
  // Every operation of this call is filed together, so one cancel stops them all.
  RemoteImageViewLoads::shared().set(view, Slot::AnimationImages, std::move(loads));
}

void cancelCurrentImageLoad(const platform::ImageView& view) { RemoteImageViewLoads::shared().cancel(view, Slot::Image); }

void cancelCurrentArrayLoad(const platform::ImageView& view) {
  RemoteImageViewLoads::shared().cancel(view, Slot::AnimationImages);
}

}  // namespace talvenor
