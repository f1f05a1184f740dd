// A text written the given number of times in a row, for the tests that
// build long or deeply nested input (markup, entity references) from a
// short piece.
//
// Thread safety: pure function.
#pragma once

#include <cstddef>
#include <string>

namespace talvenor::testing {

inline std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace talvenor::testing
