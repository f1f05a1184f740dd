/*
 * Builds two default header values. Accept-Language comes from the caller's ordered list of
 * languages, each with a falling quality weight. User-Agent comes from the main bundle, the
 * current device and the main screen, and is passed through a transliteration transform only when
 * it holds bytes outside ASCII.
 */
#include "httpclient/HcDefaultHeaderValues.h"

#include <algorithm>

#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/transliteration.h"
#include "platform/ui/device.h"

namespace talvenor {

namespace {

// A transform chain: any script to Latin, Latin to ASCII, then remove whatever is still not ASCII.
constexpr std::string_view kToASCII = "Any-Latin; Latin-ASCII; [:^ASCII:] Remove";

bool isASCII(const std::string& text) {
  // The cast to unsigned char makes every byte of a UTF-8 multibyte sequence (0x80 and above)
  // count as non-ASCII, whether char is signed or not.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string HcAcceptLanguageHeaderValue(const std::vector<std::string>& preferredLanguages) {
  std::string value;
  for (std::size_t i = 0; i < preferredLanguages.size(); ++i) {
    // Single precision as the weights were always computed, so the walk
    // stops exactly at the sixth entry, whose weight is 0.5.
    const float q = 1.0f + static_cast<float>(i) * -0.1f;
    if (i > 0) value += ", ";
    // %0.1g prints one significant digit, so i = 0 gives "en;q=1" and i = 3 gives "q=0.7".
    value += platform::format("%@;q=%0.1g", preferredLanguages[i], static_cast<double>(q));
    if (q <= 0.5f) break;
  }
  return value;
}

std::string HcUserAgentHeaderValue() {
  auto bundle = platform::Bundle::mainBundle();
  platform::Value name = bundle->objectForInfoDictionaryKey(platform::kCFBundleExecutableKey);
  // The bundle identifier stands in when the executable name is missing.
  if (name.isNilOrNull()) name = bundle->objectForInfoDictionaryKey(platform::kCFBundleIdentifierKey);
  const auto& device = platform::Device::currentDevice();
  std::string userAgent = platform::format(
      "%@/%@ (%@; iOS %@; Scale/%0.2f)", name, bundle->objectForInfoDictionaryKey(platform::kCFBundleVersionKey),
      device.model(), device.systemVersion(), platform::Screen::mainScreen().scale());
  if (isASCII(userAgent)) return userAgent;
  auto transliterated = platform::stringByApplyingTransform(userAgent, kToASCII);
  // If the transform fails, the original non-ASCII text is returned.
  return transliterated ? *transliterated : userAgent;
}

}  // namespace talvenor
