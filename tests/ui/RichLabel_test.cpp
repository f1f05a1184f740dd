// The attributed label: links found and added, taps routed to the
// delegate, character look-ups, sizing and drawing. Numbers come from the
// metrics model: 10-point system text advances 5.5 points a character in
// 12-point lines with ascent 9.6 and descent 2.4.
#include "ui/RichLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/ui/application.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Color;
using platform::DrawOperation;
using platform::Point;
using platform::Range;
using platform::Rect;
using platform::Size;

const platform::Font kTen = platform::Font::systemFontOfSize(10);

// Font and line count are set before the text; a count of 0 lets the text wrap onto as many lines
// as it needs, as the character look-up case shows.
std::shared_ptr<RichLabel> makeLabel(Rect frame, const std::string& text, int lines = 1) {
  auto label = RichLabel::create(frame);
  label->setFont(kTen);
  label->setNumberOfLines(lines);
  label->setText(text);
  return label;
}

std::vector<DrawOperation> ofKind(const std::vector<DrawOperation>& operations, DrawOperation::Kind kind) {
  std::vector<DrawOperation> out;
  for (const DrawOperation& op : operations) {
    if (op.kind == kind) out.push_back(op);
  }
  return out;
}

// Each text run is followed by "|", so "aaaa bbbb |cccc|" means two runs were drawn; the
// truncation token is always a separate run.
std::string drawnText(const std::vector<DrawOperation>& operations) {
  std::string out;
  for (const DrawOperation& op : ofKind(operations, DrawOperation::Kind::Text)) out += op.text + "|";
  return out;
}

// Records which method was called with what.
class RecordingDelegate final : public RichLabelDelegate {
 public:
  explicit RecordingDelegate(std::vector<Method> answered) : answered_(std::move(answered)) {}
  // The label is expected to check this before calling, so a method left out of the list is never
  // called.
  bool answers(Method method) const override {
    return std::find(answered_.begin(), answered_.end(), method) != answered_.end();
  }
  void attributedLabelDidSelectLinkWithURL(RichLabel&, const platform::URL& url) override {
    calls.push_back("url " + url.absoluteString());
  }
  void attributedLabelDidSelectLinkWithAddress(RichLabel&, const std::map<std::string, std::string>& c) override {
    // at throws if the components have no "Street" key; every address in these tests has one.
    calls.push_back("address " + c.at("Street"));
  }
  void attributedLabelDidSelectLinkWithPhoneNumber(RichLabel&, const std::string& number) override {
    calls.push_back("phone " + number);
  }
  void attributedLabelDidSelectLinkWithDate(RichLabel&, const platform::Date&) override { calls.push_back("date"); }
  void attributedLabelDidSelectLinkWithDateTimeZoneDuration(RichLabel&, const platform::Date&,
                                                             const platform::TimeZone& zone,
                                                             double duration) override {
    calls.push_back("date " + zone.name() + " " + std::to_string(static_cast<int>(duration)));
  }
  std::vector<std::string> calls;

 private:
  std::vector<Method> answered_;
};

using Method = RichLabelDelegate::Method;
// Answers every method, so each link kind reaches its own method.
const std::vector<Method> kEveryMethod = {Method::SelectURL, Method::SelectAddress, Method::SelectPhoneNumber,
                                          Method::SelectDate, Method::SelectDateWithTimeZone};

class RichLabelTapTest : public ::testing::Test {
 protected:
  // A key window of 320 by 480 receives the gestures that tapAt delivers, and the application is
  // reset again on teardown, so the next test starts from a reset application.
  RichLabelTapTest() {
    platform::Application::reset();
    window_ = platform::Window::create(Rect(0, 0, 320, 480));
    window_->makeKeyAndVisible();
  }
  ~RichLabelTapTest() override { platform::Application::reset(); }

  std::shared_ptr<RichLabel> show(const std::string& text) {
    // Every shown label is 200 by 40, has one line and sits at the window's origin.
    auto label = makeLabel(Rect(0, 0, 200, 40), text);
    window_->addSubview(label);
    return label;
  }
  // A tap starts and ends at the same point.
  void tapAt(Point p) { window_->deliverGesture({platform::GestureInput::Kind::Tap, p, p}); }

  testing::VirtualClock clock_;
  std::shared_ptr<platform::Window> window_;
};

