#include "shell/PictureNames.h"

#include "platform/foundation/text.h"

namespace talvenor {

std::string highlightedPictureName(std::string_view name) {
  const std::size_t length = platform::utf16Length(name);
  if (length <= 3) return std::string(name);
  const std::size_t cut = length - 4;  // a 4-character name gets "_h" in front
  return platform::substringToIndex(name, cut) + "_h" + platform::substringFromIndex(name, cut);
}

}  // namespace talvenor
