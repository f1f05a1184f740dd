#include "net/WireMultipart.h"

#include <algorithm>

#include "platform/foundation/format.h"
#include "platform/foundation/file_manager.h"

namespace talvenor {

std::string wireMultipartName(std::string_view name) {
  std::string escaped;
  escaped.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '"': escaped += "%22"; break;
      case '\r': escaped += "%0D"; break;
      case '\n': escaped += "%0A"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

bool wireBytesContain(const std::uint8_t* bytes, std::size_t length, std::string_view token) {
  const auto* end = bytes + length;
  return std::search(bytes, end, std::boyer_moore_horspool_searcher(token.begin(), token.end())) != end;
}

std::string wireMultipartBoundary(std::string_view fixed,
                                  const std::function<bool(std::string_view boundary)>& contentHolds) {
  std::string boundary(fixed);
  while (contentHolds(boundary)) boundary = platform::format("%@-%@", fixed, platform::globallyUniqueString());
  return boundary;
}

}  // namespace talvenor
