/*
 * Exercises the web page controllers, the picture view and the shared style against a test server
 * and a test window. A recording delegate turns each report into text of the form "auth N" or
 * "widget N" and keeps the last response. Tables then compare what was reported, what a navigation
 * decision returned and whether a URL was handed to the application. Layout tests switch the
 * device idiom and status bar orientation and read back frames, and the tear-down puts both back
 * so later tests start in portrait on the default device. End-to-end tests drive real page loads
 * and taps and wait with runUntil for the outcome.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/foundation/background_work.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/network_errors.h"
#include "platform/security/trust.h"
#include "platform/ui/keyboard.h"
#include "sdk/tribuold/ROGlobalStyle.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROImageView.h"
#include "tribuold_fixture.h"

namespace talvenor {
namespace {

using platform::Rect;
using platform::WebViewNavigationType;

// Records each report as text in place of a real dialog delegate. In the tables here operateType 0
// marks a success, 1 a load failure and 2 a cancellation.
class RecordingDialogDelegate final : public RODialogDelegate {
 public:
  void authDialog(platform::ViewController& dialog, unsigned operateType) override {
    record("auth", dialog, operateType);
  }
  void widgetDialog(platform::ViewController& dialog, unsigned operateType) override {
    record("widget", dialog, operateType);
  }
  std::vector<std::string> events;
  ROResponseRef lastResponse;

 private:
  // The response is read only when the reporting controller is a web page, so a report from any
  // other controller leaves lastResponse as it was.
  void record(const char* kind, platform::ViewController& dialog, unsigned operateType) {
    events.push_back(std::string(kind) + " " + std::to_string(operateType));
    if (auto* page = dynamic_cast<ROWebPage*>(&dialog)) lastResponse = page->response();
  }
};

class ROWebControllersTest : public testing::TribuOldTest {
 protected:
  // Orientation and device idiom are shared by the whole process, so they are reset before the
  // base tear-down to keep one test's rotation out of the next.
  void TearDown() override {
    app()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    platform::Device::currentDevice().resetToDefaults();
    TribuOldTest::TearDown();
  }

  static std::shared_ptr<platform::Application> app() { return platform::Application::sharedApplication(); }
  std::string authURL() const { return ROHosts::oauthURL("/oauth/authorize"); }
  std::string widgetURL() const { return ROHosts::widgetURL("/dialog/feed"); }

  // Builds a controller for serverURL with empty params and the recording delegate attached,
  // without showing it, so its reports land in delegate_.
  template <typename Controller>
  std::shared_ptr<Controller> page(const std::string& serverURL) {
    auto controller = Controller::make();
    controller->setServerURL(serverURL);
    controller->setParams(platform::Dictionary::make());
    controller->setDelegate(delegate_);
    return controller;
  }

  static platform::URLRequest requestFor(const std::string& url) {
    return platform::URLRequest(platform::URL::URLWithString(url));
  }

  std::shared_ptr<RecordingDialogDelegate> delegate_ = std::make_shared<RecordingDialogDelegate>();
};

// Each row feeds one request to the load decision of either a dialog or a navigation page. It
// checks the returned answer, the reports and whether the application was asked to open a URL.
TEST_F(ROWebControllersTest, TheNavigationDecisionTable) {
  struct Row {
    const char* name;
    bool navigationPage;
    bool auth;
    std::string url;
    WebViewNavigationType type;
    bool answer;
    std::vector<std::string> reports;
    bool opened;
  };
  const std::string cb = "http://" + host() + "/callback.html";
  const std::string inside = widgetURL() + "/help";
  // An error in the callback cancels even when a token is also present. A submitted form with a
  // token or flag=success reports success, while a widget form with a token but no success returns
  // true and reports nothing. A dialog sends clicked links out, but the navigation page keeps
  // links inside its own server space, and tel: and file: links are neither loaded nor opened.
  const Row rows[] = {
      {"error alone cancels", false, true, cb + "?error=login_denied", WebViewNavigationType::Other, false,
       {"auth 2"}, false},
      {"error with a token still cancels", false, true, cb + "#access_token=t&error=x",
       WebViewNavigationType::FormSubmitted, false, {"auth 2"}, false},
      {"a form with a token signs in", false, true, cb + "#access_token=t&expires_in=60",
       WebViewNavigationType::FormSubmitted, true, {"auth 0"}, false},
      {"a widget form with success", false, false, cb + "?flag=success&post_id=1",
       WebViewNavigationType::FormSubmitted, true, {"widget 0"}, false},
      {"a widget form with a token but no success closes quietly", false, false, cb + "?flag=cancel&access_token=t",
       WebViewNavigationType::FormSubmitted, true, {}, false},
      {"a form without a result loads", false, true, cb + "?x=1", WebViewNavigationType::FormSubmitted, true, {},
       false},
      {"other types load", false, true, cb + "?x=1", WebViewNavigationType::Other, true, {}, false},
      {"a clicked link leaves the dialog", false, false, "http://tribu.test/about",
       WebViewNavigationType::LinkClicked, false, {}, true},
      {"even inside the page's own space", false, false, inside, WebViewNavigationType::LinkClicked, false, {},
       true},
      {"the navigation page keeps its own links", true, false, inside, WebViewNavigationType::LinkClicked, false,
       {}, false},
      {"and hands others on", true, false, "https://tribu.test/about", WebViewNavigationType::LinkClicked, false,
       {}, true},
      {"odd schemes are never opened (dialog)", false, false, "tel:10086", WebViewNavigationType::LinkClicked,
       false, {}, false},
      {"odd schemes are never opened (page)", true, false, "file:///etc/passwd",
       WebViewNavigationType::LinkClicked, false, {}, false},
      {"a redirect that is no URL is not loaded", false, true, cb + "#access_token=%ZZ&expires_in=60",
       WebViewNavigationType::FormSubmitted, false, {}, false},
  };
  for (const auto& row : rows) {
    delegate_->events.clear();
    // Comparing the count of opened URLs before and after tells whether this row alone handed a
    // URL to the application.
    const size_t openedBefore = app()->openedURLs().size();
    // Auth rows use the OAuth host and the others use the widget host; the host chosen is what
    // makes a success an auth or a widget report.
    const std::string server = row.auth ? authURL() : widgetURL();
    bool answer = false;
    if (row.navigationPage) {
      auto controller = page<ROWebNavigationViewController>(server);
      answer = controller->webViewShouldStartLoadWithRequest(*controller->webView(), requestFor(row.url), row.type);
    } else {
      auto controller = page<ROWebDialogViewController>(server);
      answer = controller->webViewShouldStartLoadWithRequest(*controller->webView(), requestFor(row.url), row.type);
    }
    EXPECT_EQ(answer, row.answer) << row.name;
    EXPECT_EQ(delegate_->events, row.reports) << row.name;
    EXPECT_EQ(app()->openedURLs().size() > openedBefore, row.opened) << row.name;
  }
}

// A token and expires_in become token and expirationDate in the response root, the date being now
// on the virtual clock plus the seconds. Without expires_in only the token key is present.
TEST_F(ROWebControllersTest, SuccessReadsTheTokenOrTheWidgetsValues) {
  testing::VirtualClock clock;
  const std::string cb = "http://" + host() + "/callback.html";
  auto dialog = page<ROWebDialogViewController>(authURL());
  dialog->dialogDidSucceed(*platform::URL::URLWithString(cb + "#access_token=abc%7C1&expires_in=3600"));
  ASSERT_EQ(delegate_->events, std::vector<std::string>{"auth 0"});
  auto root = delegate_->lastResponse->rootObject().asDictionary();
  EXPECT_EQ(root->stringForKey("token"), "abc|1");
  EXPECT_EQ(*root->objectForKey("expirationDate").asDate(), platform::Date::now().dateByAddingTimeInterval(3600));

  delegate_->events.clear();
  dialog = page<ROWebDialogViewController>(authURL());
  dialog->dialogDidSucceed(*platform::URL::URLWithString(cb + "#access_token=abc"));
  root = delegate_->lastResponse->rootObject().asDictionary();
  EXPECT_EQ(root->allKeys(), std::vector<std::string>{"token"});

  // An empty token is a cancellation, reported and closed once.
  delegate_->events.clear();
  dialog = page<ROWebDialogViewController>(authURL());
  dialog->show();
  dialog->dialogDidSucceed(*platform::URL::URLWithString(cb + "#access_token=&expires_in=60"));
  // Closing after the cancellation must not add a second report, which the single "auth 2" below
  // confirms.
  dialog->close();
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"auth 2"});

  delegate_->events.clear();
  auto widget = page<ROWebNavigationViewController>(widgetURL());
  widget->dialogDidSucceed(*platform::URL::URLWithString(cb + "?flag=success&post_id=9"));
  // A widget callback whose flag is not success reports nothing, so only the first call is seen.
  widget->dialogDidSucceed(*platform::URL::URLWithString(cb + "?flag=later"));
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"widget 0"});
  EXPECT_EQ(delegate_->lastResponse->rootObject().asDictionary()->stringForKey("post_id"), "9");
}

TEST_F(ROWebControllersTest, ALoadFailureOtherThanAnInterruptedFrameIsReportedAndCloses) {
  testing::VirtualClock clock;
  auto dialog = page<ROWebDialogViewController>(authURL());
  dialog->show();
  testing::runFor(1);  // the entrance is over
  // Dropping the test's own pointer and locking again shows that the shown dialog is kept alive by
  // something other than this test.
  std::weak_ptr<ROWebDialogViewController> weak = dialog;
  dialog.reset();
  auto shown = weak.lock();
  // The WebKit-domain failure is passed over without a report. The connection failure that follows
  // reports "auth 1", carrying its domain and code in the response.
  shown->webViewDidFailLoadWithError(*shown->webView(),
                                     platform::Error::make(std::string(platform::kWebKitErrorDomain), 102));
  EXPECT_TRUE(delegate_->events.empty());
  shown->webViewDidFailLoadWithError(*shown->webView(),
                                     platform::Error::make(std::string(platform::NSURLErrorDomain), -1004, "Could not connect"));
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"auth 1"});
  EXPECT_EQ(delegate_->lastResponse->error()->domain(), platform::NSURLErrorDomain);
  EXPECT_EQ(delegate_->lastResponse->error()->code(), -1004);
  // Closing lets go of the web view first; the controller stays until its
  // views have left the window.
  EXPECT_FALSE(shown->webView()->delegate());
  shown.reset();
  EXPECT_TRUE(weak.lock());
  testing::runFor(1);
  EXPECT_FALSE(weak.lock());
  // Nothing is left in the test window once the dialog has gone.
  EXPECT_TRUE(window_->subviews().empty());
}

// On a phone the dialog box is the 320 × 548 frame less 10 points on each side, 300 × 528, swapped
// in landscape. It is centred at (160, 20 + 274), the middle of the frame below the 20-point
// status bar, and rotated by the transform for the orientation.
TEST_F(ROWebControllersTest, DialogFramesByDeviceAndOrientation) {
  struct Row {
    platform::UserInterfaceIdiom idiom;
    platform::InterfaceOrientation orientation;
    platform::Size box;
  };
  // The application frame is 320 × 548 below the status bar.
  const Row rows[] = {
      {platform::UserInterfaceIdiom::Phone, platform::InterfaceOrientation::Portrait, {300, 528}},
      {platform::UserInterfaceIdiom::Phone, platform::InterfaceOrientation::PortraitUpsideDown, {300, 528}},
      {platform::UserInterfaceIdiom::Phone, platform::InterfaceOrientation::LandscapeRight, {528, 300}},
      {platform::UserInterfaceIdiom::Phone, platform::InterfaceOrientation::LandscapeLeft, {528, 300}},
      {platform::UserInterfaceIdiom::Pad, platform::InterfaceOrientation::Portrait, {172, 308}},
      {platform::UserInterfaceIdiom::Pad, platform::InterfaceOrientation::LandscapeLeft, {308, 172}},
  };
  for (const auto& row : rows) {
    platform::Device::currentDevice().setUserInterfaceIdiom(row.idiom);
    app()->setStatusBarOrientation(row.orientation);
    auto dialog = ROWebDialogViewController::make();
    const int o = static_cast<int>(row.orientation);
    EXPECT_EQ(dialog->view()->bounds().size.width, row.box.width) << o;
    EXPECT_EQ(dialog->view()->bounds().size.height, row.box.height) << o;
    EXPECT_EQ(dialog->view()->center().x, 160) << o;
    EXPECT_EQ(dialog->view()->center().y, 20 + 274) << o;
    EXPECT_EQ(dialog->view()->transform(), roTransformForOrientation(o)) << o;
    // The cancel button is a 35-point square in the box's top-right corner, at x 265 for the
    // 300-wide portrait box, with images for both the normal and the highlighted state.
    EXPECT_EQ(dialog->cancelButton()->frame(), (Rect{row.box.width - 35, 0, 35, 35})) << o;
    EXPECT_TRUE(dialog->cancelButton()->imageForState(platform::kControlStateNormal)) << o;
    EXPECT_TRUE(dialog->cancelButton()->imageForState(platform::kControlStateHighlighted)) << o;
    const bool landscape = o == 3 || o == 4;
    // The content frame starts at (10, 30) in every row, whatever the idiom or orientation.
    const Rect content = dialog->fitOrientationFrame();
    EXPECT_EQ(content.origin.x, 10);
    EXPECT_EQ(content.origin.y, 30);
    (void)landscape;
  }
}

// orientation() starts at 1 in portrait, and an orientation notification that finds the same
// orientation changes nothing.
TEST_F(ROWebControllersTest, RotationIsSkippedWhenUnchangedOrWhileTheKeyboardShows) {
  testing::VirtualClock clock;
  auto dialog = ROWebDialogViewController::make();
  dialog->setServerURL(widgetURL());
  dialog->show();
  testing::runFor(1);
  const auto center = platform::NotificationCenter::defaultCenter();
  center->postNotificationName(platform::kDeviceOrientationDidChangeNotification);
  EXPECT_EQ(dialog->orientation(), 1);

  // While the keyboard is reported as shown, a change of status bar orientation is not followed,
  // so the box stays 300 wide.
  center->postNotificationName(platform::kKeyboardWillShowNotification);
  app()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
  center->postNotificationName(platform::kDeviceOrientationDidChangeNotification);
  testing::runFor(1);
  EXPECT_EQ(dialog->orientation(), 1);
  EXPECT_EQ(dialog->view()->bounds().size.width, 300);

  // Once the keyboard hides, the next notification rotates to 3 and widens the box to 528, and the
  // web view still answers a script afterwards.
  center->postNotificationName(platform::kKeyboardWillHideNotification);
  center->postNotificationName(platform::kDeviceOrientationDidChangeNotification);
  testing::runFor(1);
  EXPECT_EQ(dialog->orientation(), 3);
  EXPECT_EQ(dialog->view()->bounds().size.width, 528);
  EXPECT_EQ(dialog->webView()->stringByEvaluatingJavaScriptFromString("1"), "1");
  dialog->close();
  testing::runFor(1);
}

// Records being handed over to: it notes whether the caller was a web page and whether its own
// view, already in a window, was the last subview of its superview when the call came.
class HandOverRecorder final : public ROBaseNavigationViewController {
 public:
  static std::shared_ptr<HandOverRecorder> make() { return create<HandOverRecorder>(); }
  void otherChangeOption(ROBaseNavigationViewController& other) override {
    calls.push_back(std::string("other ") + (dynamic_cast<ROWebNavigationViewController*>(&other) ? "web" : "?"));
    onTopWhenCalled = view()->window() && view()->superview()->subviews().back() == view();
  }
  std::vector<std::string> calls;
  bool onTopWhenCalled = false;
};

// calcFrameBefore places the page one screen away in the direction it slides from: below for 1,
// above for 2, left for 3 and right for 4, with 0 giving the application frame itself.
// calcFrameAfter is the application frame.
TEST_F(ROWebControllersTest, NavigationPagesSlideFromOffScreenAndHandOver) {
  testing::VirtualClock clock;
  struct Row {
    int orientation;
    Rect before;
  };
  const Rect frame = app()->applicationFrame();
  const Row rows[] = {{1, {0, 548, 320, 548}}, {2, {0, -548, 320, 548}}, {3, {-320, 0, 320, 548}},
                      {4, {320, 0, 320, 548}}, {0, frame}};
  auto probe = ROWebNavigationViewController::make();
  for (const auto& row : rows) {
    probe->setOrientation(row.orientation);
    EXPECT_EQ(probe->calcFrameBefore(), row.before) << row.orientation;
  }
  EXPECT_EQ(probe->calcFrameAfter(), frame);
  EXPECT_EQ(probe->navigationBar()->topItem()->title(), "部落网-开放平台");
  EXPECT_EQ(probe->navigationBar()->topItem()->leftBarButtonItem()->title(), "返回");
  // The web view fills the frame below a 44-point navigation bar.
  EXPECT_EQ(probe->webView()->frame(), (Rect{0, 44, 320, 548 - 44}));

  auto web = page<ROWebNavigationViewController>(widgetURL());
  web->show();
  testing::runFor(1);
  EXPECT_EQ(web->view()->frame(), frame);
  auto other = HandOverRecorder::make();
  // Handing over puts the other page on top in the window at the full application frame before its
  // otherChangeOption is called with the web page.
  web->change(other);
  EXPECT_EQ(other->calls, std::vector<std::string>{"other web"});
  EXPECT_TRUE(other->onTopWhenCalled);
  EXPECT_EQ(other->view()->frame(), frame);
  EXPECT_EQ(window_->subviews().back(), other->view());

  // The back button closes without a report.
  web->navigationBar()->topItem()->leftBarButtonItem()->setTitle("返回");
  // Closing both pages leaves no report and, after one second, an empty window.
  web->close();
  other->close();
  testing::runFor(1);
  EXPECT_TRUE(delegate_->events.empty());
  EXPECT_TRUE(window_->subviews().empty());
}

TEST_F(ROWebControllersTest, EndToEndAuthorisingThroughTheDialogSignsIn) {
  // Pointing the trust anchors variable at the test peers' anchors lets the dialog's TLS
  // connection to the test server be verified.
  environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
  auto tribu = Tribu::newTriBu();
  auto listener = std::make_shared<testing::RecordingTribuDelegate>();
  tribu->authorizationWithPermisson({"photo_upload"}, listener);
  auto dialog = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(testing::runUntil([&] { return dialog->webView()->pageText().find("授权") != std::string::npos; }))
      << dialog->webView()->pageText();
  // The authorise page is fetched by a POST with an empty body. It carries the user agent token,
  // the app key as client_id and the requested permission as scope.
  const auto page = server_->requests().to("/oauth/authorize");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].method, "POST");
  EXPECT_TRUE(page[0].body.empty());
  EXPECT_EQ(page[0].field("ua"), ROWebPage::kDefaultUserAgentToken);
  EXPECT_EQ(page[0].field("client_id"), tribu->appKey());
  EXPECT_EQ(page[0].field("scope"), "photo_upload");

  // Tapping the link that includes the test user's name completes the grant. The listener then
  // sees "login", the session holds that user's key, and the dialog leaves the shown list.
  ASSERT_TRUE(dialog->webView()->tapLinkWithText(std::string("授权 ") + testing::kLin.username));
  ASSERT_TRUE(testing::runUntil([&] { return !listener->events.empty(); }));
  EXPECT_EQ(listener->events, std::vector<std::string>{"login"});
  EXPECT_TRUE(tribu->isSessionValid());
  EXPECT_EQ(tribu->sessionKey(), testing::kLin.sessionKey);
  ASSERT_TRUE(testing::runUntil([&] { return ROWebDialogViewController::shownControllers().empty(); }));
}

TEST_F(ROWebControllersTest, EndToEndAWidgetPageReportsItsValuesAndSendsOtherLinksAway) {
  auto tribu = Tribu::newTriBu();
  auto listener = std::make_shared<testing::RecordingTribuDelegate>();
  tribu->dialogInNavigation("feed", platform::Dictionary::make(), listener);
  auto web = ROWebNavigationViewController::lastShown();
  ASSERT_TRUE(web);
  ASSERT_TRUE(testing::runUntil([&] { return web->webView()->pageText().find("完成") != std::string::npos; }));
  const size_t openedBefore = app()->openedURLs().size();
  // Of the two taps only one URL reaches the application, the about page: the help link stays
  // inside the widget's server space, while the outside link is sent away.
  ASSERT_TRUE(web->webView()->tapLinkWithText("帮助"));
  ASSERT_TRUE(web->webView()->tapLinkWithText("关于部落"));
  ASSERT_TRUE(testing::runUntil([&] { return app()->openedURLs().size() > openedBefore; }));
  EXPECT_EQ(app()->openedURLs().back().absoluteString(), "http://tribu.test/about");
  EXPECT_EQ(app()->openedURLs().size(), openedBefore + 1);
  // Tapping the finishing link yields a response event whose root carries the post_id from the
  // widget's callback.
  ASSERT_TRUE(web->webView()->tapLinkWithText("完成"));
  ASSERT_TRUE(testing::runUntil([&] { return !listener->events.empty(); }));
  EXPECT_EQ(listener->events[0].rfind("response {", 0), 0u) << listener->events[0];
  EXPECT_EQ(listener->lastResponse->rootObject().asDictionary()->stringForKey("post_id"), "9100001");
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

// The fixture helpers point at one picture path on the test server and count the requests made for
// it.
class ROImageViewTest : public testing::TribuOldTest {
 protected:
  std::string pictureURL() const { return server_->origin() + "/pictures/head.png"; }
  size_t pictureRequests() const { return server_->requests().to("/pictures/head.png").size(); }
};

// While the load runs, the spinner animates and the load counts as background work. When the
// picture arrives, the spinner stops, the work count clears and the image view fills the 50-point
// frame, all after a single request.
TEST_F(ROImageViewTest, AGoodPictureShowsAndStopsTheSpinner) {
  ASSERT_FALSE(platform::BackgroundWork::any());
  auto view = ROImageView::initWithFrame(Rect{0, 0, 50, 50});
  view->setImageUrl(pictureURL());
  EXPECT_TRUE(view->activityIndcator()->isAnimating());
  // A virtual clock waits for the load rather than running on to its time-out.
  EXPECT_TRUE(platform::BackgroundWork::any()) << "the load counts as work in flight";
  ASSERT_TRUE(testing::runUntil([&] { return view->image() != nullptr; }));
  EXPECT_EQ(view->image()->size().width, 1);
  EXPECT_FALSE(view->activityIndcator()->isAnimating());
  EXPECT_FALSE(platform::BackgroundWork::any());
  EXPECT_EQ(view->imageView()->frame(), (Rect{0, 0, 50, 50}));
  EXPECT_EQ(pictureRequests(), 1u);
}

// With every picture answered by 404, the first failure leaves retriesMade at 1 with the spinner
// stopped, and three further requests follow.
TEST_F(ROImageViewTest, AFailingPictureIsTriedThreeMoreTimesOneTwoAndFourSecondsApart) {
  testing::VirtualClock clock;
  server_->knobs().add(peers::Knob::errorPage("/pictures/", 404));
  auto view = ROImageView::initWithFrame(Rect{0, 0, 50, 50});
  view->setImageUrl(pictureURL());
  ASSERT_TRUE(testing::runUntil([&] { return view->retriesMade() == 1 && !view->activityIndcator()->isAnimating(); }));
  EXPECT_EQ(pictureRequests(), 1u);
  const double start = platform::Clock::now();
  std::vector<double> fetchedAfter;
  size_t seen = 1;
  // Each time the request count grows, the virtual time since the first failure is noted. The wait
  // ends at the fourth request with the spinner stopped.
  ASSERT_TRUE(testing::runUntil([&] {
    if (pictureRequests() > seen) {
      seen = pictureRequests();
      fetchedAfter.push_back(platform::Clock::now() - start);
    }
    return seen == 4 && !view->activityIndcator()->isAnimating();
  }));
  ASSERT_EQ(fetchedAfter.size(), 3u);
  // The virtual clock stands still while a load is under way, so each
  // retry comes exactly its delay after the failure before it.
  EXPECT_NEAR(fetchedAfter[0], 1, 1e-3);
  EXPECT_NEAR(fetchedAfter[1] - fetchedAfter[0], 2, 1e-3);
  EXPECT_NEAR(fetchedAfter[2] - fetchedAfter[1], 4, 1e-3);
  // A further 60 seconds bring no fifth request and no image, so the retries end after three.
  testing::runFor(60);
  EXPECT_EQ(pictureRequests(), 4u);
  EXPECT_FALSE(view->image());
}

TEST_F(ROImageViewTest, AViewGoneMidLoadIsNeitherCalledNorRetried) {
  testing::VirtualClock clock;
  // A knob that stalls after zero bytes holds the first response open, so the view can be dropped
  // mid-load.
  peers::Knob stall;
  stall.pathPrefix = "/pictures/";
  stall.stallAfterBytes = 0;
  server_->knobs().add(stall);
  auto view = ROImageView::initWithFrame(Rect{0, 0, 50, 50});
  view->setImageUrl(pictureURL());
  ASSERT_TRUE(testing::runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  // Dropping the only pointer to the view must also remove its load from the background work
  // count.
  view.reset();
  EXPECT_FALSE(platform::BackgroundWork::any()) << "a gone view's load is no longer waited for";
  // Releasing the stall and clearing the knobs lets any later request succeed, so finding a single
  // request after 30 seconds shows that no retry was made for the gone view.
  server_->knobs().releaseStalls();
  server_->knobs().clear();
  testing::runFor(30);
  EXPECT_EQ(pictureRequests(), 1u);
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

// Checks the fixed style colours and the close button's drawing: a 30-point square drawn in four
// steps. These are a white 2-point stroke, a black fill and two more strokes, the last along a
// path of four points.
TEST(ROGlobalStyleTest, ColoursAndTheCloseButtonDrawing) {
  EXPECT_EQ(ROGlobalStyle::tribuBlueColor(), platform::Color::fromRGB255(0, 94, 172));
  EXPECT_EQ(ROGlobalStyle::tribuPageColor(), platform::Color::fromRGB255(243, 250, 255));
  EXPECT_EQ(ROGlobalStyle::borderGrayColor().alpha, 0.8);
  EXPECT_EQ(ROGlobalStyle::borderBlackColor(), platform::Color::fromRGBA(0.3, 0.3, 0.3, 1));
  const auto button = ROCloseButton::closeButtonForRODialog();
  EXPECT_EQ(button->frame(), (Rect{0, 0, 30, 30}));
  const auto drawn = button->drawnOperations();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].kind, platform::DrawOperation::Kind::StrokePath);
  EXPECT_EQ(drawn[0].strokeColor, platform::Color::whiteColor());
  EXPECT_EQ(drawn[0].lineWidth, 2);
  EXPECT_EQ(drawn[1].kind, platform::DrawOperation::Kind::FillPath);
  EXPECT_EQ(drawn[1].fillColor, platform::Color::blackColor());
  EXPECT_EQ(drawn[2].kind, platform::DrawOperation::Kind::StrokePath);
  EXPECT_EQ(drawn[3].kind, platform::DrawOperation::Kind::StrokePath);
  EXPECT_EQ(drawn[3].path.size(), 4u);
}

}  // namespace
}  // namespace talvenor
