// The presence helpers of PimOpenApiUtility.
#include <cstddef>
#include <vector>

#include "platform/foundation/format.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/PimOpenApiUtility.h"

namespace talvenor {

namespace {

constexpr std::size_t kStatusOffset = 10;  // the status follows ten characters of each entry

// A number's text as the presence service knows it; none for values that
// are neither text nor a number.
std::optional<std::string> numberText(const platform::Value& number) {
  if (const std::string* text = number.asString()) return *text;
  // Numbers are rendered with "%@", the same format urlStringWithPimUinsArray uses to write them
  // into the query.
  if (number.isNumber()) return platform::format("%@", number);
  return std::nullopt;
}

}  // namespace

std::string PimOpenApiUtility::urlStringWithPimUinsArray(const platform::ArrayRef& pimUins) {
  std::string text = PeerHosts::current().pimPresenceHost() + "/getonline?Type=1&";
  // A missing array still gives the base URL with its query prefix, just without any numbers.
  if (!pimUins) return text;
  for (const platform::Value& number : *pimUins) text += platform::format("%@:", number);
  return text;
}

platform::DictionaryRef PimOpenApiUtility::dictionaryWithReturnString(std::string_view reply,
                                                                      const platform::ArrayRef& pimUins) {
  auto answer = platform::Dictionary::make();
  std::vector<std::string_view> entries;
  for (std::size_t start = 0;;) {
    const std::size_t end = reply.find(';', start);
    // Splits at every ';' and keeps empty entries; the final entry is whatever follows the last
    // ';', which is "" when the reply ends in ';'.
    entries.push_back(reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A single entry means the reply contained no ';'.
  if (entries.size() == 1) return answer;
  // Entries pair with numbers by position, and the last entry is skipped:
  // "xxxxxxxxxx1;yyyyyyyyyy0;" gives three entries, so number 0 maps to "YES" and number 1 maps to
  // "NO".
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    // Entries shorter than ten characters are skipped, so substr cannot throw.
    if (!pimUins || i >= pimUins->count() || entries[i].size() < kStatusOffset) continue;
    const auto number = numberText(pimUins->objectAtIndex(i));
    if (!number) continue;
    const std::string_view status = entries[i].substr(kStatusOffset);
    if (status == "0") answer->setObject(platform::Value("NO"), *number);
    if (status == "1") answer->setObject(platform::Value("YES"), *number);
  }
  return answer;
}

}  // namespace talvenor
