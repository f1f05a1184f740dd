// RunnerWords: a runner command's argument cut into words, at blanks.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace talvenor {

// The text without the blanks (spaces, tabs, line ends) around it.
std::string withoutBlanksAround(const std::string& text);
// The words of the text, in order; none for a blank text.
std::vector<std::string> words(const std::string& text);
// The first word and the text after it, without the blanks around either
// ("4001 some text" gives "4001" and "some text").
std::pair<std::string, std::string> firstWordAndRest(const std::string& text);

}  // namespace talvenor
