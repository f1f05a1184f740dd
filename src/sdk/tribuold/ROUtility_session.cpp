// The token-to-session lookups and the watermark.
#include "platform/foundation/collections.h"
#include "platform/graphics/font.h"
#include "platform/ui/image.h"
#include "platform/ui/image_context.h"
#include "platform/ui/string_drawing.h"
#include "sdk/tribuold/RORequest.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROUtility.h"

namespace talvenor {

namespace {

// One field of the "tribu_token" dictionary of the session-key service's
// reply to a fresh lookup.
std::optional<std::string> sessionField(const std::string& accessToken, const char* field) {
  // Each call builds its own query with oauth_token and makes a fresh blocking request, so asking
  // for both fields costs two round trips.
  const std::string url = RORequest::serializeURL(ROHosts::oauthURL("/tribu_api/session_key"),
                                                  platform::Dictionary::make({{"oauth_token", accessToken}}));
  const auto reply = RORequest::getRequestSessionKeyWithParams(url).asDictionary();
  const auto token = reply ? reply->objectForKey("tribu_token").asDictionary() : nullptr;
  // A missing reply, a missing tribu_token dictionary or a non-string field all end in nullopt.
  const auto* value = token ? token->objectForKey(field).asString() : nullptr;
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

std::optional<std::string> ROUtility::getSecretKeyByToken(const std::string& accessToken) {
  return sessionField(accessToken, "session_secret");
}

std::optional<std::string> ROUtility::getSessionKeyByToken(const std::string& accessToken) {
  return sessionField(accessToken, "session_key");
}

std::shared_ptr<platform::Image> ROUtility::getImageWithWatermark(const platform::Image& image) {
  const platform::Size size = image.size();
  // Not opaque and at scale 1, so the output is the picture's point size in pixels and keeps an
  // alpha channel.
  platform::beginImageContextWithOptions(size, false, 1);
  image.drawInRect(platform::Rect{{0, 0}, size});
  // For a 400 by 300 picture the strip starts at (10, 260) and is 380 by 30, 10 points in from
  // each side.
  const platform::Rect strip{{10, size.height - 40}, {size.width - 20, 30}};
  platform::drawInRect(kWatermarkText, strip, platform::Font::systemFontOfSize(17), platform::LineBreakMode::WordWrap,
                       platform::TextAlignment::Right);
  // The image must be taken before the context is ended.
  auto marked = platform::imageFromCurrentImageContext();
  platform::endImageContext();
  return marked;
}

}  // namespace talvenor
