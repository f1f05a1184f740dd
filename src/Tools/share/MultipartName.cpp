/*
 * Builds the escaped name in one pass over its bytes, writing a three-character percent escape for
 * each of the four special characters; for example a"b becomes a%22b.
 */
#include "Tools/share/MultipartName.h"

namespace talvenor {

std::string multipartQuotedName(std::string_view name) {
  std::string escaped;
  escaped.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '"': escaped += "%22"; break;
      case '\\': escaped += "%5C"; break;
      case '\r': escaped += "%0D"; break;
      case '\n': escaped += "%0A"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace talvenor
