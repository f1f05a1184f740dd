// The rules of the Pim avatar upload: which pictures the avatar screen
// takes, how a chosen picture travels (PNG, or JPEG at quality 0.5 when the
// PNG is larger than 102,400 bytes), the upload's parameters and the answer
// to a picture that is too large.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/ui/image.h"

namespace talvenor {

class APIResponse;

namespace iravezi_avatar {

// The largest picture the screen takes, width times height (3264 x 2448).
inline constexpr double kMaxArea = 7990272;
// The largest PNG sent as it is.
inline constexpr std::size_t kLargestPNG = 102400;
inline constexpr double kJPEGQuality = 0.5;
// The name sent for a picture without one.
inline constexpr const char* kDefaultFileName = "pimPic";
inline constexpr const char* kUploadPath = "user/set_user_face";
inline constexpr const char* kPictureKey = "picture";
inline constexpr const char* kFileNameKey = "filename";
// The answer to a picture over the limit.
inline constexpr std::int32_t kTooLargeDetailCode = 65536;
inline constexpr const char* kTooLargeMessage = "设置头像图片过大, 需要小于(3264 * 2448)";

// Whether the screen takes the picture: its width times height, in
// points as shown, is at most kMaxArea.
bool fitsTheScreen(const platform::Image& image);

// The bytes to send: the PNG when it holds at most kLargestPNG bytes, else
// what `jpeg` makes; none for a missing or empty PNG.
std::optional<platform::Data> pictureData(const std::optional<platform::Data>& png,
                                          const std::function<std::optional<platform::Data>()>& jpeg);
// The same for an image: its PNG, or its JPEG at kJPEGQuality.
std::optional<platform::Data> pictureData(const platform::Image& image);

// The upload's parameters {"picture": bytes, "filename": the name, or
// kDefaultFileName when empty}; nullptr without picture bytes.
platform::DictionaryRef uploadParameters(const std::shared_ptr<platform::Image>& image, const std::string& fileName);

// retCode 1, detailRetCode kTooLargeDetailCode, errorMsg kTooLargeMessage.
std::shared_ptr<APIResponse> tooLargeResponse();

}  // namespace iravezi_avatar
}  // namespace talvenor
