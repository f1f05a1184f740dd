// A label that draws attributed text itself: it finds links in its text
// (web addresses, postal addresses, phone numbers, dates) by its detector
// types or takes links the caller adds, shows them with link attributes,
// and reports a tap on a link to its delegate. It also aligns its text
// vertically (0 centre, 1 top, 2 bottom), truncates the last visible line
// with "…", shrinks fonts to fit, draws a shadow, a highlighted colour and
// strike-out lines, and sizes itself to its text.
//
// The layout source ("framesetter") is the attributed text, rebuilt on
// first use after the text changed, under a lock on the label; the
// highlighted one is made from it on the first highlighted draw.
//
// Thread safety: main thread only, like every view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data_detector.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/text_frame.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"

namespace talvenor {

// The attribute that asks for a strike-out line over a run ("1").
inline constexpr const char* kRichStrikeOutAttribute = "RichStrikeOutAttribute";

// Detector kinds of `dataDetectorTypes`.
enum RichLabelDataDetectorType : std::uint32_t {
  kRichLabelDetectPhoneNumbers = 1,
  kRichLabelDetectLinks = 2,
  kRichLabelDetectAddresses = 4,
  kRichLabelDetectDates = 8,
};

enum RichLabelVerticalAlignment : std::int32_t {
  kRichLabelVerticalAlignmentCenter = 0,
  kRichLabelVerticalAlignmentTop = 1,
  kRichLabelVerticalAlignmentBottom = 2,
};

class RichLabel;

// Every method is optional: the label asks answers(method) before calling.
class RichLabelDelegate {
 public:
  enum class Method { SelectURL, SelectAddress, SelectPhoneNumber, SelectDate, SelectDateWithTimeZone };
  virtual ~RichLabelDelegate() = default;
  virtual bool answers(Method method) const {
    (void)method;
    return false;
  }
  virtual void attributedLabelDidSelectLinkWithURL(RichLabel&, const platform::URL&) {}
  virtual void attributedLabelDidSelectLinkWithAddress(RichLabel&, const std::map<std::string, std::string>&) {}
  virtual void attributedLabelDidSelectLinkWithPhoneNumber(RichLabel&, const std::string&) {}
  virtual void attributedLabelDidSelectLinkWithDate(RichLabel&, const platform::Date&) {}
  virtual void attributedLabelDidSelectLinkWithDateTimeZoneDuration(RichLabel&, const platform::Date&,
                                                                     const platform::TimeZone&, double) {}
};

class RichLabel final : public platform::Label, public platform::GestureRecognizerDelegate {
  struct Made {
    explicit Made() = default;
  };

 public:
  using Configure = std::function<platform::AttributedString(platform::AttributedString&)>;

  // Labels are made by create(): the set-up installs the tap recognizer,
  // which needs the label's shared owner.
  RichLabel(Made, platform::Rect frame) : Label(frame) {}
  static std::shared_ptr<RichLabel> create(platform::Rect frame = {});

  // ---- Text ----
  const std::optional<platform::AttributedString>& attributedText() const { return attributedText_; }
  // Equal text changes nothing; other text marks the layout source stale.
  void setAttributedText(const platform::AttributedString& text);
  // Plain text takes the label's attributes; both find their links again
  // and set the label's plain text to the characters.
  void setText(const std::string& text);
  void setText(const platform::AttributedString& text);
  // The text with the label's attributes over all of it (replacing the
  // same kinds on attributed input), given to `configure` when there is one.
  void setTextAfterInheritingLabelAttributes(const std::string& text, const Configure& configure);
  void setTextAfterInheritingLabelAttributes(const platform::AttributedString& text, const Configure& configure);
  // Font, colour and the paragraph style of the label's settings.
  platform::TextAttributes labelAttributes() const;

  // ---- Layout sources ----
  std::shared_ptr<const platform::AttributedString> framesetter();
  void setFramesetter(std::shared_ptr<const platform::AttributedString> framesetter) { framesetter_ = framesetter; }
  std::shared_ptr<const platform::AttributedString> highlightFramesetter() const { return highlightFramesetter_; }
  void setHighlightFramesetter(std::shared_ptr<const platform::AttributedString> framesetter) {
    highlightFramesetter_ = framesetter;
  }
  void setNeedsFramesetter() { needsFramesetter_ = true; }

