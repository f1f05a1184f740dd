// The one way bytes from outside become an image: through the platform's
// decoder, and only when RemoteImageHeader knows how large the result will
// be and it is within the decoding limits; the decoder itself counts the
// frames and pixels it makes against the same limits. The image loader and
// the HTTP client's image serializer both decode through here.
//
// Thread safety: free functions without shared state.
#pragma once

#include <memory>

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

}  // namespace talvenor
