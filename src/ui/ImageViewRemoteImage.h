// Loading remote images into image views through the shared image manager.
//
// setImageWithURL cancels the view's previous load, shows the placeholder
// (nullptr clears the image) and, given a URL, starts a load; the image that
// arrives replaces the placeholder and the view is marked as needing
// layout. The caller's completed block is called once, for the final
// result, and never when there is no URL. The pending load holds the view
// until it reports or is cancelled. On failure the placeholder stays.
//
// setAnimationImagesWithURLs loads a list of frames: each image that
// arrives is appended to the view's animation images, in the order the
// loads complete. The single-image load and the frame loads are kept and
// cancelled separately.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "ui/RemoteImageCache.h"
#include "ui/RemoteImageDownloaderOptions.h"

namespace talvenor {

// The final result of a view's load.
using RemoteImageCompletedBlock =
    std::function<void(std::shared_ptr<platform::Image> image, platform::ErrorRef error, RemoteImageCacheType cacheType)>;

using ImageViewRef = std::shared_ptr<platform::ImageView>;
using ImageRef = std::shared_ptr<platform::Image>;
using OptionalURL = std::optional<platform::URL>;

void setImageWithURL(const ImageViewRef& view, const OptionalURL& url);
void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder);
void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options);
void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, RemoteImageCompletedBlock completed);
void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder,
                     RemoteImageCompletedBlock completed);
void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options,
                     RemoteImageCompletedBlock completed);
void setImageWithURL(const ImageViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options,
                     RemoteImageDownloaderProgressBlock progress, RemoteImageCompletedBlock completed);

void setAnimationImagesWithURLs(const ImageViewRef& view, const std::vector<platform::URL>& urls);
// Cancels and forgets the view's single-image load.
void cancelCurrentImageLoad(const platform::ImageView& view);
// Cancels and forgets the view's frame loads.
void cancelCurrentArrayLoad(const platform::ImageView& view);

}  // namespace talvenor
