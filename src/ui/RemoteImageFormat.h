// The image-format functions of the remote image loader: naming an image
// type from its first bytes, decoding bytes (animated GIFs included) into
// images, the display scale a cache key implies, and forced decoding. The
// image cache uses them on stored bytes and the downloader on downloaded
// ones.
//
// Decoding goes through the platform's decoder, and only for bytes whose
// pixel size RemoteImageHeader can read and that fit its limits: anything
// else, oversized or malformed, decodes to no image. The decoder itself
// counts the frames and pixels it makes against the same limits, so an
// image whose header understates what it holds is stopped too.
//
// Thread safety: free functions without shared state (ri_animatedGIFNamed
// reads the bundle and the main screen, like the platform's image lookup).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "codec/image/RemoteImageHeader.h"
#include "codec/image/image_decoding.h"
#include "platform/foundation/value.h"
#include "platform/ui/image.h"

namespace talvenor {

// "image/jpeg", "image/png", "image/gif", "image/tiff" or "image/webp" by
// the first byte (WebP also by "RIFF" ... "WEBP" in the first 12 bytes);
// nullopt for anything else or no data.
std::optional<std::string> contentTypeForImageData(const platform::Data& data);

// Whether the data begins with the 8-byte PNG signature.
bool imageDataHasPNGPrefix(const platform::Data& data);

// GIF data goes to ri_animatedGIFWithData; other data to the platform's
// decoder at scale 1. nullptr when the bytes are no decodable image.
std::shared_ptr<platform::Image> ri_imageWithData(const platform::Data& data);

// An animated image of the GIF's frames (at the main screen's scale) with
// the sum of their durations; a GIF of fewer than two frames decodes as a
// plain image. nullptr for no data or undecodable data.
std::shared_ptr<platform::Image> ri_animatedGIFWithData(const platform::Data& data);

// How long frame `index` of a GIF shows: its declared delay, 0.1 s when it
// declares none or less than 0.011 s.
double frameDurationAtIndex(std::size_t index, const RemoteImageHeader& source);

// The bundle GIF "name@2x.gif" (on a screen of scale above 1) or
// "name.gif", animated; else the bundle image of that name.
std::shared_ptr<platform::Image> ri_animatedGIFNamed(const std::string& name);

// The frames scaled to fill `size` (points) with the overflow cut off
// evenly, drawn in order on one canvas at the main screen's scale without
// clearing between frames; the duration is kept. A still image counts as
// one frame. The image itself when `size` is its size or zero.
std::shared_ptr<platform::Image> ri_animatedImageByScalingAndCroppingToSize(
    const std::shared_ptr<platform::Image>& image, platform::Size size);

// The image with the scale its key implies: 2 when "@2x." begins within
// the five characters that start eight before the key's end, else 1. An
// animated image has each frame rescaled and keeps its duration.
std::shared_ptr<platform::Image> imageScaledForKey(const std::optional<std::string>& key,
                                                   const std::shared_ptr<platform::Image>& image);

// The image ready for display without further decoding. Platform images
// already hold decoded pixels, so the image itself is the answer.
std::shared_ptr<platform::Image> decodedImageWithImage(const std::shared_ptr<platform::Image>& image);

}  // namespace talvenor
