#include "platform/net/content_range.h"

#include <strings.h>

namespace talvenor::platform {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only, at most 19 of them, so the value cannot overflow.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<ByteContentRange> parseByteContentRange(std::string_view value) {
  value = trimmed(value);
  constexpr std::string_view kUnit = "bytes";
  if (value.size() <= kUnit.size() || strncasecmp(value.data(), kUnit.data(), kUnit.size()) != 0) return std::nullopt;
  value.remove_prefix(kUnit.size());
  if (value.front() != ' ') return std::nullopt;
  value = trimmed(value);
  const std::size_t slash = value.find('/');
  const std::size_t dash = value.find('-');
  if (slash == std::string_view::npos || dash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = decimal(value.substr(0, dash));
  const auto last = decimal(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ByteContentRange range{*first, *last, std::nullopt};
  const std::string_view complete = value.substr(slash + 1);
  if (complete != "*") {
    range.completeLength = decimal(complete);
    if (!range.completeLength || *last >= *range.completeLength) return std::nullopt;
  }
  return range;
}

}  // namespace talvenor::platform
