/*
 * Drives view controllers through the fixture's key window and records their callbacks with
 * LoggingController. Each test compares the exact order of load, appearance and containment
 * callbacks for a root controller, navigation push and pop, modal presentation, manual child
 * containment and tab switching. Animated transitions are unfinished when the call returns, so
 * tests wait with runUntil for the transition or completion block before checking the later
 * callbacks. Frames are compared against the 320 by 568 screen the fixture resets to.
 */
#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

using ControllerTest = UiTest;

// The view loads lazily: isViewLoaded stays false and nothing is logged until the window needs the
// root's view.
TEST_F(ControllerTest, ViewLoadsOnFirstUseAndTheWindowShowsTheRoot) {
  Log log;
  auto root = std::make_shared<LoggingController>("A", &log);
  EXPECT_FALSE(root->isViewLoaded());
  showInWindow(root);
  EXPECT_EQ(log, (Log{"A viewDidLoad", "A viewWillAppear", "A viewDidAppear"}));
  EXPECT_EQ(root->view()->window(), window_);
  EXPECT_EQ(root->view()->frame(), Rect(0, 0, 320, 568));
  // The responder chain runs from the view to its controller, then to the window.
  EXPECT_EQ(root->view()->nextResponder(), root);
  EXPECT_EQ(root->nextResponder(), window_);
  EXPECT_EQ(Application::sharedApplication()->keyWindow(), window_);
}

TEST_F(ControllerTest, PushAndPopGiveTheCallbacksInOrder) {
  Log log;
  auto a = std::make_shared<LoggingController>("A", &log);
  auto b = std::make_shared<LoggingController>("B", &log);
  // The navigation controller adopts its root as a child, so both containment callbacks come
  // before the root's view loads.
  auto nav = NavigationController::create(a);
  showInWindow(nav);
  EXPECT_EQ(log, (Log{"A willMoveToParent", "A didMoveToParent", "A viewDidLoad", "A viewWillAppear",
                      "A viewDidAppear"}));
  log.clear();

  nav->pushViewController(b, true);
  // An animated push logs up to viewWillAppear at once; the rest waits for the transition to end.
  EXPECT_EQ(log, (Log{"B willMoveToParent", "B viewDidLoad", "A viewWillDisappear", "B viewWillAppear"}));
  EXPECT_TRUE(nav->isInTransition());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !nav->isInTransition(); }));
  // B's didMoveToParent comes only after the transition, after both did-callbacks.
  EXPECT_EQ(log, (Log{"B willMoveToParent", "B viewDidLoad", "A viewWillDisappear", "B viewWillAppear",
                      "A viewDidDisappear", "B viewDidAppear", "B didMoveToParent"}));
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(b->navigationController(), nav);
  // The covered controller's view leaves the window once the push finishes.
  EXPECT_FALSE(a->view()->window());

  log.clear();
  // An unanimated pop returns the popped controller and logs everything at once, with B's
  // willMoveToParent(nil) first and didMoveToParent(nil) last.
  EXPECT_EQ(nav->popViewControllerAnimated(false), b);
  EXPECT_EQ(log, (Log{"B willMoveToParent(nil)", "B viewWillDisappear", "A viewWillAppear", "B viewDidDisappear",
                      "A viewDidAppear", "B didMoveToParent(nil)"}));
  // With only the root left, popping returns null.
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);
}

TEST_F(ControllerTest, PopToAControllerSkipsTheOnesBetween) {
  Log log;
  auto a = std::make_shared<LoggingController>("A", &log);
  auto b = std::make_shared<LoggingController>("B", &log);
  auto c = std::make_shared<LoggingController>("C", &log);
  auto nav = NavigationController::create(a);
  showInWindow(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  log.clear();
  // B was not on screen, so popping from C to A gives B no appearance callbacks, only its two
  // containment callbacks.
  auto popped = nav->popToRootViewControllerAnimated(false);
  ASSERT_EQ(popped.size(), 2u);
  // The popped list ends with the controller that was on top.
  EXPECT_EQ(popped.back(), c);
  EXPECT_EQ(log, (Log{"B willMoveToParent(nil)", "C willMoveToParent(nil)", "C viewWillDisappear",
                      "A viewWillAppear", "C viewDidDisappear", "A viewDidAppear", "B didMoveToParent(nil)",
                      "C didMoveToParent(nil)"}));
}

TEST_F(ControllerTest, NavigationBarShowsTheTitlesControllersSetAsTheyLoad) {
  struct Titled final : ViewController {
    explicit Titled(std::string t) : text(std::move(t)) {}
    // The title is set only when the view loads, so the bar must read it after loading rather than
    // at the push.
    void viewDidLoad() override { setTitle(text); }
    std::string text;
  };
  auto nav = NavigationController::create(std::make_shared<Titled>("Accounts"));
  showInWindow(nav);
  EXPECT_EQ(nav->navigationBar()->topItem()->title(), "Accounts");
  nav->pushViewController(std::make_shared<Titled>("Sign in"), false);
  EXPECT_EQ(nav->navigationBar()->topItem()->title(), "Sign in");
  // The previous controller's item becomes the back item.
  EXPECT_EQ(nav->navigationBar()->backItem()->title(), "Accounts");
}

TEST_F(ControllerTest, HiddenNavigationBarGivesTheWholeViewToTheTop) {
  auto a = std::make_shared<ViewController>();
  auto nav = NavigationController::create(a);
  showInWindow(nav);
  // Under a shown navigation bar the top controller starts at y = 64 and gets 568 - 64 = 504
  // points.
  EXPECT_EQ(a->view()->frame(), Rect(0, 64, 320, 504));
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 568));
  // Hiding the bar takes it out of the view hierarchy and gives the top controller the whole
  // screen.
  EXPECT_FALSE(nav->navigationBar()->superview());
}

