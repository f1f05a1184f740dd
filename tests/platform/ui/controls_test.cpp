/*
 * Tests the text measuring model, labels, buttons, image views, text fields, text views, small
 * controls and the navigation bar against fixed numbers. At system font size 10, each Latin
 * character in these cases measures 5.5 points and a line is 12 points tall. Sizes from
 * sizeWithFont and sizeToFit round up to whole points, while boundingRectWithSize keeps fractions.
 * Tests that need focus, taps or keyboard notifications first put a view controller on screen
 * through the fixture's showInWindow, then drive it through the fixture's window_.
 */
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

using ControlsTest = UiTest;

// Builds a width by height image with four bytes per pixel, every byte 0xFF. Its point size is the
// pixel size divided by scale, so 40 by 20 pixels at scale 2 gives 20 by 10 points.
std::shared_ptr<Image> solidImage(int width, int height, double scale = 1) {
  return Image::imageWithPixels(width, height, std::vector<std::uint8_t>(width * height * 4, 0xFF), scale);
}

TEST_F(ControlsTest, LabelMeasuresWithTheMetricsModel) {
  auto label = Label::create(Rect(0, 0, 60, 100));
  label->setFont(Font::systemFontOfSize(10));
  label->setText("hello world foo");
  // The single line "hello world foo" measures 82.5 points, more than the 60-point width, so it is
  // cut to "hello wor…" at 55 points. With no line limit it wraps to "hello" and "world foo"; the
  // wider line is 9 × 5.5 = 49.5, rounded to 50, and two lines are 24 points tall.
  EXPECT_EQ(label->textRectForBounds(label->bounds(), 1), Rect(0, 0, 55, 12));
  EXPECT_EQ(label->textRectForBounds(label->bounds(), 0), Rect(0, 0, 50, 24));
  EXPECT_EQ(label->layoutInBounds().lines().front().text, "hello wor…");
  label->setNumberOfLines(0);
  label->sizeToFit();
  EXPECT_EQ(label->frame().size, (Size{50, 24}));
  label->setNumberOfLines(1);
  label->sizeToFit();
  EXPECT_EQ(label->frame().size, (Size{83, 12}));  // 82.5 rounded up, one line
  // No text, or an empty one, takes no room at all.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    label->setText(none);
    // Each case must come back as zero by zero, not as one empty 12-point line.
    EXPECT_EQ(label->sizeThatFits(Size{60, 0}), (Size{0, 0}));
  }
  label->setText("hello world foo");
  // Labels start out taking no touches. The driver tests turn this on for a label before giving it
  // a long-press recognizer.
  EXPECT_FALSE(label->isUserInteractionEnabled());

  AttributedString styled("ab", TextAttributes{Font::boldSystemFontOfSize(20), Color::redColor(), 1, {}});
  label->setAttributedText(styled);
  EXPECT_EQ(label->text(), "ab");
  // Setting attributed text also replaces the plain text, and the stored attributed string must
  // compare equal to the one given.
  EXPECT_EQ(label->attributedText(), styled);

  auto ops = label->drawnOperations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].text, "ab");

  auto fitting = Label::create(Rect(0, 0, 55, 20));
  fitting->setFont(Font::systemFontOfSize(20));
  fitting->setText("abcdefghij");  // 110 points at 20
  fitting->setAdjustsFontSizeToFitWidth(true);
  fitting->setMinimumScaleFactor(0.6);
  // Shrinking to fit would need a scale of 55 / 110 = 0.5, but the floor is 0.6, so the font stops
  // at 12 points. There, each character is 6.6 points, and seven characters plus the ellipsis fit
  // within 55.
  EXPECT_EQ(fitting->layoutInBounds().lines().front().text, "abcdefg…");  // 12 points is as small as it goes
  fitting->setMinimumScaleFactor(0.4);
  // With a floor of 0.4, the scale of 0.5 is allowed, giving 10 points, and 10 × 5.5 = 55 fits
  // exactly. The drawn font reports that size.
  EXPECT_EQ(fitting->layoutInBounds().lines().front().text, "abcdefghij");
  EXPECT_EQ(fitting->drawnOperations().front().font.pointSize(), 10);
}

