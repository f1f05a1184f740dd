// The one way bytes from outside become an image: through the platform's
// decoder, and only when RemoteImageHeader knows how large the result will
// be and it is within the decoding limits; the decoder itself counts the
// frames and pixels it makes against the same limits. The image loader and
// the HTTP client's image serializer decode through here, and so does every
// other caller with bytes or files it did not make itself (a peer's
// message, a bank's pictures, saved files); the platform's unlimited
// decoding is for the application's own resources only.
//
// Thread safety: free functions without shared state.
#pragma once

#include <memory>
#include <string>

#include "codec/image/RemoteImageHeader.h"
#include "platform/ui/image.h"

namespace talvenor {

// The decoder's share of the limits: what one frame and all frames may
// hold once decoded.
inline constexpr platform::ImageDecodingLimits kRemoteImageDecodingLimits{kRemoteImageMaxFramePixels,
                                                                          kRemoteImageMaxTotalPixels};

// The platform decoder's image of the bytes at `scale`, when the header
// read from them fits the decoding limits and the decoder stays within
// them; nullptr otherwise. REQUIRES: header was read from data.
std::shared_ptr<platform::Image> decodeImageWithinLimits(const platform::Data& data, const RemoteImageHeader& header,
                                                         double scale);

// The same, reading the header itself.
std::shared_ptr<platform::Image> decodeOutsideImage(const platform::Data& data, double scale = 1);

// A file from outside as an image, as Image::imageWithContentsOfFile makes
// it (the scale its name gives, the name kept for dumps), within the same
// limits; a file longer than the encoded limit is not read. nullptr when
// the file is missing, no image or past a limit.
std::shared_ptr<platform::Image> decodeOutsideImageFile(const std::string& path);

}  // namespace talvenor