  // ---- Links ----
  std::uint32_t dataDetectorTypes() const { return dataDetectorTypes_; }
  // 0 keeps the previous detector.
  void setDataDetectorTypes(std::uint32_t types);
  const std::optional<platform::DataDetector>& dataDetector() const { return dataDetector_; }
  std::vector<platform::TextCheckingResult> detectedLinksInString(const std::string& text, platform::Range range) const;
  const std::vector<platform::TextCheckingResult>& links() const { return links_; }
  const platform::TextAttributes& linkAttributes() const { return linkAttributes_; }
  void setLinkAttributes(platform::TextAttributes attributes) { linkAttributes_ = std::move(attributes); }
  // Adds the link; its attributes (linkAttributes without an argument) go
  // over the part of its range inside the text.
  void addLinkWithTextCheckingResult(const platform::TextCheckingResult& result);
  void addLinkWithTextCheckingResult(const platform::TextCheckingResult& result,
                                     const std::optional<platform::TextAttributes>& attributes);
  void addLinkToURL(const platform::URL& url, platform::Range range);
  void addLinkToAddress(const std::map<std::string, std::string>& components, platform::Range range);
  void addLinkToPhoneNumber(const std::string& number, platform::Range range);
  void addLinkToDate(const platform::Date& date, platform::Range range);
  void addLinkToDate(const platform::Date& date, const platform::TimeZone& zone, double duration,
                     platform::Range range);
  std::optional<platform::TextCheckingResult> linkAtCharacterIndex(std::size_t index) const;
  std::optional<platform::TextCheckingResult> linkAtPoint(platform::Point point);
  // The index of the character under the point; Range::kNotFound outside
  // the text or right of a line's end.
  std::size_t characterIndexAtPoint(platform::Point point);

  // ---- Appearance ----
  float shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(float radius) { shadowRadius_ = radius; }
  float leading() const { return leading_; }
  void setLeading(float leading) { leading_ = leading; }
  float lineHeightMultiple() const { return lineHeightMultiple_; }
  void setLineHeightMultiple(float multiple) { lineHeightMultiple_ = multiple; }
  float firstLineIndent() const { return firstLineIndent_; }
  void setFirstLineIndent(float indent) { firstLineIndent_ = indent; }
  const platform::EdgeInsets& textInsets() const { return textInsets_; }
  void setTextInsets(const platform::EdgeInsets& insets) { textInsets_ = insets; }
  std::int32_t verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(std::int32_t alignment) { verticalAlignment_ = alignment; }
  void setHighlighted(bool on);

  std::shared_ptr<RichLabelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<RichLabelDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<platform::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

  // ---- Drawing and sizing ----
  platform::Size sizeThatFits(platform::Size size) const override;
  void drawTextInRect(const platform::Rect& rect) override;
  // Draws the text's lines in `rect` (numberOfLines of them, the last cut
  // with "…" in the truncating modes when the text goes on), then the
  // strike-out lines.
  void drawFramesetter(const platform::AttributedString& framesetter, platform::Range textRange,
                       const platform::Rect& rect, platform::DrawingContext& context);
  void drawStrike(const platform::TextFrame& frame, const platform::Rect& rect, platform::DrawingContext& context);
  // The rectangle the text is laid out in within `rect` for a text of
  // `textSize`, by the vertical alignment.
  platform::Rect verticallyAlignedRect(platform::Rect rect, platform::Size textSize) const;

  // ---- Taps ----
  void handleTap(platform::GestureRecognizer& recognizer);
  bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer& recognizer,
                                           const platform::Touch& touch) override;

 private:
  void commonInit();
  // A copy of the text with every font scaled, floored at minimumFontSize.
  platform::AttributedString scaledText(double scale) const;
  // The layout source drawn: the highlighted one when highlighted with a
  // highlighted colour.
  std::shared_ptr<const platform::AttributedString> drawnFramesetter();

  std::optional<platform::AttributedString> attributedText_;
  std::shared_ptr<const platform::AttributedString> framesetter_;
  bool needsFramesetter_ = false;
  std::mutex framesetterLock_;
  std::weak_ptr<RichLabelDelegate> delegate_;
  std::uint32_t dataDetectorTypes_ = 0;
  std::optional<platform::DataDetector> dataDetector_;
  std::vector<platform::TextCheckingResult> links_;
  platform::TextAttributes linkAttributes_;
  float shadowRadius_ = 0;
  float leading_ = 0;
  float lineHeightMultiple_ = 0;
  float firstLineIndent_ = 0;
  platform::EdgeInsets textInsets_;
  std::int32_t verticalAlignment_ = kRichLabelVerticalAlignmentCenter;
  std::shared_ptr<platform::TapGestureRecognizer> tapGestureRecognizer_;
  std::shared_ptr<const platform::AttributedString> highlightFramesetter_;
};

}  // namespace talvenor
