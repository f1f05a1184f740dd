// Text with attributes over ranges (font, foreground colour, underline,
// paragraph style, superscript), the form labels, measuring and line layout read.
// Ranges count UTF-16 code units, as the platform does.
//
// Thread safety: a plain value; external synchronization to mutate one
// shared between threads.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/text.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace talvenor::platform {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncatingHead, TruncatingTail, TruncatingMiddle };
enum class TextAlignment { Left, Center, Right, Justified, Natural };

// The line layout applies every value (see text_layout.h).
struct ParagraphStyle {
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  TextAlignment alignment = TextAlignment::Natural;
  double lineSpacing = 0;  // points added between lines
  double lineHeightMultiple = 0;      // times the natural line height; 0 for 1
  double maximumLineHeight = 0;       // points; 0 for no maximum
  double minimumLineHeight = 0;       // points
  double paragraphSpacingBefore = 0;  // points
  double paragraphSpacing = 0;        // points after a paragraph
  double firstLineHeadIndent = 0;     // points
  double headIndent = 0;              // points
  double tailIndent = 0;              // points
  std::vector<double> tabStops{};     // left-aligned tab locations, points
  bool operator==(const ParagraphStyle&) const = default;
};

// The attributes of one run. An unset attribute takes the reader's default
// (the label's font and colour, for instance).
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  int underlineStyle = 0;  // 0 none, 1 single
  std::optional<ParagraphStyle> paragraphStyle;
  // Attributes of the text's owner, by name, that drawing does not read
  // (a markup's style name, for instance).
  std::map<std::string, std::string> named{};
  // 1 raised, -1 lowered, 0 on the baseline (drawing moves the run; the
  // layout measures it on the line like any other).
  int superscript = 0;

  // Sets every attribute that `other` sets.
  void merge(const TextAttributes& other);
  bool operator==(const TextAttributes&) const = default;
};

class AttributedString final {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  std::size_t length() const { return length_; }  // UTF-16 units

  // Merges (add) or replaces (set) the attributes over a range.
  // REQUIRES: the range lies within the text.
  void addAttributes(const TextAttributes& attributes, Range range);
  void setAttributes(const TextAttributes& attributes, Range range);
  void append(const AttributedString& other);
  // The text and attributes over a range (clamped to the text).
  AttributedString attributedSubstringFromRange(Range range) const;

  // The attributes at a UTF-16 index, and the run they cover.
  TextAttributes attributesAtIndex(std::size_t index, Range* effectiveRange = nullptr) const;

  struct Run {
    Range range;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };
  // Runs in order, covering the whole text; neighbours differ.
  const std::vector<Run>& runs() const { return runs_; }

  bool operator==(const AttributedString& other) const { return text_ == other.text_ && runs_ == other.runs_; }

 private:
  // Splits the run holding `index` so that a run starts there, and answers
  // that run's position (the number of runs at the end of the text).
  std::size_t splitAt(std::size_t index);
  // Merges equal neighbours among the runs [from, to).
  void coalesce(std::size_t from, std::size_t to);
  // Applies `change` to the attributes over a range; only the runs at and
  // next to the range are touched, so styling a long text piece by piece in
  // text order stays close to linear.
  void changeAttributes(Range range, const std::function<void(TextAttributes&)>& change);

  std::string text_;
  std::size_t length_ = 0;
  std::vector<Run> runs_;
};

}  // namespace talvenor::platform