TEST_F(ControlsTest, StringMeasuringFormsAgreeWithTheModel) {
  Font font = Font::systemFontOfSize(10);
  // "hello" is 5 × 5.5 = 27.5, rounded up to 28.
  EXPECT_EQ(sizeWithFont("hello", font), (Size{28, 12}));
  EXPECT_EQ(sizeWithFont("hello world foo", font, Size{60, 1000}), (Size{50, 24}));
  // A height limit of 12 leaves room for only the first wrapped line, "hello".
  EXPECT_EQ(sizeWithFont("hello world foo", font, Size{60, 12}), (Size{28, 12}));
  // These CJK characters measure 10 points each at size 10. Clipping to 25 points keeps two of
  // them, which is 20 points.
  EXPECT_EQ(sizeWithFont("你好世界", font, 25, LineBreakMode::Clip), (Size{20, 12}));
  Rect r = boundingRectWithSize("hello world foo", Size{60, 1000}, kStringDrawingUsesLineFragmentOrigin,
                                TextAttributes{font, {}, 0, {}});
  // This is the same wrap as the sizeWithFont case above, but boundingRectWithSize does not round,
  // so the width stays 49.5.
  EXPECT_EQ(r.size, (Size{49.5, 24}));
  // Without kStringDrawingUsesLineFragmentOrigin the text is measured as one line, ignoring the 10
  // by 10 limit, so "abc" gives 3 × 5.5 = 16.5.
  EXPECT_EQ(boundingRectWithSize("abc", Size{10, 10}, 0, TextAttributes{font, {}, 0, {}}).size, (Size{16.5, 12}));
}

TEST_F(ControlsTest, ButtonStatesTitlesAndActions) {
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setFrame(Rect(0, 0, 100, 44));
  button->setTitle("Go", kControlStateNormal);
  button->setTitle("Going", kControlStateHighlighted);
  auto normal = solidImage(10, 10), selected = solidImage(12, 12);
  button->setImage(normal, kControlStateNormal);
  button->setBackgroundImage(selected, kControlStateSelected);
  button->setTitleColor(Color::redColor(), kControlStateNormal);

  EXPECT_EQ(button->currentTitle(), "Go");
  EXPECT_EQ(button->titleLabel()->text(), "Go");
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "Going");
  button->setHighlighted(false);
  button->setSelected(true);
  // No title is set for the selected state, so the normal title is used. The background image, by
  // contrast, was set for the selected state and is picked up.
  EXPECT_EQ(button->currentTitle(), "Go");  // falls back to normal
  EXPECT_EQ(button->currentBackgroundImage(), selected);
  EXPECT_EQ(button->currentImage(), normal);
  EXPECT_EQ(button->currentTitleColor(), Color::redColor());
  // A state with nothing set, such as disabled, also reports the normal title.
  EXPECT_EQ(button->titleForState(kControlStateDisabled), "Go");

  Log log;
  button->addTarget(this, [&](Control&) { log.push_back("up inside"); }, kControlEventTouchUpInside);
  button->addTarget(&log, [&](Control&) { log.push_back("down"); }, kControlEventTouchDown);
  // One call with both event bits fires the actions of both targets. The log shows the
  // touch-up-inside action first, then the touch-down action.
  button->sendActionsForControlEvents(kControlEventTouchUpInside | kControlEventTouchDown);
  EXPECT_EQ(log, (Log{"up inside", "down"}));
  button->removeTarget(&log, kControlEventAllEvents);
  // Removing the &log target for all events leaves only the other target's touch-up-inside
  // registration.
  EXPECT_EQ(button->allControlEvents(), kControlEventTouchUpInside);
}

TEST_F(ControlsTest, ImageViewContentModes) {
  auto view = std::make_shared<ImageView>(Rect(0, 0, 100, 50));
  view->setImage(solidImage(40, 20, 2));  // 20 x 10 points
  struct Case {
    ContentMode mode;
    Rect rect;
  } cases[] = {
      {ContentMode::ScaleToFill, Rect(0, 0, 100, 50)},
      {ContentMode::ScaleAspectFit, Rect(0, 0, 100, 50)},
      {ContentMode::Center, Rect(40, 20, 20, 10)},
      {ContentMode::Left, Rect(0, 20, 20, 10)},
      {ContentMode::BottomRight, Rect(80, 40, 20, 10)},
  };
  for (const Case& c : cases) {
    view->setContentMode(c.mode);
    // The 20 by 10 point image sits in a 100 by 50 view. Aspect fit fills the view exactly because
    // both are 2:1. Center places it at ((100 − 20) / 2, (50 − 10) / 2) = (40, 20). Left keeps the
    // vertical centring, and bottom-right gives (80, 40).
    EXPECT_EQ(view->imageRect(), c.rect) << static_cast<int>(c.mode);
  }
  view->setImage(solidImage(10, 40));
  view->setContentMode(ContentMode::ScaleAspectFit);
  // For a 10 by 40 image, aspect fit scales by min(100 / 10, 50 / 40) = 1.25, giving 12.5 by 50.
  // It is centred at x = (100 − 12.5) / 2 = 43.75.
  EXPECT_EQ(view->imageRect(), Rect(43.75, 0, 12.5, 50));
  view->setContentMode(ContentMode::ScaleAspectFill);
  // Aspect fill scales by max(10, 1.25) = 10, giving 100 by 400. It is centred at y = (50 − 400) /
  // 2 = −175.
  EXPECT_EQ(view->imageRect(), Rect(0, -175, 100, 400));
}

