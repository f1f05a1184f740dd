#include "platform/foundation/strict_number.h"

#include <charconv>

namespace talvenor::platform {

std::optional<std::uint64_t> positiveWholeNumber(std::string_view text) {
  // from_chars takes no blank, no "+" and, for an unsigned type, no "-";
  // it reports a number out of range instead of saturating.
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value == 0) return std::nullopt;
  return value;
}

}  // namespace talvenor::platform