TEST_F(RichLabelTapTest, ADetectedWebAddressIsAStyledLinkThatTapsReach) {
  auto label = RichLabel::create(Rect(0, 0, 200, 40));
  label->setFont(kTen);
  label->setDataDetectorTypes(kRichLabelDetectLinks);
  label->setText(std::string("Go to http://a.cn now"));
  window_->addSubview(label);
  auto delegate = std::make_shared<RecordingDelegate>(kEveryMethod);
  label->setDelegate(delegate);

  ASSERT_EQ(label->links().size(), 1u);
  EXPECT_EQ(label->links()[0].range, (Range{6, 11}));
  EXPECT_EQ(label->text(), "Go to http://a.cn now");
  // The link style adds blue and a single underline but keeps the label's font.
  platform::TextAttributes link = label->attributedText()->attributesAtIndex(6);
  EXPECT_EQ(link.foregroundColor, Color::blueColor());
  EXPECT_EQ(link.underlineStyle, 1);
  EXPECT_EQ(link.font, kTen);
  platform::TextAttributes plain = label->attributedText()->attributesAtIndex(0);
  EXPECT_EQ(plain.foregroundColor, Color::blackColor());
  EXPECT_EQ(plain.underlineStyle, 0);

  // x 43 falls at 43 / 5.5 ≈ 7.8, so on character 7, inside the link's 6 to 16.
  tapAt({43, 6});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"url http://a.cn"}));

  // Beside the link the recognizer is not given the touch.
  for (Point beside : {Point{10, 6}, Point{150, 6}, Point{43, 30}}) {
    // x 10 is on character 1; x 150 is past the 21 characters, which end at 115.5; y 30 is below
    // the only 12-point line. The recognizer refuses all three, and tapping there adds no call.
    platform::Touch touch(label, window_, beside, 1, 0);
    EXPECT_FALSE(label->gestureRecognizerShouldReceiveTouch(*label->tapGestureRecognizer(), touch));
    tapAt(beside);
  }
  platform::Touch onLink(label, window_, Point{43, 6}, 1, 0);
  EXPECT_TRUE(label->gestureRecognizerShouldReceiveTouch(*label->tapGestureRecognizer(), onLink));
  EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(RichLabelTapTest, EachLinkKindReachesItsDelegateMethod) {
  const platform::Date date = *platform::Calendar().dateFromComponents({1, 2024, 5, 6});
  const platform::TimeZone zone = *platform::TimeZone::timeZoneWithName("Asia/Shanghai");
  // Each case adds one link over characters 0 to 4 and lists the delegate calls a tap must
  // produce.
  struct Case {
    const char* name;
    std::function<void(RichLabel&)> add;
    std::vector<Method> answered;
    std::vector<std::string> calls;
  } cases[] = {
      {"web link", [](RichLabel& l) { l.addLinkToURL(*platform::URL::URLWithString("http://x.cn"), {0, 5}); },
       kEveryMethod, {"url http://x.cn"}},
      {"address", [](RichLabel& l) { l.addLinkToAddress({{"Street", "南京路12号"}}, {0, 5}); }, kEveryMethod,
       {"address 南京路12号"}},
      {"phone number", [](RichLabel& l) { l.addLinkToPhoneNumber("010-1234567", {0, 5}); }, kEveryMethod,
       {"phone 010-1234567"}},
      {"date", [&](RichLabel& l) { l.addLinkToDate(date, {0, 5}); }, kEveryMethod, {"date"}},
      {"date with a time zone, long form answered", [&](RichLabel& l) { l.addLinkToDate(date, zone, 3600, {0, 5}); },
       kEveryMethod, {"date Asia/Shanghai 3600"}},
      {"date with a time zone, only the short form answered",
       [&](RichLabel& l) { l.addLinkToDate(date, zone, 3600, {0, 5}); }, {Method::SelectDate}, {"date"}},
      {"a delegate answering nothing", [](RichLabel& l) { l.addLinkToPhoneNumber("1234567", {0, 5}); }, {}, {}},
      {"a delegate answering only others", [](RichLabel& l) { l.addLinkToPhoneNumber("1234567", {0, 5}); },
       {Method::SelectURL}, {}},
  };
  // Each case uses a fresh label and delegate; the tap at x 10 lands on character 1, inside the
  // link.
  for (const Case& c : cases) {
    auto label = show("abcdefghij");
    auto delegate = std::make_shared<RecordingDelegate>(c.answered);
    label->setDelegate(delegate);
    c.add(*label);
    tapAt({10, 6});
    // With a time zone the long method is preferred; if only SelectDate is answered, the short
    // form is called; if the needed method is not answered, nothing is called.
    EXPECT_EQ(delegate->calls, c.calls) << c.name;
    // Removed so the next case's tap cannot land on this label.
    label->removeFromSuperview();
  }
}

