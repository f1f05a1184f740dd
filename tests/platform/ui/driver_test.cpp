/*
 * Tests Driver, which finds on-screen views by text, tag or accessibility label and acts on them
 * through the key window: taps, typing, swipes, drags, long presses and alert buttons. StartScreen
 * builds a small screen in viewDidLoad. Its Start button presents an AlertView whose delegate is
 * the screen itself, and every callback is appended to its log. DriverTest shows that screen in
 * the fixture's window before each test. After each action, Driver::failure() holds a message
 * saying why the action could not be done, or an empty string when it succeeded. The ActionSheet
 * test runs without the fixture, so it resets the shared application itself.
 */
#include "platform/ui/driver.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// A screen with a title, a start button, a name field and a hidden label;
// the button's action shows an alert whose answer it records.
class StartScreen final : public ViewController, public AlertViewDelegate {
 public:
  Log log;
  std::shared_ptr<TextField> name;

  // Builds the four subviews in a fixed order, which the dump test expects: the label with tag 1,
  // the Start button, the name field, and a hidden label that neither dumps nor lookups should
  // see.
  void viewDidLoad() override {
    auto title = Label::create(Rect(20, 40, 280, 30));
    title->setText("Welcome");
    title->setTag(1);
    view()->addSubview(title);
    auto start = Button::buttonWithType(ButtonType::System);
    start->setFrame(Rect(20, 100, 120, 44));
    start->setTitle("Start", kControlStateNormal);
    start->setAccessibilityLabel("start-button");
    start->addTarget(this, [this](Control&) { startPressed(); }, kControlEventTouchUpInside);
    view()->addSubview(start);
    name = std::make_shared<TextField>(Rect(20, 160, 280, 30));
    name->setPlaceholder("Your name");
    view()->addSubview(name);
    auto secret = Label::create(Rect(20, 200, 100, 20));
    secret->setText("Hidden");
    secret->setHidden(true);
    view()->addSubview(secret);
  }

  // Logs the press and then presents an alert. shared_from_this only works because the fixture
  // owns the screen through a shared_ptr, and the weak_ptr hands the alert a delegate without
  // taking ownership of it.
  void startPressed() {
    log.push_back("start");
    auto alert = std::make_shared<AlertView>("Ready?", "The exam begins now.",
                                             std::weak_ptr<AlertViewDelegate>(std::static_pointer_cast<StartScreen>(shared_from_this())),
                                             "Cancel", std::vector<std::string>{"Begin"});
    alert->show();
  }

  // The index counts the cancel button first, so "Begin" is index 1.
  void alertViewClickedButtonAtIndex(AlertView& alert, long index) override {
    log.push_back("clicked " + alert.buttonTitleAtIndex(index));
  }
  void alertViewDidDismissWithButtonIndex(AlertView&, long index) override {
    log.push_back("dismissed " + std::to_string(index));
  }
};

class DriverTest : public UiTest {
 protected:
  // The screen is shown in the window in the constructor, so every test starts with its views
  // loaded and on screen.
  DriverTest() : screen_(std::make_shared<StartScreen>()) { showInWindow(screen_); }
  std::shared_ptr<StartScreen> screen_;
  Driver driver_;
};

TEST_F(DriverTest, DumpListsTheVisibleViews) {
  // The hidden label is left out of the dump. Each line is indented two spaces per level of depth,
  // and each kind of view adds its own attributes after the frame.
  EXPECT_EQ(driver_.dump(),
            "Window frame={{0, 0}, {320, 568}}\n"
            "  View frame={{0, 0}, {320, 568}}\n"
            "    Label frame={{20, 40}, {280, 30}} tag=1 text=\"Welcome\"\n"
            "    Button frame={{20, 100}, {120, 44}} title=\"Start\" accessibility=\"start-button\"\n"
            "    TextField frame={{20, 160}, {280, 30}} text=\"\" placeholder=\"Your name\"\n");
  // Lookups by text skip hidden views, just as the dump does.
  EXPECT_EQ(driver_.findByText("Hidden"), nullptr);
  EXPECT_EQ(driver_.findByTag(1), screen_->view()->viewWithTag(1));
}