TEST_F(ControllerTest, ModalPresentAndDismissGiveTheCallbacksInOrder) {
  Log log;
  auto a = std::make_shared<LoggingController>("A", &log);
  auto m = std::make_shared<LoggingController>("M", &log);
  showInWindow(a);
  log.clear();
  bool presented = false;
  a->presentViewController(m, true, [&] { presented = true; });
  // Presenting logs the presented controller's load and both will-callbacks at once, before the
  // completion runs.
  EXPECT_EQ(log, (Log{"M viewDidLoad", "A viewWillDisappear", "M viewWillAppear"}));
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return presented; }));
  // Here the presented controller's viewDidAppear comes before the presenter's viewDidDisappear,
  // the reverse of the push order above.
  EXPECT_EQ(log, (Log{"M viewDidLoad", "A viewWillDisappear", "M viewWillAppear", "M viewDidAppear",
                      "A viewDidDisappear"}));
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_EQ(m->presentingViewController(), a);
  EXPECT_EQ(m->view()->window(), window_);
  // While the modal is up, the presenter's view is out of the window.
  EXPECT_FALSE(a->view()->window());

  log.clear();
  bool dismissed = false;
  m->dismissViewControllerAnimated(true, [&] { dismissed = true; });
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return dismissed; }));
  EXPECT_EQ(log, (Log{"M viewWillDisappear", "A viewWillAppear", "M viewDidDisappear", "A viewDidAppear"}));
  EXPECT_FALSE(a->presentedViewController());
  EXPECT_EQ(a->view()->window(), window_);
  EXPECT_FALSE(m->view()->window());

  // Not from a controller outside any window, and not twice at once.
  auto detached = std::make_shared<ViewController>();
  bool ran = false;
  // A controller whose view is in no window cannot present, and its completion must not run.
  detached->presentViewController(m, false, [&] { ran = true; });
  EXPECT_FALSE(detached->presentedViewController());
  a->presentViewController(m, false);
  // A second presentation while one is showing is ignored, and the first stays.
  a->presentViewController(std::make_shared<ViewController>(), false);
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_FALSE(ran);
}

TEST_F(ControllerTest, ADetachedHostGetsItsViewBackWhereItWas) {
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto host = std::make_shared<ViewController>();
  // The host's view is zero-sized and ignores touches, but it sits in the window, so the host may
  // present.
  host->view()->setFrame(Rect(0, 0, 0, 0));
  host->view()->setUserInteractionEnabled(false);
  window_->addSubview(host->view());
  auto dialog = std::make_shared<ViewController>();
  host->presentViewController(dialog, false);
  EXPECT_EQ(dialog->presentingViewController(), host);
  // The dialog's view goes on top of the window's subviews, not inside the host's view.
  EXPECT_EQ(window_->subviews().back(), dialog->view());
  dialog->dismissViewControllerAnimated(false);
  // After dismissal the window holds the root and the host again, in that order, and the host's
  // frame is unchanged.
  EXPECT_EQ(window_->subviews(), (std::vector<std::shared_ptr<View>>{root->view(), host->view()}));
  EXPECT_EQ(host->view()->frame(), Rect(0, 0, 0, 0));
  EXPECT_FALSE(dialog->view()->superview());
}