TEST(RichLabelTest, CharacterAtAPoint) {
  // At width 60, "aaaa bbbb " is 55 points, and adding "cccc" would make 77, so "cccc" wraps to a
  // second line starting at index 10.
  auto label = makeLabel(Rect(0, 0, 60, 40), "aaaa bbbb cccc", 0);  // lines "aaaa bbbb ", "cccc"
  struct {
    const char* name;
    Point point;
    std::size_t index;
  } cases[] = {
      {"inside the first line", {8, 6}, 1},
      {"inside the second line", {12, 18}, 12},
      {"right of the second line's end", {30, 18}, Range::kNotFound},
      {"below every baseline: the last line", {2, 23.5}, 10},
      {"outside the text rectangle", {55, 5}, Range::kNotFound},
      {"outside the bounds", {-1, 5}, Range::kNotFound},
      {"far outside", {1e9, -1e9}, Range::kNotFound},
  };
  // For example, (12, 18) is on line two, and 12 / 5.5 ≈ 2.2 gives index 10 + 2 = 12; (2, 23.5)
  // lies below the second baseline at 21.6 but still maps to that last line, at index 10.
  for (const auto& c : cases) EXPECT_EQ(label->characterIndexAtPoint(c.point), c.index) << c.name;
}

// Widths are rounded up: "aaaa bbbb" without its trailing space is 49.5 points and gives 50, and
// "a" is 5.5 and gives 6.
TEST(RichLabelTest, SizeThatFitsMeasuresThePermittedLines) {
  struct {
    const char* name;
    const char* text;
    int lines;
    Size given;
    Size size;
  } cases[] = {
      {"one line, width unlimited", "aaaa bbbb cccc", 1, {20, 0}, {77, 12}},
      {"several lines at the width", "aaaa bbbb cccc", 0, {60, 0}, {50, 24}},
      {"only the permitted lines", "aaaa bbbb cccc dddd eeee", 2, {60, 0}, {50, 24}},
      {"rounded up", "a", 1, {0, 0}, {6, 12}},
  };
  for (const auto& c : cases) {
    auto label = makeLabel(Rect(0, 0, 60, 40), c.text, c.lines);
    EXPECT_EQ(label->sizeThatFits(c.given), c.size) << c.name;
  }
  auto empty = RichLabel::create(Rect(0, 0, 60, 40));
  // A label with no text uses the base label's measurement.
  EXPECT_EQ(empty->sizeThatFits({60, 0}), empty->Label::sizeThatFits({60, 0}));
}

