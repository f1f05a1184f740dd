/*
 * Turns bytes or a file from outside into a platform image, refusing before any decoding when the
 * header read from the bytes reports a result outside the decoding limits. Every entry point goes
 * through decodeNamed, which checks the header and then passes the same limits to the platform
 * decoder. Only the file entry names the image, after the last path component, and takes its scale
 * from the file's name.
 */
#include "codec/image/image_decoding.h"

#include <fstream>

#include "platform/foundation/string_path.h"

namespace talvenor {

namespace {

// decodeImageWithinLimits, the image keeping `name` for dumps.
std::shared_ptr<platform::Image> decodeNamed(const platform::Data& data, const RemoteImageHeader& header,
                                             double scale, std::string name) {
  // The header check comes first, so bytes whose header reports too large an image never reach the
  // platform decoder.
  if (!header.fitsDecodingLimits(data)) return nullptr;
  return platform::Image::imageWithData(data, scale, kRemoteImageDecodingLimits, std::move(name));
}

}  // namespace

std::shared_ptr<platform::Image> decodeImageWithinLimits(const platform::Data& data, const RemoteImageHeader& header,
                                                         double scale) {
  return decodeNamed(data, header, scale, {});
}

std::shared_ptr<platform::Image> decodeOutsideImage(const platform::Data& data, double scale) {
  return decodeImageWithinLimits(data, RemoteImageHeader::read(data), scale);
}

std::shared_ptr<platform::Image> decodeOutsideImageFile(const std::string& path) {
  // Opening at the end lets tellg report the length without reading; seekg(0) below returns to the
  // start before the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff length = in.tellg();
  // An empty file or a failed tellg (-1) stops here, as does a file longer than the encoded limit,
  // before any byte is read.
  if (length <= 0 || static_cast<std::uint64_t>(length) > kRemoteImageMaxEncodedBytes) return nullptr;
  platform::Data data(static_cast<std::size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), length)) return nullptr;
  return decodeNamed(data, RemoteImageHeader::read(data), platform::Image::scaleOfFile(path),
                     platform::lastPathComponent(path));
}

}  // namespace talvenor
