// Loading remote images into buttons, per control state, through the shared
// image manager: the image (setImageWithURL) or the background image
// (setBackgroundImageWithURL) of the state shows the placeholder, then the
// image that arrives. A button keeps one load for all its states, so any
// new load on a button cancels the one in progress, whatever its state or
// kind. The caller's completed block is called once, for the final result,
// and never when there is no URL.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using ButtonRef = std::shared_ptr<platform::Button>;

void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state);
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder);
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                     unsigned options);
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state,
                     RemoteImageCompletedBlock completed);
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                     RemoteImageCompletedBlock completed);
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                     unsigned options, RemoteImageCompletedBlock completed);

void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state);
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder);
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                               unsigned options);
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state,
                               RemoteImageCompletedBlock completed);
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                               RemoteImageCompletedBlock completed);
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                               unsigned options, RemoteImageCompletedBlock completed);

// Cancels and forgets the button's load.
void cancelCurrentImageLoad(const platform::Button& button);

}  // namespace talvenor