TEST(RichLabelTest, VerticalAlignmentPlacesTheText) {
  // The rectangle is 11 points higher than the 12-point text.
  struct {
    std::int32_t alignment;
    Rect rect;
  } cases[] = {
      {kRichLabelVerticalAlignmentCenter, Rect(0, 5, 200, 17)},
      {kRichLabelVerticalAlignmentTop, Rect(0, 0, 200, 23)},
      {kRichLabelVerticalAlignmentBottom, Rect(0, 0, 200, 12)},
      {7, Rect(0, 0, 200, 12)},
  };
  // Each label holds "ab", which is 11 by 12, in a rectangle 23 points high.
  for (const auto& c : cases) {
    auto label = makeLabel(Rect(0, 0, 200, 23), "ab");
    label->setVerticalAlignment(c.alignment);
    EXPECT_EQ(label->verticallyAlignedRect(label->bounds(), {11, 12}), c.rect) << c.alignment;
    auto texts = ofKind(label->drawnOperations(), DrawOperation::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // Drawn flipped: the baseline sits 9.6 below the rectangle's top.
    EXPECT_NEAR(texts[0].point.y, c.rect.maxY() - 9.6, 1e-9) << c.alignment;
  }
  // Text taller than the rectangle keeps it.
  auto label = makeLabel(Rect(0, 0, 200, 23), "ab");
  // A rectangle 10 high, shorter than the 12-point text, comes back unchanged.
  EXPECT_EQ(label->verticallyAlignedRect(Rect(0, 0, 200, 10), {11, 12}), Rect(0, 0, 200, 10));
}

TEST(RichLabelTest, TheLastVisibleLineIsTruncated) {
  struct {
    const char* name;
    int lines;
    platform::LineBreakMode mode;
    double width;
    const char* text;
    const char* drawn;
  } cases[] = {
      {"two lines, tail", 2, platform::LineBreakMode::TruncatingTail, 60, "aaaa bbbb cccc dddd eeee",
       "aaaa bbbb |cccc dddd|\xE2\x80\xA6|"},
      {"two lines, the text ends with them", 2, platform::LineBreakMode::TruncatingTail, 60, "aaaa bbbb cccc",
       "aaaa bbbb |cccc|"},
      {"one line, head", 1, platform::LineBreakMode::TruncatingHead, 50, "hello world foo",
       "\xE2\x80\xA6|orld foo|"},
      {"one line, middle", 1, platform::LineBreakMode::TruncatingMiddle, 50, "hello world foo", "hell|\xE2\x80\xA6| foo|"},
      {"one line, tail", 1, platform::LineBreakMode::TruncatingTail, 50, "hello world foo", "hello wo|\xE2\x80\xA6|"},
      {"word wrap is not truncated", 2, platform::LineBreakMode::WordWrap, 60, "aaaa bbbb cccc dddd eeee",
       "aaaa bbbb |cccc dddd |"},
  };
  // At width 50 a line holds nine 5.5-point characters, so the head, middle and tail cases keep
  // eight characters plus the token. At width 60 the last visible line takes the token only if
  // text remains after it; word wrap drops the rest without one.
  for (const auto& c : cases) {
    auto label = RichLabel::create(Rect(0, 0, c.width, 100));
    label->setFont(kTen);
    label->setNumberOfLines(c.lines);
    label->setLineBreakMode(c.mode);
    label->setText(std::string(c.text));
    EXPECT_EQ(drawnText(label->drawnOperations()), c.drawn) << c.name;
  }
}

// "abcdefghij" at 20 points is 110 points wide, against a 50-point label.
TEST(RichLabelTest, ShrinkToFitScalesFontsForOneDraw) {
  struct {
    const char* name;
    int lines;
    double minimumFontSize;
    double drawnSize;
  } cases[] = {
      {"one line: 50 of 110 points", 1, 0, 9},  // floor(20 x 50 / 110)
      {"the minimum font size is a floor", 1, 12, 12},
      // Two wrapped lines count 1.1557... x the width: floor(20 x 100 / 127.13).
      {"two wrapped lines", 2, 0, 15},
  };
  for (const auto& c : cases) {
    auto label = RichLabel::create(Rect(0, 0, 50, 100));
    label->setFont(platform::Font::systemFontOfSize(20));
    label->setNumberOfLines(c.lines);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(c.minimumFontSize);
    label->setText(std::string("abcdefghij"));
    auto texts = ofKind(label->drawnOperations(), DrawOperation::Kind::Text);
    ASSERT_FALSE(texts.empty()) << c.name;
    // Only the drawn font shrinks; the stored attributed text keeps its 20 points.
    EXPECT_EQ(texts[0].font.pointSize(), c.drawnSize) << c.name;
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).font->pointSize(), 20) << c.name;
  }
  auto fits = makeLabel(Rect(0, 0, 200, 40), "ab");
  fits->setAdjustsFontSizeToFitWidth(true);
  // Text that already fits keeps its font.
  EXPECT_EQ(ofKind(fits->drawnOperations(), DrawOperation::Kind::Text)[0].font, kTen);
}