TEST_F(DriverTest, DumpNamesWhatAnImageViewShows) {
  struct Case {
    const char* name;
    std::shared_ptr<Image> image;
    std::string expected;
  };
  const std::vector<std::uint8_t> pixels(3 * 2 * 4, 0xFF);
  const Case cases[] = {
      {"empty", nullptr, "ImageView frame={{0, 0}, {40, 40}}\n"},
      {"made from data, as a loaded picture", Image::imageWithPixels(3, 2, pixels),
       "ImageView frame={{0, 0}, {40, 40}} image=\"3x2px\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
    view->setImage(c.image);
    // An image view without an image dumps only its frame. With an image, the dump adds the
    // image's pixel size, here 3 by 2.
    EXPECT_EQ(ScreenDump::dump(*view), c.expected);
  }
}

TEST_F(DriverTest, TapFoundByTextReachesTheActionAndTheAlertAnswersTheDelegate) {
  ASSERT_TRUE(driver_.tapText("Start"));
  EXPECT_EQ(screen_->log, (Log{"start"}));
  auto& alerts = Application::sharedApplication()->presentedAlerts();
  ASSERT_EQ(alerts.prompts().size(), 1u);
  auto alert = alerts.front();
  EXPECT_EQ(alert->promptTitle(), "Ready?");
  EXPECT_EQ(alert->promptMessage(), "The exam begins now.");
  // The cancel button title comes first, followed by the other titles in the order given.
  EXPECT_EQ(alert->promptButtonTitles(), (std::vector<std::string>{"Cancel", "Begin"}));
  EXPECT_NE(ScreenDump::dumpKeyWindow().find(
                "Alert title=\"Ready?\" message=\"The exam begins now.\" buttons=[\"Cancel\",\"Begin\"]"),
            std::string::npos);

  ASSERT_TRUE(driver_.pressAlertButton("Begin"));
  // Pressing "Begin" calls the click delegate method and then the dismiss delegate method, both
  // with index 1.
  EXPECT_EQ(screen_->log, (Log{"start", "clicked Begin", "dismissed 1"}));
  EXPECT_TRUE(alerts.prompts().empty());
  EXPECT_EQ(alerts.history().size(), 1u);
  // The alert has moved from prompts into history, so no alert is showing and a second press
  // fails.
  EXPECT_FALSE(driver_.pressAlertButton("Begin"));

  // The same button is reached through its accessibility label.
  EXPECT_TRUE(driver_.tapAccessibilityLabel("start-button"));
  EXPECT_EQ(screen_->log.back(), "start");
}

TEST_F(DriverTest, AButtonWithoutATitleIsFoundByTheCaptionInsideIt) {
  // An icon button: no title, a caption label of its own that takes no touches.
  auto iconButton = Button::buttonWithType(ButtonType::Custom);
  iconButton->setFrame(Rect(200, 100, 35, 49));
  auto caption = Label::create(Rect(0, 28, 35, 18));
  caption->setText("Hand in");
  caption->setUserInteractionEnabled(false);
  iconButton->addSubview(caption);
  iconButton->addTarget(screen_.get(), [this](Control&) { screen_->log.push_back("hand in"); },
                        kControlEventTouchUpInside);
  screen_->view()->addSubview(iconButton);
  EXPECT_EQ(ScreenDump::dumpKeyWindow().find("Hand in"), std::string::npos);  // the dump keeps the caption out

  // The caption takes no touches, so tapping where the caption is lands on the button that
  // contains it, and the button's action runs.
  ASSERT_TRUE(driver_.tapText("Hand in"));
  EXPECT_EQ(screen_->log, (Log{"hand in"}));

  // A hidden caption is not found.
  caption->setHidden(true);
  EXPECT_FALSE(driver_.tapText("Hand in"));
  EXPECT_EQ(screen_->log.size(), 1u);
}

TEST_F(DriverTest, TypingGoesToTheFieldFoundByItsPlaceholder) {
  // The field is found by its placeholder. Typing gives it focus first, and the UTF-8 text,
  // including a CJK character, is stored unchanged.
  ASSERT_TRUE(driver_.typeText(driver_.findByText("Your name"), "Lin 林"));
  EXPECT_EQ(screen_->name->text(), "Lin 林");
  EXPECT_TRUE(screen_->name->isFirstResponder());
  // Once the field has text, its typed text also finds it.
  EXPECT_EQ(driver_.findByText("Lin 林"), screen_->name);
  EXPECT_FALSE(driver_.typeText(driver_.findByTag(1), "x"));  // a label takes no typing
}

TEST_F(DriverTest, ACoveredViewIsNotTheOneTapped) {
  auto cover = View::create(Rect(0, 0, 320, 568));
  window_->addSubview(cover);
  // The tap still counts as done because "Start" is found and a tap is delivered. However, the
  // full-screen view added on top of the window receives it, so the button's action never runs.
  EXPECT_TRUE(driver_.tapText("Start"));
  EXPECT_TRUE(screen_->log.empty());
}

TEST_F(DriverTest, AMatchScrolledOutOfSightGivesWayToTheOneOnScreen) {
  // Two pages of a paging area show the same row; the second page, later in
  // the tree, lies out of sight until the area is scrolled to it.
  auto pages = std::make_shared<ScrollView>(Rect(0, 200, 320, 200));
  pages->setContentSize(Size{640, 200});
  Log log;
  for (int page = 0; page < 2; ++page) {
    auto row = Button::buttonWithType(ButtonType::Custom);
    row->setFrame(Rect(320.0 * page, 0, 320, 100));
    auto title = Label::create(Rect(10, 10, 300, 20));
    title->setText("Row");
    row->addSubview(title);
    row->addTarget(screen_.get(), [&log, page](Control&) { log.push_back("page " + std::to_string(page)); },
                   kControlEventTouchUpInside);
    pages->addSubview(row);
  }
  screen_->view()->addSubview(pages);

  ASSERT_TRUE(driver_.tapText("Row"));
  // At offset 0 only page 0 lies in the 320-point-wide area, so its row is chosen even though page
  // 1's row has the same text.
  EXPECT_EQ(log, (Log{"page 0"}));

  pages->setContentOffset(Point{320, 0});
  ASSERT_TRUE(driver_.tapText("Row"));
  // At offset 320, page 1 fills the area and page 0 is out of sight, so the later match is chosen.
  EXPECT_EQ(log, (Log{"page 0", "page 1"}));

  // Scrolled to where neither page shows, no row is there to tap.
  pages->setContentSize(Size{1280, 200});
  pages->setContentOffset(Point{960, 0});
  // With content 1280 wide and offset 960, the visible range is 960 to 1280. Both pages lie within
  // 0 to 640, so no row is on screen.
  EXPECT_FALSE(driver_.tapText("Row"));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(DriverTest, SwipeDragAndLongPressGoThroughTheWindow) {
  Log log;
  auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { log.push_back("swiped back"); });
  screen_->view()->addGestureRecognizer(swipe);
  auto hold = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
    // Only the Began state is logged, so one long press adds a single "held".
    if (r.state() == GestureRecognizerState::Began) log.push_back("held");
  });
  // Labels take no touches by default, so the title is enabled before it gets the long-press
  // recognizer.
  screen_->view()->viewWithTag(1)->setUserInteractionEnabled(true);
  screen_->view()->viewWithTag(1)->addGestureRecognizer(hold);
  EXPECT_TRUE(driver_.swipe(screen_->view(), kSwipeDirectionRight));
  EXPECT_TRUE(driver_.swipe(screen_->view(), kSwipeDirectionLeft));
  EXPECT_TRUE(driver_.longPress(driver_.findByText("Welcome")));
  // Only the rightward swipe is recognised. The leftward swipe call still returns true but adds
  // nothing to the log.
  EXPECT_EQ(log, (Log{"swiped back", "held"}));

  auto scroll = std::make_shared<ScrollView>(Rect(0, 300, 320, 200));
  scroll->setContentSize(Size{320, 1000});
  auto row = Label::create(Rect(0, 0, 320, 40));
  row->setText("Row");
  scroll->addSubview(row);
  screen_->view()->addSubview(scroll);
  EXPECT_TRUE(driver_.drag(driver_.findByText("Row"), Point{0, -120}));
  // Dragging the content up 120 points scrolls it down by the same amount, so the offset becomes
  // 120.
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));

  // A vertical list inside a horizontally paging area: a sideways drag on
  // the list moves the area, a vertical one the list.
  auto pages = std::make_shared<ScrollView>(Rect(0, 0, 320, 300));
  pages->setContentSize(Size{960, 300});
  pages->setPagingEnabled(true);
  auto list = std::make_shared<ScrollView>(Rect(320, 0, 320, 300));
  list->setContentSize(Size{320, 900});
  auto item = Label::create(Rect(0, 0, 320, 40));
  item->setText("Item");
  list->addSubview(item);
  pages->addSubview(list);
  pages->setContentOffset(Point{320, 0});
  scroll->removeFromSuperview();
  screen_->view()->addSubview(pages);
  EXPECT_TRUE(driver_.drag(driver_.findByText("Item"), Point{-200, 0}, Point{-600, 0}));
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !pages->isScrollAnimating(); }));
  // The sideways drag moves the paging area rather than the list inside it. Once the scroll
  // animation ends, the area rests one page on, at 640, and the list has not moved.
  EXPECT_EQ(pages->contentOffset(), (Point{640, 0}));
  EXPECT_EQ(list->contentOffset(), (Point{0, 0}));
  pages->setContentOffset(Point{320, 0});
  EXPECT_TRUE(driver_.drag(driver_.findByText("Item"), Point{0, -100}));
  EXPECT_EQ(list->contentOffset(), (Point{0, 100}));
  // A vertical drag of −100 scrolls only the inner list, to offset 100, and leaves the paging area
  // at 320.
  EXPECT_EQ(pages->contentOffset(), (Point{320, 0}));
  EXPECT_FALSE(driver_.tap(nullptr));
}

