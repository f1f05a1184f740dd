// Feeds arbitrary bytes to the remote image loader's format functions, as
// a download or a cache file would reach them: the type sniffing, the
// header reader, the decoder behind its size limits (animated GIFs
// included), and scaling for a key. None may crash, read out of bounds or
// allocate beyond the decoding limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/image/RemoteImageHeader.h"
#include "ui/RemoteImageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const talvenor::platform::Data data(bytes, bytes + size);
  (void)talvenor::contentTypeForImageData(data);
  (void)talvenor::imageDataHasPNGPrefix(data);
  talvenor::RemoteImageHeader header = talvenor::RemoteImageHeader::read(data);
  for (std::size_t i = 0; i < header.frameDelays.size(); ++i) (void)talvenor::frameDurationAtIndex(i, header);
  if (auto image = talvenor::ri_imageWithData(data)) {
    auto scaled = talvenor::imageScaledForKey(std::string("http://host/picture@2x.png"), image);
    (void)talvenor::decodedImageWithImage(scaled);
  }
  (void)talvenor::ri_animatedGIFWithData(data);
  return 0;
}