TEST(RichLabelTest, ShadowOnlyWhenNotHighlightedAndTheHighlightedColourHasItsOwnLayout) {
  auto label = makeLabel(Rect(0, 0, 200, 40), "ab");
  label->setShadowColor(Color::grayColor());
  label->setShadowOffset({1, 2});
  label->setShadowRadius(3);
  label->setHighlightedTextColor(Color::redColor());
  auto texts = ofKind(label->drawnOperations(), DrawOperation::Kind::Text);
  // The shadow's offset, radius and colour come from the label's shadow setters.
  EXPECT_EQ(texts[0].shadow, (platform::Shadow{{1, 2}, 3, Color::grayColor()}));
  EXPECT_EQ(texts[0].fillColor, Color::blackColor());
  // No highlight layout exists until the label is highlighted.
  EXPECT_FALSE(label->highlightFramesetter());

  label->setHighlighted(true);
  texts = ofKind(label->drawnOperations(), DrawOperation::Kind::Text);
  // A highlighted draw has no shadow and uses the highlighted colour from a layout of its own,
  // while the normal layout keeps black.
  EXPECT_FALSE(texts[0].shadow.color.has_value());
  EXPECT_EQ(texts[0].fillColor, Color::redColor());
  ASSERT_TRUE(label->highlightFramesetter());
  EXPECT_NE(label->highlightFramesetter(), label->framesetter());
  EXPECT_EQ(label->framesetter()->attributesAtIndex(0).foregroundColor, Color::blackColor());

  label->setHighlighted(false);
  // Turning highlighting off goes back to the normal colour.
  EXPECT_EQ(ofKind(label->drawnOperations(), DrawOperation::Kind::Text)[0].fillColor, Color::blackColor());
}

TEST(RichLabelTest, StrikeOutLinesAndTheRaisedRun) {
  auto label = RichLabel::create(Rect(0, 0, 200, 40));
  label->setFont(kTen);
  // All four characters are green and carry the strike attribute; characters 2 and 3 are also
  // raised.
  platform::AttributedString text("abcd", platform::TextAttributes{kTen, Color::greenColor(), 0, {}});
  platform::TextAttributes strike;
  strike.named[kRichStrikeOutAttribute] = "1";
  text.addAttributes(strike, Range{0, 4});
  platform::TextAttributes raised;
  raised.superscript = 1;
  // Clearing the colour here leaves the existing green in place, as the stroke colour check
  // confirms.
  raised.foregroundColor = std::nullopt;
  text.addAttributes(raised, Range{2, 2});
  label->setText(text);
  // The raised run breaks the text into two runs, so one strike line is drawn per run.
  auto strokes = ofKind(label->drawnOperations(), DrawOperation::Kind::StrokePath);
  ASSERT_EQ(strokes.size(), 2u);
  for (const DrawOperation& stroke : strokes) {
    ASSERT_EQ(stroke.path.size(), 2u);
    EXPECT_EQ(stroke.path[0].point.y, stroke.path[1].point.y);
    // Each line is horizontal, at a whole-number y, as thick as the font's underline, and in the
    // text's colour.
    EXPECT_EQ(stroke.path[0].point.y, std::round(stroke.path[0].point.y));  // a whole number
    EXPECT_DOUBLE_EQ(stroke.lineWidth, kTen.underlineThickness());
    EXPECT_EQ(stroke.strokeColor, Color::greenColor());
  }
  EXPECT_NEAR(strokes[0].path[0].point.x, 0, 1e-9);
  // The first run, "ab", spans 2 × 5.5 = 11 points, and the second run starts where it ends.
  EXPECT_NEAR(strokes[0].path[1].point.x, 11, 1e-9);
  EXPECT_NEAR(strokes[1].path[0].point.x, 11, 1e-9);
  // The raised run's line is higher (y grows upwards in the flipped
  // context), as its text is.
  EXPECT_GT(strokes[1].path[0].point.y, strokes[0].path[0].point.y);
  auto texts = ofKind(label->drawnOperations(), DrawOperation::Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_GT(texts[1].point.y, texts[0].point.y);

  // Without the attribute there is no line.
  auto plain = makeLabel(Rect(0, 0, 200, 40), "abcd");
  // A label without the attribute draws no strike lines at all.
  EXPECT_TRUE(ofKind(plain->drawnOperations(), DrawOperation::Kind::StrokePath).empty());
}

TEST(RichLabelTest, EqualTextKeepsTheLayoutSourceAndNewTextRebuildsIt) {
  auto label = makeLabel(Rect(0, 0, 200, 40), "abc");
  auto first = label->framesetter();
  ASSERT_TRUE(first);
  // Setting an equal attributed string keeps the same layout object.
  label->setAttributedText(*label->attributedText());
  EXPECT_EQ(label->framesetter(), first);
  label->setHighlightedTextColor(Color::redColor());
  label->setHighlighted(true);
  label->drawnOperations();
  ASSERT_TRUE(label->highlightFramesetter());
  // New text rebuilds the layout and drops the highlight layout built by the highlighted draw.
  label->setText(std::string("xyz"));
  auto second = label->framesetter();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->string(), "xyz");
  EXPECT_FALSE(label->highlightFramesetter());
}