TEST_F(DriverTest, AnActionThatCannotBeDoneSaysWhy) {
  // A row on a page scrolled out of sight.
  auto pages = std::make_shared<ScrollView>(Rect(0, 300, 320, 100));
  pages->setContentSize(Size{640, 100});
  // The row sits at x = 320 in a 320-wide area scrolled to 0, so it exists but is out of sight.
  auto row = Label::create(Rect(320, 0, 320, 40));
  row->setText("Far row");
  pages->addSubview(row);
  screen_->view()->addSubview(pages);
  auto detached = Label::create(Rect(0, 0, 10, 10));
  struct Case {
    const char* name;
    std::function<bool(Driver&)> act;
    const char* failure;  // "" for an action that succeeds
  };
  // Cases run in order against one driver. The "no alert" cases run before Start is tapped, and
  // the two alert-button cases depend on the alert that the Start tap shows. A successful action
  // must leave failure() empty.
  const Case cases[] = {
      {"no such text", [](Driver& d) { return d.tapText("Nowhere"); }, "nothing on screen reads \"Nowhere\""},
      {"a hidden text", [](Driver& d) { return d.tapText("Hidden"); }, "nothing on screen reads \"Hidden\""},
      {"out of reach", [](Driver& d) { return d.tapText("Far row"); },
       "\"Far row\" is out of reach (scrolled out of sight)"},
      {"no such tag", [](Driver& d) { return d.tapTag(77); }, "no view on screen has tag 77"},
      {"no such label", [](Driver& d) { return d.tapAccessibilityLabel("nope"); },
       "no view on screen is labelled \"nope\""},
      {"no view", [](Driver& d) { return d.tap(nullptr); }, "no view to tap"},
      {"not in the window", [&](Driver& d) { return d.tap(detached); }, "the Label is not in the window on screen"},
      {"nothing to swipe", [](Driver& d) { return d.swipe(nullptr, kSwipeDirectionLeft); }, "no view to swipe"},
      {"nothing to drag", [](Driver& d) { return d.drag(nullptr, Point{0, 10}); }, "no view to drag"},
      {"no input", [](Driver& d) { return d.typeText(nullptr, "x"); }, "no text input to type into"},
      {"not an input", [](Driver& d) { return d.typeText(d.findByTag(1), "x"); },
       "the Label of tag 1 is not a text input"},
      {"no alert", [](Driver& d) { return d.pressAlertButton("OK"); }, "no alert is showing"},
      {"no movie", [](Driver& d) { return d.endMoviePlayback(); }, "no movie is playing"},
      {"a tap that shows the alert", [](Driver& d) { return d.tapText("Start"); }, ""},
      {"no such button", [](Driver& d) { return d.pressAlertButton("OK"); },
       "the alert \"Ready?\" has no button \"OK\" (its buttons: \"Cancel\", \"Begin\")"},
      {"the alert's button", [](Driver& d) { return d.pressAlertButton("Begin"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An action reports success exactly when its expected failure text is empty.
    EXPECT_EQ(c.act(driver_), *c.failure == '\0');
    EXPECT_EQ(driver_.failure(), c.failure);
  }
}

TEST(ActionSheetTest, ButtonOrderAndDelegate) {
  struct Delegate final : ActionSheetDelegate {
    long clicked = -1;
    void actionSheetClickedButtonAtIndex(ActionSheet&, long index) override { clicked = index; }
  };
  Application::reset();
  auto delegate = std::make_shared<Delegate>();
  auto sheet = std::make_shared<ActionSheet>("Share", delegate, "Cancel", "Delete",
                                             std::vector<std::string>{"Mail", "Message"});
  // Buttons are numbered with the destructive button first, then the other buttons, and the cancel
  // button last: Delete 0, Mail 1, Message 2, Cancel 3.
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  // The sheet is passed nullptr as the view to show in, yet pressing its button below succeeds.
  sheet->showInView(nullptr);
  ASSERT_TRUE(Application::sharedApplication()->presentedAlerts().pressButton("Message"));
  EXPECT_EQ(delegate->clicked, 2);
  EXPECT_FALSE(sheet->isVisible());
  // The shared application is reset before and after this test, since this test does not use the
  // fixture.
  Application::reset();
}

}  // namespace
}  // namespace talvenor::platform::testing
