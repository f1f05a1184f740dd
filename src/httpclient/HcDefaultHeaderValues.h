// The values of the default header fields every request serializer starts
// with: the languages the user prefers and the text that names the
// application, its version and the device to servers.
//
// Thread safety: HcAcceptLanguageHeaderValue is pure; HcUserAgentHeaderValue
// reads the device and screen settings, so call it on the main thread.
#pragma once

#include <string>
#include <vector>

namespace talvenor {

// "en;q=1, fr;q=0.9, ..." for at most the first six languages, their
// weights falling by 0.1 down to 0.5; "" for an empty list.
std::string HcAcceptLanguageHeaderValue(const std::vector<std::string>& preferredLanguages);

// "<executable>/<version> (<model>; iOS <system version>; Scale/<scale>)"
// from the main bundle, the device and the main screen, reduced to ASCII
// (Latin transliteration, other characters dropped) when it is not.
std::string HcUserAgentHeaderValue();

}  // namespace talvenor