TEST_F(ControllerTest, ChildContainmentForwardsAppearanceUnlessTheContainerDoesItItself) {
  struct Case {
    const char* name;
    bool forwards;
    Log expected;
  } cases[] = {
      {"forwarding automatically", true,
       {"C willMoveToParent", "C viewDidLoad", "C viewWillAppear", "C viewDidAppear", "C didMoveToParent",
        "P viewWillDisappear", "C viewWillDisappear", "P viewDidDisappear", "C viewDidDisappear"}},
      {"forwarding itself", false,
       {"C willMoveToParent", "C viewDidLoad", "C viewWillAppear", "C viewDidAppear", "C didMoveToParent",
        "P viewWillDisappear", "C viewWillDisappear", "C viewDidDisappear", "P viewDidDisappear"}},
  };
  for (const Case& c : cases) {
    Log log;
    auto parent = std::make_shared<LoggingController>("P", &log);
    // With forwarding off, the parent does not pass appearance callbacks on, so the test sends
    // them to the child by hand with begin/endAppearanceTransition.
    parent->forwardsAppearance = c.forwards;
    auto child = std::make_shared<LoggingController>("C", &log);
    showInWindow(parent);
    log.clear();

    parent->addChildViewController(child);
    if (!c.forwards) child->beginAppearanceTransition(true, false);
    parent->view()->addSubview(child->view());
    if (!c.forwards) child->endAppearanceTransition();
    // addChildViewController gives the child its willMoveToParent, while didMoveToParent is left
    // to the caller, as here.
    child->didMoveToParentViewController(parent.get());

    // The parent goes away (a modal covers it, say).
    parent->beginAppearanceTransition(false, false);
    if (!c.forwards) child->beginAppearanceTransition(false, false);
    if (!c.forwards) child->endAppearanceTransition();
    // When forwarding, the parent's end sends its own viewDidDisappear before the child's; when
    // not, the child's manual end comes first, so P's is last.
    parent->endAppearanceTransition();
    EXPECT_EQ(log, c.expected) << c.name;
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
    // Removal mirrors adding: willMoveToParent(nil) by hand, then removeFromParentViewController.
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_FALSE(child->parentViewController());
  }
}

TEST_F(ControllerTest, TabBarControllerSwitchesTheShownController) {
  Log log;
  auto a = std::make_shared<LoggingController>("A", &log);
  auto b = std::make_shared<LoggingController>("B", &log);
  a->setTitle("First");
  b->setTitle("Second");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  showInWindow(tabs);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  log.clear();
  tabs->setSelectedIndex(1);
  // Switching tabs loads B lazily, and the old tab's viewDidDisappear comes before the new tab's
  // viewDidAppear.
  EXPECT_EQ(log, (Log{"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "A viewDidDisappear",
                      "B viewDidAppear"}));
  EXPECT_EQ(tabs->selectedViewController(), b);
  EXPECT_EQ(b->tabBarController(), tabs);
  EXPECT_EQ(tabs->tabBar()->selectedItem(), b->tabBarItem());
  // The shown controller's view stops above the tab bar.
  EXPECT_EQ(b->view()->frame(), Rect(0, 0, 320, 568 - kTabBarHeight));
  // An index past the end is ignored, and the selection stays at 1.
  tabs->setSelectedIndex(7);
  EXPECT_EQ(tabs->selectedIndex(), 1u);

  // A tap on a tab asks the delegate first.
  struct Refusing final : TabBarControllerDelegate {
    Log asked;
    // Records each controller asked about and refuses only the one titled Second.
    bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController& c) override {
      asked.push_back(c.title());
      return c.title() != "Second";
    }
  } delegate;
  tabs->setDelegate(&delegate);
  Driver driver;
  ASSERT_TRUE(driver.tapText("First"));
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  // The tap is refused, so the selection and the tab bar's selected item stay on the first tab.
  ASSERT_TRUE(driver.tapText("Second"));
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(delegate.asked, (Log{"First", "Second"}));
  EXPECT_EQ(tabs->tabBar()->selectedItem(), a->tabBarItem());
  tabs->setDelegate(nullptr);

  b->tabBarItem()->setBadgeValue("3");
  // The badge shows in the driver's dump as a Label with text 3; the match covers the whole line,
  // indent and frame included, so any change to badge layout breaks it.
  EXPECT_NE(driver.dump().find("    Label frame={{290, 2}, {24, 18}} text=\"3\"\n"), std::string::npos);
}

TEST_F(ControllerTest, RotationQuestionsFollowTheSystemVersion) {
  struct Rotating : ViewController {
    unsigned supportedInterfaceOrientations() const override { return kInterfaceOrientationMaskPortrait; }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const override { return true; }
  };
  auto controller = std::make_shared<Rotating>();
  // Under the default system version the portrait-only mask refuses landscape; at 5.1 the answer
  // comes from shouldAutorotateToInterfaceOrientation, which accepts.
  EXPECT_FALSE(controller->rotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  Device::currentDevice().setSystemVersion("5.1");
  EXPECT_TRUE(controller->rotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(controller->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
}

}  // namespace
}  // namespace talvenor::platform::testing
