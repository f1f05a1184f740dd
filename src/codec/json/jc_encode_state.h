// The state of one JCSerializer call: the output text, the options, the
// pretty-print depth, the formatters and the first error. Private to the
// encoder.
//
// Thread safety: none; lives inside one call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/jc_serializer.h"

namespace talvenor {

class JCEncodeState final {
 public:
  JCEncodeState(const JCInstance& instance, unsigned options, unsigned encodeOption,
                const JCUnsupportedClassFormatter& block, const JCUnsupportedClassDelegate& delegate)
      : instance_(instance), options_(options), encodeOption_(encodeOption), block_(block), delegate_(delegate) {}

  // Writes the object (recursively); false once an error was recorded.
  bool addAtom(const platform::Value& object, bool isReplacement = false, const platform::Value* original = nullptr);
  void recordError(const std::string& message);

  std::string& output() { return output_; }
  const platform::ErrorRef& error() const { return error_; }

 private:
  bool option(unsigned flag) const { return (options_ & flag) != 0; }
  bool pretty() const { return option(IZJCSerializeOptionPretty); }
  void writeStructural(char c, int depthChange);
  void writeLineBreak();
  bool writeString(std::string_view text);
  bool writeNumber(const platform::Number& number);
  bool writeArray(const platform::Array& array);
  bool writeDictionary(const platform::Dictionary& dictionary);
  // Enters a collection: false with the error recorded when it is already
  // being written (it contains itself) or lies deeper than the decoder
  // would read back. Every successful enter is paired with leave().
  bool enter(const void* collection);
  void leave() { open_.pop_back(); }
  void appendHexEscape(unsigned unit);
  template <typename Integer>
  void appendChars(Integer n);

  const JCInstance& instance_;
  const unsigned options_;
  const unsigned encodeOption_;
  const JCUnsupportedClassFormatter& block_;
  const JCUnsupportedClassDelegate& delegate_;
  std::string output_;
  std::size_t depth_ = 0;  // pretty-print nesting
  // The collections being written, outermost first.
  std::vector<const void*> open_;
  platform::ErrorRef error_;
};

}  // namespace talvenor
