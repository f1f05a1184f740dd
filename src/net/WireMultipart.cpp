/*
 * Helpers for multipart bodies: quoting names through the shared name quoter, searching bytes for
 * a token, and choosing a boundary that no content holds.
 */
#include "net/WireMultipart.h"

#include <algorithm>

#include "Tools/share/MultipartName.h"
#include "platform/foundation/format.h"
#include "platform/foundation/file_manager.h"

namespace talvenor {

std::string wireMultipartName(std::string_view name) { return multipartQuotedName(name); }

bool wireBytesContain(const std::uint8_t* bytes, std::size_t length, std::string_view token) {
  const auto* end = bytes + length;
  // A result equal to end means the token was not found anywhere in the bytes.
  return std::search(bytes, end, std::boyer_moore_horspool_searcher(token.begin(), token.end())) != end;
}

std::string wireMultipartBoundary(std::string_view fixed,
                                  const std::function<bool(std::string_view boundary)>& contentHolds) {
  std::string boundary(fixed);
  while (contentHolds(boundary)) boundary = platform::format("%@-%@", fixed, platform::globallyUniqueString());
  return boundary;
}

}  // namespace talvenor
