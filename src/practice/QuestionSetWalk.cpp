/*
 * Flattens question sections into id lists in one fixed order and reads card-title positions;
 * sectionQuestionIds is the shared walk, and firstQuestionId applies it to the section named by
 * the first key.
 */
#include "practice/QuestionSetWalk.h"

#include <charconv>

namespace talvenor {

std::vector<std::string> sectionQuestionIds(const platform::Value& section) {
  std::vector<std::string> ids;
  auto addArray = [&ids](const platform::Array& array) {
    for (std::size_t i = 0; i < array.count(); ++i) ids.push_back(array.objectAtIndex(i).stringValue());
  };
  if (auto array = section.asArray()) {
    addArray(*array);
  } else if (auto subSections = section.asDictionary()) {
    subSections->forEach([&](const std::string&, const platform::Value& value) {
      if (auto inner = value.asArray()) {
        addArray(*inner);
      } else if (!value.isNilOrNull()) {
        ids.push_back(value.stringValue());
      }
    });
  }
  return ids;
}

std::optional<std::string> firstQuestionId(const platform::ArrayRef& keys, const platform::DictionaryRef& sections) {
  if (!keys || !sections || keys->count() == 0) return std::nullopt;
  const auto ids = sectionQuestionIds(sections->objectForKey(keys->objectAtIndex(0).stringValue()));
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

std::optional<long> cardTitlePosition(std::string_view cardTitle) {
  const auto dot = cardTitle.find('.');
  // No dot, or a dot at the start, gives none; for example, "12.Name" yields 12, while "x2.Name"
  // and "0.Name" yield none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  long position = 0;
  const auto* end = cardTitle.data() + dot;
  // stop must land exactly on the dot, so trailing text such as "3a.Name" gives none.
  const auto [stop, error] = std::from_chars(cardTitle.data(), end, position);
  if (error != std::errc() || stop != end || position < 1) return std::nullopt;
  return position;
}

}  // namespace talvenor
