#include "platform/graphics/attributed_string.h"

#include "platform/foundation/error.h"

namespace talvenor::platform {

void TextAttributes::merge(const TextAttributes& other) {
  if (other.font) font = other.font;
  if (other.foregroundColor) foregroundColor = other.foregroundColor;
  if (other.underlineStyle) underlineStyle = other.underlineStyle;
  if (other.paragraphStyle) paragraphStyle = other.paragraphStyle;
  for (const auto& [name, value] : other.named) named[name] = value;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
  if (length_ > 0) runs_.push_back({Range{0, length_}, std::move(attributes)});
}

namespace {
void checkRange(Range range, std::size_t length) {
  if (range.location > length || range.length > length - range.location) {
    throw Exception("NSRangeException", "attribute range beyond the end of the text");
  }
}
}  // namespace

void AttributedString::splitAt(std::size_t index) {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (index > run.range.location && index < run.range.location + run.range.length) {
      Run tail{Range{index, run.range.location + run.range.length - index}, run.attributes};
      run.range.length = index - run.range.location;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return;
    }
  }
}

void AttributedString::coalesce() {
  std::vector<Run> merged;
  for (Run& run : runs_) {
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().range.length += run.range.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

void AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
  checkRange(range, length_);
  splitAt(range.location);
  splitAt(range.location + range.length);
  for (Run& run : runs_) {
    if (run.range.location >= range.location && run.range.location < range.location + range.length) {
      run.attributes.merge(attributes);
    }
  }
  coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, Range range) {
  checkRange(range, length_);
  splitAt(range.location);
  splitAt(range.location + range.length);
  for (Run& run : runs_) {
    if (run.range.location >= range.location && run.range.location < range.location + range.length) {
      run.attributes = attributes;
    }
  }
  coalesce();
}

void AttributedString::append(const AttributedString& other) {
  for (const Run& run : other.runs_) {
    runs_.push_back({Range{run.range.location + length_, run.range.length}, run.attributes});
  }
  text_ += other.text_;
  length_ += other.length_;
  coalesce();
}

TextAttributes AttributedString::attributesAtIndex(std::size_t index, Range* effectiveRange) const {
  for (const Run& run : runs_) {
    if (index >= run.range.location && index < run.range.location + run.range.length) {
      if (effectiveRange) *effectiveRange = run.range;
      return run.attributes;
    }
  }
  if (index >= length_) throw Exception("NSRangeException", "index beyond the end of the text");
  if (effectiveRange) *effectiveRange = Range{0, length_};
  return {};
}

}  // namespace talvenor::platform
