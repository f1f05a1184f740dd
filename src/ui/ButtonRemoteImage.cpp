/*
 * Loads a remote image into a button for one control state, either as its image or as its
 * background image. Every public overload forwards to load with defaults (null placeholder, zero
 * options, no completed block) and a member pointer that picks the setter, so both families share
 * one path. That path cancels the button's earlier load, sets the placeholder for the state,
 * starts a download through the shared manager and registers the operation with the shared
 * view-loads registry. Cancelling always uses the Image slot, whichever setter is chosen.
 */
#include "ui/ButtonRemoteImage.h"

#include "ui/RemoteImageManager.h"
#include "ui/RemoteImageViewLoads.h"

namespace talvenor {

namespace {

using SetStateImage = void (platform::Button::*)(std::shared_ptr<platform::Image>, unsigned);

// The one load of a button, for its image or its background image.
void load(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder, unsigned options,
          RemoteImageCompletedBlock completed, SetStateImage setter) {
  // Because the cancel slot is shared, starting a background load here cancels an image load still
  // pending on this button for any state, and the reverse.
  cancelCurrentImageLoad(*button);
  ((*button).*setter)(std::move(placeholder), state);
  // With no URL the placeholder stays set for that state and completed is never called.
  if (!url) return;
  auto operation = RemoteImageManager::sharedManager()->downloadWithURL(
      url, options, nullptr,
      [button, state, setter, completed = std::move(completed)](ImageRef image, platform::ErrorRef error,
                                                               RemoteImageCacheType cacheType, bool finished) {
        // The image goes only to the state captured at the call, and other states keep what they
        // had. Any report carrying an image sets it, while completed waits for the one marked
        // finished.
        if (image) ((*button).*setter)(image, state);
        if (completed && finished) completed(image, error, cacheType);
      });
  RemoteImageViewLoads::shared().keepImageLoad(button, operation);
}

// Both setters take an image and a state, so one member-pointer type and one lambda serve the
// image and the background alike.
constexpr SetStateImage kImage = &platform::Button::setImage;
constexpr SetStateImage kBackground = &platform::Button::setBackgroundImage;

}  // namespace

// Image overloads: missing arguments become a nullptr placeholder, options 0 and no completed
// block.
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state) {
  load(button, url, state, nullptr, 0, nullptr, kImage);
}
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder) {
  load(button, url, state, std::move(placeholder), 0, nullptr, kImage);
}
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                     unsigned options) {
  load(button, url, state, std::move(placeholder), options, nullptr, kImage);
}
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state,
                     RemoteImageCompletedBlock completed) {
  load(button, url, state, nullptr, 0, std::move(completed), kImage);
}
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                     RemoteImageCompletedBlock completed) {
  load(button, url, state, std::move(placeholder), 0, std::move(completed), kImage);
}
void setImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                     unsigned options, RemoteImageCompletedBlock completed) {
  load(button, url, state, std::move(placeholder), options, std::move(completed), kImage);
}

// The same defaults apply for the background image, which shares the image's cancel slot.
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state) {
  load(button, url, state, nullptr, 0, nullptr, kBackground);
}
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder) {
  load(button, url, state, std::move(placeholder), 0, nullptr, kBackground);
}
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                               unsigned options) {
  load(button, url, state, std::move(placeholder), options, nullptr, kBackground);
}
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state,
                               RemoteImageCompletedBlock completed) {
  load(button, url, state, nullptr, 0, std::move(completed), kBackground);
}
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                               RemoteImageCompletedBlock completed) {
  load(button, url, state, std::move(placeholder), 0, std::move(completed), kBackground);
}
void setBackgroundImageWithURL(const ButtonRef& button, const OptionalURL& url, unsigned state, ImageRef placeholder,
                               unsigned options, RemoteImageCompletedBlock completed) {
  load(button, url, state, std::move(placeholder), options, std::move(completed), kBackground);
}

// Stops whichever load the button has, image or background, since both are cancelled through the
// Image slot.
void cancelCurrentImageLoad(const platform::Button& button) {
  RemoteImageViewLoads::shared().cancel(button, RemoteImageViewLoads::Slot::Image);
}

}  // namespace talvenor