// A text field delegate that logs each callback it receives and allows everything, except that it
// can refuse replacement text whose first character is a digit.
class RecordingFieldDelegate final : public TextFieldDelegate {
 public:
  Log log;
  bool refuseDigits = false;
  bool textFieldShouldBeginEditing(TextField&) override {
    log.push_back("shouldBegin");
    return true;
  }
  void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
  void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
  // Deletions arrive with an empty string and are always allowed. The cast to unsigned char keeps
  // std::isdigit away from negative char values, which it does not accept.
  bool textFieldShouldChangeCharactersInRange(TextField&, Range range, const std::string& s) override {
    log.push_back("change " + std::to_string(range.location) + " " + s);
    return !(refuseDigits && !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])));
  }
  bool textFieldShouldReturn(TextField&) override {
    log.push_back("return");
    return true;
  }
};

TEST_F(ControlsTest, TextFieldFocusTypingAndKeyboard) {
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto field = std::make_shared<TextField>(Rect(10, 10, 200, 30));
  auto other = std::make_shared<TextField>(Rect(10, 50, 200, 30));
  RecordingFieldDelegate delegate;
  field->setDelegate(&delegate);
  field->setPlaceholder("Password");
  field->setSecureTextEntry(true);
  root->view()->addSubview(field);
  root->view()->addSubview(other);

  Log keyboard;
  auto token = NotificationCenter::defaultCenter()->addObserver(kKeyboardWillShowNotification, nullptr,
                                                                [&](const Notification& n) {
                                                                  keyboard.push_back(n.userInfo->stringForKey(kKeyboardFrameEndUserInfoKey));
                                                                });
  // Text is only taken while the field is editing, so this insert fails before the field has
  // focus.
  EXPECT_FALSE(field->insertText("x"));  // not editing
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(window_->firstResponder(), field);
  // The keyboard frame in the notification puts its 216-point height at the bottom of a
  // 568-point-tall screen: 352 + 216 = 568.
  EXPECT_EQ(keyboard, (Log{"{{0, 352}, {320, 216}}"}));

  delegate.refuseDigits = true;
  EXPECT_TRUE(field->insertText("a"));
  // The delegate refuses the digit, so the text stays "a". The refused change still shows in the
  // log as "change 1 1".
  EXPECT_FALSE(field->insertText("1"));
  EXPECT_TRUE(field->insertText("b"));
  // Deleting "b" asks the delegate with location 1 and an empty string, which the log shows as
  // "change 1 ".
  EXPECT_TRUE(field->deleteBackward());
  EXPECT_EQ(field->text(), "a");
  field->pressReturn();

  ASSERT_TRUE(other->becomeFirstResponder());  // the focus moves; the keyboard stays up
  EXPECT_FALSE(field->isFirstResponder());
  // Moving focus to another field ends editing on the first field ("didEnd") but posts no second
  // keyboard-will-show notification.
  EXPECT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(delegate.log, (Log{"shouldBegin", "didBegin", "change 0 a", "change 1 1", "change 1 b", "change 1 ",
                               "return", "didEnd"}));
  // A focused field that leaves the window resigns on the way out.
  Log hides;
  auto hideToken = NotificationCenter::defaultCenter()->addObserver(kKeyboardWillHideNotification, nullptr,
                                                                    [&](const Notification&) { hides.push_back("hide"); });
  other->removeFromSuperview();
  EXPECT_FALSE(other->isEditing());
  EXPECT_EQ(window_->firstResponder(), nullptr);
  EXPECT_EQ(hides, (Log{"hide"}));
  EXPECT_FALSE(other->insertText("x"));

  DumpAttributes attributes;
  field->describeForDump(attributes);
  // The field is secure, so its one-character text "a" is dumped as a single bullet.
  EXPECT_EQ(attributes.front(), (std::pair<std::string, std::string>{"text", "\u2022"}));
}

