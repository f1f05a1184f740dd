// IssueFeedBackPost: the feedback form's post to the web host's
// "/virude/Ajax/AppManagement.ashx?" (the "?" is part of the address):
// the fields "action" 104, "appName", "appVersion" (fixed "1.0"),
// "feedContent", "userName" (the record's, or ""), "userContactWay",
// "device" ("ios-<system version>版本"), "sdkVersion" (fixed "ios7.0") and
// "token" (the stored device token, or "" without one), in that order, as
// UTF-8; then one file part per attached picture, "img1.jpeg" to
// "imgN.jpeg" in attachment order, each the picture as JPEG of quality 0.3
// named "image.jpeg" of type "image/jpeg;application/octet-stream". With
// no picture the form goes URL-encoded. Time-out 20 s.
//
// Only a 2xx reply counts as sent: a completed exchange with any other
// status is a failure the user is told about, and keeps what was written.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image.h"

namespace talvenor {

class WireFormDataRequest;

class IssueFeedBackPost final {
 public:
  IssueFeedBackPost() = delete;

  static constexpr double kTimeout = 20;         // seconds
  static constexpr double kJPEGQuality = 0.3;

  // The request, not started. A picture that cannot be encoded is left out
  // and the following ones keep consecutive numbers.
  static std::shared_ptr<WireFormDataRequest> make(const std::string& text, const std::string& contact,
                                                   const std::vector<std::shared_ptr<platform::Image>>& pictures);
  // Whether a completed exchange with this status delivered the feedback.
  static bool delivered(int statusCode) { return statusCode >= 200 && statusCode < 300; }
};

}  // namespace talvenor
