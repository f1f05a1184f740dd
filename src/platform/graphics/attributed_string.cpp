/*
 * Stores UTF-8 text with a vector of attribute runs whose UTF-16 ranges tile the text in order,
 * with neighbouring runs differing. Styling goes through changeAttributes: splitAt cuts runs at
 * both ends of the range, the runs between are edited, and coalesce merges equal neighbours.
 * append and the substring copy runs with shifted ranges, so attributesAtIndex can read the runs
 * directly.
 */
#include "platform/graphics/attributed_string.h"

#include <algorithm>

#include "platform/foundation/error.h"

namespace talvenor::platform {

// Copies only what other sets; underlineStyle and superscript count as set when non-zero, so a
// merge never resets them to 0.
void TextAttributes::merge(const TextAttributes& other) {
  if (other.font) font = other.font;
  if (other.foregroundColor) foregroundColor = other.foregroundColor;
  if (other.underlineStyle) underlineStyle = other.underlineStyle;
  if (other.paragraphStyle) paragraphStyle = other.paragraphStyle;
  if (other.superscript) superscript = other.superscript;
  for (const auto& [name, value] : other.named) named[name] = value;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
  if (length_ > 0) runs_.push_back({Range{0, length_}, std::move(attributes)});
}

namespace {
void checkRange(Range range, std::size_t length) {
  // The location is tested first and the length by subtraction, so neither location + length
  // overflows nor the subtraction wraps: with text length 10, {8, 3} throws and {10, 0} passes.
  if (range.location > length || range.length > length - range.location) {
    throw Exception("NSRangeException", "attribute range beyond the end of the text");
  }
}
}  // namespace

std::size_t AttributedString::splitAt(std::size_t index) {
  // Runs are in order and cover the text: the run holding `index` is the
  // first that ends after it.
  const auto holding = std::partition_point(runs_.begin(), runs_.end(), [index](const Run& run) {
    return run.range.location + run.range.length <= index;
  });
  const auto at = static_cast<std::size_t>(holding - runs_.begin());
  if (at == runs_.size() || index <= holding->range.location) return at;
  // Splitting run {2, 6} at 5 leaves it as {2, 3} with tail {5, 3}, which is placed after it and
  // whose position is answered.
  Run tail{Range{index, holding->range.location + holding->range.length - index}, holding->attributes};
  holding->range.length = index - holding->range.location;
  // holding is not read past this point, since reserve may move the runs and leave it dangling.
  if (runs_.size() == runs_.capacity()) {
    // Grown by half rather than doubled: a run is about 300 bytes, and a
    // short text styled in three pieces (a decorated title) then keeps its
    // runs in a block small enough for the allocator's quick per-thread
    // lists; doubling to four runs asked for a large block, whose
    // allocation also merged every freed small block first.
    runs_.reserve(runs_.size() + std::max<std::size_t>(1, runs_.size() / 2));
  }
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(tail));
  return at + 1;
}

void AttributedString::coalesce(std::size_t from, std::size_t to) {
  to = std::min(to, runs_.size());
  if (from + 1 >= to) return;
  // Compacts in place: kept is the last survivor and absorbs equal followers, while unequal ones
  // move down beside it. Runs A, A, B, B end as A, B with their lengths summed, and the freed
  // slots are erased below.
  std::size_t kept = from;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (runs_[kept].attributes == runs_[i].attributes) {
      runs_[kept].range.length += runs_[i].range.length;
    } else if (++kept != i) {
      runs_[kept] = std::move(runs_[i]);
    }
  }
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(kept) + 1, runs_.begin() + static_cast<std::ptrdiff_t>(to));
}

void AttributedString::changeAttributes(Range range, const std::function<void(TextAttributes&)>& change) {
  checkRange(range, length_);
  if (range.length == 0) return;
  // The start is split first because the end's split then inserts after first and leaves it valid,
  // while the reverse order would shift last. A zero length returned above, so no empty run is
  // made.
  const std::size_t first = splitAt(range.location);
  const std::size_t last = splitAt(range.location + range.length);
  for (std::size_t i = first; i < last; ++i) change(runs_[i].attributes);
  // Neighbours differed before, so only pairs at and inside the range can
  // have become equal.
  coalesce(first == 0 ? 0 : first - 1, last + 1);
}

void AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
  changeAttributes(range, [&attributes](TextAttributes& run) { run.merge(attributes); });
}

void AttributedString::setAttributes(const TextAttributes& attributes, Range range) {
  changeAttributes(range, [&attributes](TextAttributes& run) { run = attributes; });
}

void AttributedString::append(const AttributedString& other) {
  for (const Run& run : other.runs_) {
    runs_.push_back({Range{run.range.location + length_, run.range.length}, run.attributes});
  }
  const std::size_t junction = runs_.size() - other.runs_.size();
  text_ += other.text_;
  length_ += other.length_;
  // Only the last old run and the first new one can match; with either string empty the window has
  // fewer than two runs.
  coalesce(junction == 0 ? 0 : junction - 1, junction + 1);
}

AttributedString AttributedString::attributedSubstringFromRange(Range range) const {
  AttributedString out;
  if (range.location >= length_) return out;
  const std::size_t end = range.location + std::min(range.length, length_ - range.location);
  const std::u16string units = toUtf16(text_);
  out.text_ = fromUtf16(std::u16string_view(units).substr(range.location, end - range.location));
  out.length_ = end - range.location;
  for (const Run& run : runs_) {
    const std::size_t from = std::max(run.range.location, range.location);
    const std::size_t to = std::min(run.range.location + run.range.length, end);
    // Each run is clipped to [location, end) and rebased to 0: runs [0, 4) and [4, 10) under range
    // {2, 5} give {0, 2} and {2, 3}.
    if (from < to) out.runs_.push_back({Range{from - range.location, to - from}, run.attributes});
  }
  return out;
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