TEST(RichLabelTest, SetUpAndLabelAttributes) {
  auto label = RichLabel::create(Rect(0, 0, 100, 40));
  // By default nothing is detected and no detector exists, links are blue and underlined, and a
  // single tap recognizer is attached with the label as its delegate.
  EXPECT_EQ(label->dataDetectorTypes(), 0u);
  EXPECT_FALSE(label->dataDetector().has_value());
  EXPECT_EQ(label->linkAttributes().foregroundColor, Color::blueColor());
  EXPECT_EQ(label->linkAttributes().underlineStyle, 1);
  EXPECT_EQ(label->textInsets(), platform::EdgeInsets{});
  EXPECT_TRUE(label->isUserInteractionEnabled());
  ASSERT_EQ(label->gestureRecognizers().size(), 1u);
  EXPECT_EQ(label->gestureRecognizers()[0], label->tapGestureRecognizer());
  EXPECT_EQ(label->tapGestureRecognizer()->delegate(), label.get());

  // The insets map to top 3, left 4, bottom 5, right 6 in the style below, and the first line's
  // indent is left 4 plus indent 2, giving 6.
  label->setTextInsets({3, 4, 5, 6});
  label->setFirstLineIndent(2);
  label->setLeading(7);
  label->setLineHeightMultiple(1.5);
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setNumberOfLines(1);
  label->setLineBreakMode(platform::LineBreakMode::TruncatingMiddle);
  platform::ParagraphStyle style = *label->labelAttributes().paragraphStyle;
  EXPECT_EQ(style.alignment, platform::TextAlignment::Center);
  EXPECT_EQ(style.lineBreakMode, platform::LineBreakMode::TruncatingMiddle);
  EXPECT_EQ(style.firstLineHeadIndent, 6);
  EXPECT_EQ(style.headIndent, 4);
  EXPECT_EQ(style.tailIndent, 6);
  EXPECT_EQ(style.paragraphSpacingBefore, 3);
  EXPECT_EQ(style.paragraphSpacing, 5);
  EXPECT_EQ(style.lineSpacing, 7);
  EXPECT_EQ(style.lineHeightMultiple, 1.5);
  // With more than one line the middle-truncation mode comes back as word wrap, and justified
  // alignment comes back as natural.
  label->setNumberOfLines(2);
  label->setTextAlignment(platform::TextAlignment::Justified);
  style = *label->labelAttributes().paragraphStyle;
  EXPECT_EQ(style.lineBreakMode, platform::LineBreakMode::WordWrap);
  EXPECT_EQ(style.alignment, platform::TextAlignment::Natural);

  // Attributed input keeps its other attributes; the label's replace their
  // own kinds.
  platform::AttributedString marked("ab", platform::TextAttributes{platform::Font::systemFontOfSize(30),
                                                                   Color::redColor(), 1, {}});
  // The block receives the text with the label's attributes already applied and may change it;
  // here it appends "!".
  label->setTextAfterInheritingLabelAttributes(marked, [](platform::AttributedString& text) {
    text.append(platform::AttributedString("!"));
    return text;
  });
  EXPECT_EQ(label->attributedText()->string(), "ab!");
  platform::TextAttributes at = label->attributedText()->attributesAtIndex(0);
  // Font and colour are replaced by the label's own, while the underline, a kind the label does
  // not set, is kept.
  EXPECT_EQ(at.font, label->font());
  EXPECT_EQ(at.foregroundColor, label->textColor());
  EXPECT_EQ(at.underlineStyle, 1);
  EXPECT_EQ(label->text(), "ab!");
}