TEST_F(ControlsTest, TextViewGrowsWithItsText) {
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto text = std::make_shared<TextView>(Rect(0, 0, 60, 100));
  text->setFont(Font::systemFontOfSize(10));
  text->setTextContainerInset(EdgeInsets{});
  root->view()->addSubview(text);
  ASSERT_TRUE(text->becomeFirstResponder());
  EXPECT_TRUE(text->insertText("hello world foo"));
  // With the text container inset set to zero, the 60-point width wraps the text into two 12-point
  // lines, for a content size of 60 by 24.
  EXPECT_EQ(text->contentSize(), (Size{60, 24}));
  text->setEditable(false);
  EXPECT_TRUE(text->resignFirstResponder());
  // A text view that is not editable refuses to become first responder again.
  EXPECT_FALSE(text->becomeFirstResponder());
}

TEST_F(ControlsTest, PageControlSwitchAndActivityIndicator) {
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto pages = std::make_shared<PageControl>(Rect(0, 100, 320, 36));
  pages->setNumberOfPages(3);
  pages->setCurrentPage(5);
  // The page index is clamped to the last of the three pages, index 2.
  EXPECT_EQ(pages->currentPage(), 2);
  int changes = 0;
  pages->addTarget(this, [&](Control&) { ++changes; }, kControlEventValueChanged);
  root->view()->addSubview(pages);
  window_->tapAt(Point{10, 110});
  // A tap near the left end of the control moves back one page.
  EXPECT_EQ(pages->currentPage(), 1);
  window_->tapAt(Point{300, 110});
  window_->tapAt(Point{300, 110});  // already on the last page
  EXPECT_EQ(pages->currentPage(), 2);
  // The second tap on the right, made while already on the last page, changes nothing and sends no
  // value-changed action. That leaves two actions in all.
  EXPECT_EQ(changes, 2);

  auto toggle = std::make_shared<Switch>(Rect(10, 200, 0, 0));
  // A switch created with a zero size takes a fixed 51 by 31 frame.
  EXPECT_EQ(toggle->frame().size, (Size{51, 31}));
  root->view()->addSubview(toggle);
  window_->tapAt(Point{20, 210});
  EXPECT_TRUE(toggle->isOn());
  toggle->setEnabled(false);
  window_->tapAt(Point{20, 210});
  // A disabled switch ignores the tap and stays on.
  EXPECT_TRUE(toggle->isOn());

  ActivityIndicatorView spinner(ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.isHidden());
  spinner.setHidesWhenStopped(false);
  // Once hidesWhenStopped is off, the stopped spinner is shown.
  EXPECT_FALSE(spinner.isHidden());
}

TEST_F(ControlsTest, NavigationBarShowsItsItemsAsButtons) {
  NavigationItem first("Accounts"), second("Sign in");
  int cancelled = 0;
  second.setPrompt("Enter your password");
  second.setLeftBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel,
                                                              [&](BarButtonItem&) { ++cancelled; }));
  second.setRightBarButtonItem(std::make_shared<BarButtonItem>("Log in", BarButtonItemStyle::Done));
  auto bar = std::make_shared<NavigationBar>(Rect(0, 0, 320, 74));
  bar->pushNavigationItem(&first);
  EXPECT_EQ(bar->topItem(), &first);
  bar->pushNavigationItem(&second);
  // After two pushes the second item is on top, and the one beneath it is the back item.
  EXPECT_EQ(bar->backItem(), &first);
  EXPECT_EQ(second.rightBarButtonItem()->style(), BarButtonItemStyle::Done);

  std::vector<std::string> titles;
  for (auto& v : bar->subviews()) {
    DumpAttributes a;
    v->describeForDump(a);
    for (auto& [k, value] : a) titles.push_back(k + "=" + value);
  }
  // While the bar shows the second item, its subviews come in this order: prompt label, left bar
  // button, right bar button, title label. The Cancel button is therefore at index 1.
  EXPECT_EQ(titles, (std::vector<std::string>{"text=Enter your password", "title=Cancel", "title=Log in",
                                              "text=Sign in"}));
  auto cancel = std::dynamic_pointer_cast<Button>(bar->subviews()[1]);
  ASSERT_TRUE(cancel);
  cancel->sendActionsForControlEvents(kControlEventTouchUpInside);
  EXPECT_EQ(cancelled, 1);
  // With the prompt shown, the bar asks for its full 74-point height.
  EXPECT_EQ(bar->sizeThatFits(Size{320, 0}).height, 74);

  // A change to the shown item appears at the next layout pass.
  second.setPrompt(std::nullopt);
  second.setTitle("Welcome back");
  bar->layoutIfNeeded();
  auto title = std::dynamic_pointer_cast<Label>(bar->subviews().back());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Welcome back");
  // Removing the prompt drops its label, leaving three subviews with the title label last.
  EXPECT_EQ(bar->subviews().size(), 3u);
}

}  // namespace
}  // namespace talvenor::platform::testing
