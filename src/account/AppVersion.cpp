/*
 * Parses both versions into lists of numbers and compares them position by position, treating
 * missing positions of the shorter list as 0. If either text does not parse, the versions are
 * compared as plain text for inequality.
 */
#include "account/AppVersion.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace talvenor {

namespace {

// The numbers of a dotted-number version, or nothing for any other text.
std::optional<std::vector<unsigned long long>> dottedNumbers(std::string_view text) {
  std::vector<unsigned long long> numbers;
  unsigned long long current = 0;
  bool inNumber = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // The check comes before the multiply, so current * 10 + 9 stays far below the unsigned long
      // long limit.
      if (current > 1'000'000'000ULL) return std::nullopt;  // no version number is this long
      current = current * 10 + static_cast<unsigned long long>(c - '0');
      inNumber = true;
    } else if (c == '.' && inNumber) {
      numbers.push_back(current);
      current = 0;
      inNumber = false;
    } else {
      return std::nullopt;
    }
  }
  // Empty text and a trailing dot, as in "1.", end outside a number and are refused.
  if (!inNumber) return std::nullopt;
  numbers.push_back(current);
  return numbers;
}

}  // namespace

bool storeVersionIsUpgrade(std::string_view storeVersion, std::string_view appVersion) {
  const auto store = dottedNumbers(storeVersion);
  const auto app = dottedNumbers(appVersion);
  if (!store || !app) return storeVersion != appVersion;
  const std::size_t length = std::max(store->size(), app->size());
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned long long s = i < store->size() ? (*store)[i] : 0;
    const unsigned long long a = i < app->size() ? (*app)[i] : 0;
    // The first differing position decides: "1.2" against "1.10" compares 2 with 10 at index 1, so
    // the store version is not an upgrade.
    if (s != a) return s > a;
  }
  return false;
}

}  // namespace talvenor
