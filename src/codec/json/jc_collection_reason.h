// The "*** -[Class selector]: text" reasons of the parsed collections'
// exceptions.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace talvenor::jc_detail {

inline std::string collectionReason(std::string_view className, std::string_view selector, std::string_view text) {
  std::string out = "*** -[";
  out += className;
  out += ' ';
  out += selector;
  out += "]: ";
  out += text;
  return out;
}

inline std::string beyondBounds(std::size_t index, std::size_t bound) {
  return "index (" + std::to_string(index) + ") beyond bounds (" + std::to_string(bound) + ")";
}

// "*** - [%@ %@]: The %@ class is private to JSONCodec and should not be used
// in this fashion."
inline std::string privateClassReason(std::string_view className) {
  std::string out = "*** - [";
  out += className;
  out += " allocWithZone:]: The ";
  out += className;
  out += " class is private to JSONCodec and should not be used in this fashion.";
  return out;
}

}  // namespace talvenor::jc_detail
