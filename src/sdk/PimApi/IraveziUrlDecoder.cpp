/*
 * Builds a decoder from an optional URL: the base class reads the URL, then the path is stored
 * without its first character.
 */
#include "sdk/PimApi/IraveziUrlDecoder.h"

namespace talvenor {

std::shared_ptr<IraveziUrlDecoder> IraveziUrlDecoder::decoderWithUrl(const std::optional<platform::URL>& url) {
  if (!url) return nullptr;
  auto decoder = std::make_shared<IraveziUrlDecoder>();
  decoder->readURL(*url);
  const std::string path = url->path();
  // A path of fewer than two characters, such as "" or "/", gives no path; "/share" gives "share".
  decoder->setPath(path.size() >= 2 ? std::optional<std::string>(path.substr(1)) : std::nullopt);
  return decoder;
}

}  // namespace talvenor