TEST(RichLabelTest, DetectorTypesAndOddInput) {
  auto label = RichLabel::create(Rect(0, 0, 100, 40));
  label->setDataDetectorTypes(kRichLabelDetectPhoneNumbers | kRichLabelDetectDates);
  EXPECT_EQ(label->dataDetector()->checkingTypes(),
            platform::kTextCheckingTypePhoneNumber | platform::kTextCheckingTypeDate);
  // A type of 0 keeps the detector, which still finds the phone number on request, but setting
  // text then detects nothing.
  label->setDataDetectorTypes(0);  // keeps the detector
  EXPECT_EQ(label->dataDetectorTypes(), 0u);
  ASSERT_TRUE(label->dataDetector().has_value());
  EXPECT_EQ(label->detectedLinksInString("call 13812345678", {0, 16}).size(), 1u);
  label->setText(std::string("call 13812345678"));
  EXPECT_TRUE(label->links().empty());  // types 0: nothing detected on set

  // Unknown bits alone detect nothing.
  label->setDataDetectorTypes(0xFF00);  // unknown bits only
  label->setText(std::string("http://a.cn 13812345678 2024-05-06"));
  EXPECT_TRUE(label->links().empty());

  label->setDataDetectorTypes(kRichLabelDetectPhoneNumbers | kRichLabelDetectAddresses);
  label->setText(std::string("13812345678 在南京路12号"));
  ASSERT_EQ(label->links().size(), 2u);
  // The eleven digits form the first link, and the address is the second.
  EXPECT_EQ(label->links()[0].range, (Range{0, 11}));
  EXPECT_EQ(label->links()[1].resultType, platform::kTextCheckingTypeAddress);

  // Links past the end style nothing and are never under a point.
  label->setText(std::string("abc"));
  // One link starts past the end of "abc" and another runs past it; both are kept, and only
  // character 2 is styled.
  label->addLinkToURL(*platform::URL::URLWithString("http://x.cn"), {100, 5});
  label->addLinkToURL(*platform::URL::URLWithString("http://y.cn"), {2, 50});
  EXPECT_EQ(label->attributedText()->attributesAtIndex(2).foregroundColor, Color::blueColor());
  EXPECT_EQ(label->links().size(), 2u);
  EXPECT_FALSE(label->linkAtCharacterIndex(3).has_value() &&
               label->linkAtCharacterIndex(3)->url->absoluteString() == "http://x.cn");
  // Index 2 lies only inside the second link.
  EXPECT_EQ(label->linkAtCharacterIndex(2)->url->absoluteString(), "http://y.cn");

  // For these strings the test checks only that drawing, look-up and sizing complete and that the
  // look-up returns the same index twice.
  for (const char* odd : {"", "\n\n\n", "a\n"}) {
    label->setText(std::string(odd));
    label->drawnOperations();
    EXPECT_EQ(label->characterIndexAtPoint({1, 1}), label->characterIndexAtPoint({1, 1})) << odd;
    label->sizeThatFits({100, 0});
  }
  label->setFont(kTen);
  // 20,000 characters with no spaces, limited to three lines.
  label->setText(std::string(20000, 'x'));
  label->setNumberOfLines(3);
  std::vector<DrawOperation> texts = ofKind(label->drawnOperations(), DrawOperation::Kind::Text);
  ASSERT_EQ(texts.size(), 4u);  // two whole lines, then the cut one and its token
  EXPECT_EQ(texts.back().text, "\xE2\x80\xA6");

  // A frame with zero width or zero height draws no text and maps no point to a character.
  for (Rect frame : {Rect(0, 0, 0, 0), Rect(0, 0, 0, 10), Rect(0, 0, 50, 0)}) {
    auto empty = makeLabel(frame, "abc");
    EXPECT_TRUE(ofKind(empty->drawnOperations(), DrawOperation::Kind::Text).empty());
    EXPECT_EQ(empty->characterIndexAtPoint({0, 0}), Range::kNotFound);
  }
  // A negative frame with negative insets still draws the text as one run.
  auto inverted = RichLabel::create(Rect(0, 0, -20, -10));
  inverted->setFont(kTen);
  inverted->setTextInsets({-5, -5, -5, -5});
  inverted->setText(std::string("abc"));
  EXPECT_EQ(ofKind(inverted->drawnOperations(), DrawOperation::Kind::Text).size(), 1u);
}

}  // namespace
}  // namespace talvenor
