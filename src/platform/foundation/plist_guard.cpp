#include "platform/foundation/plist_guard.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace talvenor::platform::plist_guard {
namespace {

constexpr std::size_t kHeaderLength = 8;    // "bplist00"
constexpr std::size_t kTrailerLength = 32;  // sizes, counts and offsets at the end

std::uint64_t readBigEndian(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The binary format's object table: where each object starts and which
// objects a container refers to.
class BinaryLayout {
 public:
  BinaryLayout(const std::uint8_t* bytes, std::size_t length) : bytes_(bytes), length_(length) {}

  bool readTrailer() {
    if (length_ < kHeaderLength + kTrailerLength) return false;
    const std::uint8_t* trailer = bytes_ + length_ - kTrailerLength;
    offsetWidth_ = trailer[6];
    refWidth_ = trailer[7];
    count_ = readBigEndian(trailer + 8, 8);
    top_ = readBigEndian(trailer + 16, 8);
    tableOffset_ = readBigEndian(trailer + 24, 8);
    if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) return false;
    std::uint64_t end = length_ - kTrailerLength;
    if (count_ == 0 || top_ >= count_ || tableOffset_ < kHeaderLength || tableOffset_ > end) return false;
    return count_ <= (end - tableOffset_) / offsetWidth_;
  }

  std::uint64_t count() const { return count_; }
  std::uint64_t top() const { return top_; }

  // The objects that object `index` refers to; false when it lies outside
  // the bytes or is a string holding a NUL character (libplist's string
  // accessors assume C strings and abort on one).
  bool references(std::uint64_t index, std::vector<std::uint64_t>* out) const {
    out->clear();
    std::uint64_t offset = readBigEndian(bytes_ + tableOffset_ + index * offsetWidth_, offsetWidth_);
    std::uint64_t end = tableOffset_;
    if (offset < kHeaderLength || offset >= end) return false;
    std::uint8_t marker = bytes_[offset];
    std::uint8_t kind = marker >> 4;
    const bool container = kind == 0xA || kind == 0xC || kind == 0xD;
    const bool string = kind == 0x5 || kind == 0x6;
    if (!container && !string) return true;
    std::uint64_t position = offset + 1;
    std::uint64_t entries = marker & 0x0F;
    if (entries == 0x0F) {
      // The count follows as an integer object: 0x1n and 2^n bytes.
      if (position >= end || (bytes_[position] >> 4) != 0x1) return false;
      std::size_t width = std::size_t{1} << (bytes_[position] & 0x0F);
      if (width > 8 || position + 1 + width > end) return false;
      entries = readBigEndian(bytes_ + position + 1, width);
      position += 1 + width;
    }
    if (string) return stringHasNoNul(kind == 0x6 ? 2 : 1, position, entries, end);
    std::uint64_t refs = kind == 0xD ? entries * 2 : entries;
    if (entries > end || refs > (end - position) / refWidth_) return false;
    out->reserve(static_cast<std::size_t>(refs));
    for (std::uint64_t i = 0; i < refs; ++i) {
      std::uint64_t ref = readBigEndian(bytes_ + position + i * refWidth_, refWidth_);
      if (ref >= count_) return false;
      out->push_back(ref);
    }
    return true;
  }

 private:
  // An ASCII (unit 1) or UTF-16 (unit 2) string of `units` units at
  // `position`; a string running past the end is left for libplist to
  // refuse.
  bool stringHasNoNul(std::size_t unit, std::uint64_t position, std::uint64_t units, std::uint64_t end) const {
    if (units > (end - position) / unit) return true;
    for (std::uint64_t i = 0; i < units; ++i) {
      const std::uint8_t* at = bytes_ + position + i * unit;
      if (at[0] == 0 && (unit == 1 || at[1] == 0)) return false;
    }
    return true;
  }

  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t offsetWidth_ = 0;
  std::size_t refWidth_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t top_ = 0;
  std::uint64_t tableOffset_ = 0;
};

bool startsWith(const std::uint8_t* bytes, std::size_t length, std::size_t at, std::string_view text) {
  return at + text.size() <= length && std::memcmp(bytes + at, text.data(), text.size()) == 0;
}

bool endsName(const std::uint8_t* bytes, std::size_t length, std::size_t at) {
  if (at >= length) return true;
  std::uint8_t c = bytes[at];
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the text at `at` is "&#" digits ";" or "&#x" hex digits ";"
// naming the character 0.
bool isNulReference(const std::uint8_t* bytes, std::size_t length, std::size_t at) {
  std::size_t i = at + 1;
  if (i >= length || bytes[i] != '#') return false;
  ++i;
  const bool hex = i < length && (bytes[i] == 'x' || bytes[i] == 'X');
  if (hex) ++i;
  std::size_t digits = 0;
  for (; i < length && bytes[i] != ';'; ++i, ++digits) {
    const std::uint8_t c = bytes[i];
    const bool isDigit = c >= '0' && c <= '9';
    const bool isHexLetter = hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!isDigit && !isHexLetter) return false;
    if (c != '0') return false;  // names a character other than NUL
  }
  return digits > 0 && i < length;
}

}  // namespace

