// String helpers of the message exchange with the Pim applications: the
// MD5 text that names pasteboard item types, the URL schemes the
// application registers under a URL type name, and query URLs.
//
// Thread safety: class operations without shared state; scheme() reads the
// main bundle, which is set up at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"

namespace talvenor {

class IraveziApiUtil final {
 public:
  // The MD5 digest of the text's UTF-8 bytes up to the first zero byte, as
  // 32 lower-case hexadecimal characters; none for none.
  static std::optional<std::string> md5(const std::optional<std::string>& text);

  // The "CFBundleURLSchemes" of the first entry of the main bundle's
  // "CFBundleURLTypes" whose "CFBundleURLName" is `urlTypeName`; nullptr
  // when there is none (or it is no list).
  static platform::ArrayRef scheme(std::string_view urlTypeName);

  // The base followed by "?key=value&..." in the dictionary's order, the
  // values percent-escaped (the reserved set with U+2019); none for none.
  static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& baseUrl,
                                                    const platform::DictionaryRef& params);
};

}  // namespace talvenor
