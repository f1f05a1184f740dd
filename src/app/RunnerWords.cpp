#include "app/RunnerWords.h"

#include <sstream>

namespace talvenor {

namespace {

constexpr const char* kBlanks = " \t\r\n";

}  // namespace

std::string withoutBlanksAround(const std::string& text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::pair<std::string, std::string> firstWordAndRest(const std::string& text) {
  const std::string whole = withoutBlanksAround(text);
  const auto end = whole.find_first_of(kBlanks);
  if (end == std::string::npos) return {whole, ""};
  return {whole.substr(0, end), withoutBlanksAround(whole.substr(end))};
}

}  // namespace talvenor
