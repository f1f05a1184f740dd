/*
 * Applies the avatar upload's limits: the area check on a picture, the choice between its PNG and
 * JPEG bytes, the upload parameters built from those bytes, and the fixed response for a picture
 * over the limit.
 */
#include "sdk/IraveziOpenApi_IOS/IraveziAvatarUpload.h"

#include "platform/foundation/collections.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor::iravezi_avatar {

bool fitsTheScreen(const platform::Image& image) {
  const platform::Size size = image.size();
  // The comparison is inclusive, so a 3264 by 2448 picture passes, while one of 3265 by 2448
  // fails.
  return size.width * size.height <= kMaxArea;
}

std::optional<platform::Data> pictureData(const std::optional<platform::Data>& png,
                                          const std::function<std::optional<platform::Data>()>& jpeg) {
  if (!png || png->empty()) return std::nullopt;
  // A PNG of exactly 102,400 bytes is sent as it is; one of 102,401 calls `jpeg`, which runs only
  // in that case.
  if (png->size() <= kLargestPNG) return png;
  std::optional<platform::Data> smaller = jpeg();
  // An empty JPEG counts as no picture, so no parameters are built from it.
  if (!smaller || smaller->empty()) return std::nullopt;
  return smaller;
}

std::optional<platform::Data> pictureData(const platform::Image& image) {
  return pictureData(platform::ImagePNGRepresentation(image),
                     [&image] { return platform::ImageJPEGRepresentation(image, kJPEGQuality); });
}

platform::DictionaryRef uploadParameters(const std::shared_ptr<platform::Image>& image, const std::string& fileName) {
  if (!image) return nullptr;
  std::optional<platform::Data> data = pictureData(*image);
  if (!data) return nullptr;
  auto params = platform::Dictionary::make(true);
  params->setObject(std::move(*data), kPictureKey);
  // An empty name is replaced by "pimPic"; any other name is sent unchanged.
  params->setObject(fileName.empty() ? std::string(kDefaultFileName) : fileName, kFileNameKey);
  return params;
}

std::shared_ptr<APIResponse> tooLargeResponse() {
  auto response = std::make_shared<APIResponse>();
  response->setRetCode(1);
  response->setDetailRetCode(kTooLargeDetailCode);
  // The detail code and message match the 65536 row of the SDK error table.
  response->setErrorMsg(kTooLargeMessage);
  return response;
}

}  // namespace talvenor::iravezi_avatar
