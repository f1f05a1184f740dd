#include "codec/image/image_decoding.h"

namespace talvenor {

std::shared_ptr<platform::Image> decodeImageWithinLimits(const platform::Data& data, const RemoteImageHeader& header,
                                                         double scale) {
  if (!header.fitsDecodingLimits(data)) return nullptr;
  return platform::Image::imageWithData(data, scale, kRemoteImageDecodingLimits);
}

}  // namespace talvenor
