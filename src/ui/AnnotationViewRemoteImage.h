// Loading a map annotation view's image from a URL through the shared
// image manager, as the image-view loads do: a new load cancels the view's
// previous one, the placeholder shows at once (nullptr clears the image),
// each image that arrives becomes the view's image on the main thread
// (without marking layout), and the caller's completed block runs once,
// for the final report, never without a URL.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/url.h"
#include "platform/ui/annotation_view.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using AnnotationViewRef = std::shared_ptr<platform::AnnotationView>;

void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url);
void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder);
void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options);
void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, RemoteImageCompletedBlock completed);
void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder,
                     RemoteImageCompletedBlock completed);
void setImageWithURL(const AnnotationViewRef& view, const OptionalURL& url, ImageRef placeholder, unsigned options,
                     RemoteImageCompletedBlock completed);
// Cancels and forgets the view's load.
void cancelCurrentImageLoad(const platform::AnnotationView& view);

}  // namespace talvenor