bool binaryIsSafe(const std::uint8_t* bytes, std::size_t length) {
  BinaryLayout layout(bytes, length);
  if (!layout.readTrailer()) return false;

  // Depth-first from the top object without recursion; each object is
  // expanded once and its depth and expanded size remembered.
  enum class State : std::uint8_t { New, Open, Done };
  const auto count = static_cast<std::size_t>(layout.count());
  std::vector<State> state(count, State::New);
  std::vector<std::uint32_t> depth(count, 0);
  std::vector<std::uint64_t> expanded(count, 0);
  struct Frame {
    std::uint64_t index;
    std::vector<std::uint64_t> refs;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](std::uint64_t index) {
    Frame frame{index, {}, 0};
    if (!layout.references(index, &frame.refs)) return false;
    state[index] = State::Open;
    stack.push_back(std::move(frame));
    return stack.size() <= kMaxDepth;
  };
  if (!enter(layout.top())) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.refs.size()) {
      std::uint64_t child = frame.refs[frame.next++];
      if (state[child] == State::Open) return false;  // a cycle
      if (state[child] == State::New && !enter(child)) return false;
      continue;
    }
    std::uint32_t deepest = 0;
    std::uint64_t total = 1;
    for (std::uint64_t child : frame.refs) {
      deepest = std::max(deepest, depth[child]);
      total += expanded[child];
      if (total > kMaxExpandedObjects) return false;
    }
    depth[frame.index] = deepest + 1;
    expanded[frame.index] = total;
    state[frame.index] = State::Done;
    stack.pop_back();
  }
  return true;
}

bool xmlIsSafe(const std::uint8_t* bytes, std::size_t length) {
  // Counts the nesting of array and dict elements. Tags inside comments are
  // counted too, which can only make the estimate deeper, never shallower.
  // A NUL byte or a character reference to NUL ("&#0;", "&#x00;") is
  // refused, as a NUL inside a string would abort libplist.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] == 0) return false;  // never valid in XML
    if (bytes[i] == '&' && isNulReference(bytes, length, i)) return false;
    if (bytes[i] != '<') continue;
    bool closing = i + 1 < length && bytes[i + 1] == '/';
    std::size_t name = i + (closing ? 2 : 1);
    std::size_t nameLength = 0;
    if (startsWith(bytes, length, name, "array")) nameLength = 5;
    else if (startsWith(bytes, length, name, "dict")) nameLength = 4;
    if (nameLength == 0 || !endsName(bytes, length, name + nameLength)) continue;
    if (closing) {
      if (depth > 0) --depth;
      continue;
    }
    // An element closed in its own tag ("<array/>") does not nest.
    const void* end = std::memchr(bytes + name, '>', length - name);
    if (end && static_cast<const std::uint8_t*>(end)[-1] == '/') continue;
    if (++depth > kMaxDepth) return false;
  }
  return true;
}

}  // namespace talvenor::platform::plist_guard
