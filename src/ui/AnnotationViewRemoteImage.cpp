/*
 * Points a map annotation view at a remote image. Each short overload fills in a null placeholder,
 * zero options or no completed block and forwards to the full one. That one cancels the view's
 * earlier load, shows the placeholder, starts a download through the shared manager and files the
 * operation with the shared view-loads registry, so a later call or cancelCurrentImageLoad can
 * stop it.
 */
#include "ui/AnnotationViewRemoteImage.h"

#include "ui/RemoteImageManager.h"
#include "ui/RemoteImageViewLoads.h"

namespace talvenor {

using Slot = RemoteImageViewLoads::Slot;

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url) {
  setImageWithURL(view, url, nullptr, 0, nullptr);
}

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder) {
  setImageWithURL(view, url, std::move(placeholder), 0, nullptr);
}

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options) {
  setImageWithURL(view, url, std::move(placeholder), options, nullptr);
}

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, RemoteImageCompletedBlock completed) {
  setImageWithURL(view, url, nullptr, 0, std::move(completed));
}

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder,
                     RemoteImageCompletedBlock completed) {
  setImageWithURL(view, url, std::move(placeholder), 0, std::move(completed));
}

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options,
                     RemoteImageCompletedBlock completed) {
  // The old operation is cancelled before the placeholder replaces the image.
  cancelCurrentImageLoad(*view);
  view->setImage(std::move(placeholder));
  // Without a URL the placeholder stays and the completed block is never called.
  if (!url) return;
  auto operation = RemoteImageManager::sharedManager()->downloadWithURL(
      url, options, nullptr,
      [view, completed = std::move(completed)](ImageRef image, platform::ErrorRef error, RemoteImageCacheType cacheType,
                                               bool finished) {
        // A report without an image leaves the current image in place, and completed runs only on
        // the report marked finished. The lambda holds the view's shared pointer, keeping the view
        // alive while the operation holds the lambda.
        if (image) view->setImage(image);
        if (completed && finished) completed(image, error, cacheType);
      });
  RemoteImageViewLoads::shared().keepImageLoad(view, operation);
}

void cancelCurrentImageLoad(const platform::AnnotationView& view) {
  RemoteImageViewLoads::shared().cancel(view, Slot::Image);
}

}  // namespace talvenor
