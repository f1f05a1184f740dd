// The SDK's web-view screens: the windows around a page, the links a page
// uses to restyle the bar, load errors, local pages and the owner kit.
#include "sdk/PimApi/IVWebViewKit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "peers/peers_server.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/net/network_errors.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "platform/ui/layer.h"
#include "sdk/PimApi/IVUiKit.h"
#include "sdk/PimApi/IVWebNavigationController.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using platform::Window;

// Records what the kit tells its owner, and refuses the pages it is told to.
class RecordingKitDelegate final : public IVWebViewKitDelegate {
 public:
  // finished counts close reports and keeps the last error; content and network errors go to log
  // as "content <code>" or "network <code>".
  void webViewKitDidFinishedWithError(IVWebViewKit&, const platform::ErrorRef& error) override {
    ++finished;
    lastError = error;
  }
  void webViewKitDidLoadWithContentError(IVWebViewKit&, const platform::ErrorRef& error) override {
    log.push_back("content " + std::to_string(error->code()));
  }
  void webViewKitDidLoadWithNetworkError(IVWebViewKit&, const platform::ErrorRef& error) override {
    log.push_back("network " + std::to_string(error->code()));
  }
  std::optional<bool> webViewKitShouldStartLoadWithRequest(IVWebViewKit&, const platform::URLRequest& request,
                                                           platform::WebViewNavigationType) override {
    // A request without a URL is recorded as empty text.
    const std::string url = request.url() ? request.url()->absoluteString() : "";
    asked.push_back(url);
    // Always answers with a value, never nullopt, refusing exactly the URLs in refused by exact
    // string match.
    return !refused.count(url);
  }

  int finished = 0;
  platform::ErrorRef lastError;
  std::vector<std::string> log;
  std::vector<std::string> asked;
  std::set<std::string> refused;
};

// Each test starts with a fresh application and three shown windows: main as the key window,
// second lower down, and offScreen two screen widths to the left. The web host variable decides
// where local pages appear to come from.
class IVWebViewKitTest : public ::testing::Test {
 protected:
  IVWebViewKitTest() {
    platform::Application::reset();
    environment_.set(PeerHosts::kPimWebHostVariable, "http://pages.pim.test");
    width_ = platform::Screen::mainScreen().bounds().width();
    main_ = shownWindow(Rect(0, 0, width_, 568));
    main_->makeKeyWindow();
    second_ = shownWindow(Rect(0, 20, width_, 300));
    offScreen_ = shownWindow(Rect(-2 * width_, 0, width_, 568));
    delegate_ = std::make_shared<RecordingKitDelegate>();
  }
  ~IVWebViewKitTest() override {
    platform::Application::reset();
    platform::Screen::mainScreen().resetToDefaults();
  }

  // A root controller is attached and the window unhidden so that the application lists it among
  // its windows.
  std::shared_ptr<Window> shownWindow(Rect frame) {
    auto window = Window::create(frame);
    window->setRootViewController(std::make_shared<platform::ViewController>());
    window->setHidden(false);
    return window;
  }

  std::string writePage(const std::string& folder, const std::string& name, const std::string& text) {
    platform::FileManager::defaultManager().createDirectoryAtPath(folder, true);
    const std::string path = folder + "/" + name;
    // The temporary stream is flushed and closed at the end of the statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Every call overwrites the same page.html, so a new page replaces the text of any earlier one.
  std::string pageURL(const std::string& text) {
    return platform::URL::fileURLWithPath(writePage(sandbox_.temporary(), "page.html", text)).absoluteString();
  }

  // The application's windows are where they were.
  void expectApplicationWindowsAt(double x) {
    EXPECT_EQ(main_->frame().minX(), x);
    EXPECT_EQ(second_->frame().minX(), x);
    EXPECT_EQ(offScreen_->frame().minX(), -2 * width_) << "a window off the screen is left alone";
  }

  // Null while the kit has no controller, for example before open or after the window is gone.
  static std::shared_ptr<platform::WebView> webViewOf(const IVWebViewKit& kit) {
    return kit.webViewController() ? kit.webViewController()->webview() : nullptr;
  }
  // Runs until the kit's page has ended its load.
  static bool pageLoaded(const IVWebViewKit& kit) {
    // True once a web view exists and has stopped loading.
    return runUntil([&] { return webViewOf(kit) && !webViewOf(kit)->isLoading(); });
  }

  // Declared first, so the virtual clock exists before the other members and is destroyed last;
  // tests that talk to real servers reset it to run on real time.
  std::optional<VirtualClock> clock_{std::in_place};
  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  double width_ = 0;
  std::shared_ptr<Window> main_, second_, offScreen_;
  std::shared_ptr<RecordingKitDelegate> delegate_;
};

// Opening the kit makes its window key and moves main and second one screen width to the right;
// the position animation then fills the screen within 0.2 seconds of clock time.
TEST_F(IVWebViewKitTest, WindowsSlideAsideWhileAPageIsShownAndComeBackAfterwards) {
  auto kit = std::make_shared<IVWebViewKit>(pageURL("<body>page</body>"), "分享", delegate_);
  ASSERT_TRUE(kit->open());
  const auto window = kit->window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isKeyWindow());
  expectApplicationWindowsAt(width_);
  const auto* slideIn = window->layer().animationForKey("position");
  ASSERT_TRUE(slideIn);
  EXPECT_DOUBLE_EQ(slideIn->duration, IVWebViewKit::kMoveIntoFrameDuration);
  runFor(0.2);
  EXPECT_EQ(window->frame(), platform::Screen::mainScreen().bounds());
  ASSERT_TRUE(pageLoaded(*kit));
  EXPECT_EQ(webViewOf(*kit)->pageText(), "page");
  auto& item = kit->webViewController()->navigationItem();
  EXPECT_EQ(item.title(), "分享");
  ASSERT_TRUE(item.leftBarButtonItem());
  EXPECT_EQ(item.leftBarButtonItem()->title(), IVWebViewKit::kCloseTitle);
  EXPECT_EQ(kit->windowsArray().size(), 2u) << "the kit's window and the one already off the screen";

  // A failed load is the last error the close reports.
  webViewOf(*kit)->loadRequest(platform::URLRequest(platform::URL::fileURLWithPath(sandbox_.temporary() + "/gone")));
  ASSERT_TRUE(pageLoaded(*kit));
  ASSERT_EQ(delegate_->log.size(), 1u);
  EXPECT_EQ(delegate_->log[0].rfind("network", 0), 0u);

  // Closing reports to the owner at once with the last load error and moves the windows back. The
  // kit's window goes only after the animation, and finished stays at 1.
  item.leftBarButtonItem()->press();  // "关闭"
  EXPECT_EQ(delegate_->finished, 1);
  ASSERT_TRUE(delegate_->lastError);
  EXPECT_TRUE(kit->isClosing());
  expectApplicationWindowsAt(0);
  runFor(1);
  EXPECT_FALSE(kit->window());
  EXPECT_FALSE(kit->isClosing());
  EXPECT_TRUE(main_->isKeyWindow());
  EXPECT_EQ(delegate_->finished, 1) << "told once";
  EXPECT_EQ(platform::Application::sharedApplication()->windows().size(), 3u);
}

// The owner reuses its kit. Opening a second page closes the first, which is reported to the first
// delegate, but the windows move aside only once and the application's windows are not counted
// again as off-screen ones.
TEST_F(IVWebViewKitTest, ASecondPageWhileOneIsShownBringsEveryWindowBackWhenClosed) {
  IVUiKit owner("1000");
  ASSERT_TRUE(owner.popWebViewWnd(pageURL("<body>first</body>"), "一", delegate_));
  const auto kit = owner.webViewKit();
  runFor(0.5);
  auto other = std::make_shared<RecordingKitDelegate>();
  ASSERT_TRUE(owner.popWebViewWnd(pageURL("<body>second</body>"), "二", other));
  EXPECT_EQ(owner.webViewKit(), kit) << "the kit is reused";
  EXPECT_EQ(delegate_->finished, 1) << "the first page was closed";
  expectApplicationWindowsAt(width_);
  EXPECT_EQ(kit->windowsArray().size(), 2u) << "the application's windows are not taken for off-screen ones";
  ASSERT_TRUE(pageLoaded(*kit));
  EXPECT_EQ(webViewOf(*kit)->pageText(), "second");
  // The animated close reports to the second page's delegate and returns the windows to 0.
  kit->doClose();
  runFor(1);
  expectApplicationWindowsAt(0);
  EXPECT_EQ(other->finished, 1);
  EXPECT_TRUE(main_->isKeyWindow());
}

// Links in the kit's scheme name an operation with dash-separated parts and pass percent-escaped
// arguments after slashes. A button argument that names a known item gives a system button, other
// text a bordered one, and the bound script runs on each press.
TEST_F(IVWebViewKitTest, PageLinksRestyleTheBarThroughThePageOperationsOnly) {
  auto kit = std::make_shared<IVWebViewKit>(
      pageURL("<body>"
              "<a href=\"IVWebViewKit://setNavigationTitle-/%E6%A0%87%E9%A2%98\">title</a>"
              "<a href=\"IVWebViewKit://setLeftNavigationBarButton-bindingJS-/%E5%8F%96%E6%B6%88/tapped%3D'left'\">"
              "left</a>"
              "<a href=\"IVWebViewKit://setRightNavigationBarButton-bindingJS-/%E5%AE%8C%E6%88%90/tapped%3D'done'\">"
              "done</a>"
              "<a href=\"IVWebViewKit://setRightNavigationBarButton-bindingJS-/More/tapped%3D'more'\">more</a>"
              "<a href=\"IVWebViewKit://setNavigationBarHidden-animated-/true/1\">hide</a>"
              "<a href=\"IVWebViewKit://setNavigationBarHidden-animated-/NO/0\">show</a>"
              "<a href=\"ivwebviewkit://setNavigationTitle-/lower\">lower</a>"
              "<a href=\"IVWebViewKit://setNavigationTitle-/%FF\">broken</a>"
              "<a href=\"IVWebViewKit://setNavigationTitle-\">missing</a>"
              "<a href=\"IVWebViewKit://noSuchOperation-/x\">unknown</a>"
              "<a href=\"IVWebViewKit://closeWindow\">close window</a>"
              "</body>"),
      "页", delegate_);
  ASSERT_TRUE(kit->open());
  ASSERT_TRUE(pageLoaded(*kit));
  auto webView = webViewOf(*kit);
  auto& item = kit->webViewController()->navigationItem();
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(kit->window()->rootViewController());
  ASSERT_TRUE(navigation);
  const std::string page = webView->pageURL()->absoluteString();
  // The initial load of the page itself was put to the owner; clearing here lets the end check
  // cover only the kit's links.
  delegate_->asked.clear();  // the page itself
  // Each tap is followed by half a second of clock time so the operation has run before the
  // checks.
  auto tap = [&](const char* link) {
    ASSERT_TRUE(webView->tapLinkWithText(link)) << link;
    runFor(0.5);
  };

  tap("title");
  EXPECT_EQ(item.title(), "标题");
  tap("left");
  ASSERT_TRUE(item.leftBarButtonItem());
  EXPECT_EQ(item.leftBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Cancel);
  item.leftBarButtonItem()->press();
  // The bound script sets the global tapped, so reading it back shows the press ran that button's
  // script.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("tapped"), "left");
  tap("done");
  EXPECT_EQ(item.rightBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Done);
  item.rightBarButtonItem()->press();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("tapped"), "done");
  tap("more");
  EXPECT_FALSE(item.rightBarButtonItem()->systemItem());
  EXPECT_EQ(item.rightBarButtonItem()->title(), "More");
  EXPECT_EQ(item.rightBarButtonItem()->style(), platform::BarButtonItemStyle::Bordered);
  item.rightBarButtonItem()->press();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("tapped"), "more");
  tap("hide");
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  tap("show");
  EXPECT_FALSE(navigation->isNavigationBarHidden());
  tap("lower");
  EXPECT_EQ(item.title(), "lower") << "the scheme in any case";
  // Running the operation with an argument that cannot be unescaped replaces the title "lower"
  // with an empty one rather than leaving it.
  tap("broken");
  EXPECT_EQ(item.title(), "") << "an argument that does not unescape stays unset";
  item.setTitle("kept");
  // A link with no argument part also empties the title.
  tap("missing");
  EXPECT_EQ(item.title(), "");
  item.setTitle("kept");
  // Neither an unknown operation nor closeWindow changes the title or closes the window.
  tap("unknown");
  tap("close window");
  EXPECT_EQ(item.title(), "kept");
  EXPECT_TRUE(kit->window()) << "closeWindow is no page operation";
  EXPECT_EQ(webView->pageURL()->absoluteString(), page) << "no link of the kit is ever loaded";
  EXPECT_TRUE(delegate_->asked.empty()) << "links of the kit are not put to the owner";
  // Without animation the window is gone and the other windows are back at once, with no clock
  // time run.
  kit->doCloseWithNotAnimation();
  EXPECT_FALSE(kit->window());
  expectApplicationWindowsAt(0);
}

// A redirect that the owner refuses interrupts the load without a report. Then a stopped server, a
// stopped load and a directly delivered error give one log entry each, kept in order.
TEST_F(IVWebViewKitTest, LoadErrorsReachTheOwnerClassified) {
  clock_.reset();  // real connections time out in real time
  test::TestHttpServer server;
  test::TestResponse redirect;
  redirect.status = 302;
  redirect.headers = {{"Location", "/refused"}};
  server.route("GET", "/moving", redirect);
  delegate_->refused = {server.url("/refused")};

  auto kit = std::make_shared<IVWebViewKit>(server.url("/moving"), "", delegate_);
  ASSERT_TRUE(kit->open());
  ASSERT_TRUE(pageLoaded(*kit));
  EXPECT_TRUE(delegate_->log.empty()) << "an interrupted frame load is not reported";

  const std::string closed = server.url("/page");
  server.stop();
  kit->loadURL(closed, "", delegate_);
  ASSERT_TRUE(pageLoaded(*kit));
  kit->loadURL(pageURL("<body>x</body>"), "", delegate_);
  kit->webViewController()->stopLoad();
  // Waiting for both entries before the direct call makes the order of the log fixed.
  ASSERT_TRUE(runUntil([&] { return delegate_->log.size() == 2; }));
  kit->webViewControllerDidFailLoadWithError(*kit->webViewController(),
                                             platform::makeURLError(platform::NSURLErrorNotConnectedToInternet));
  // Delivering NSURLErrorNotConnectedToInternet directly is logged as network -1009, just as the
  // test expects.
  EXPECT_EQ(delegate_->log, (std::vector<std::string>{"network -1004", "content -999", "network -1009"}));
  kit->doCloseWithNotAnimation();
}

TEST_F(IVWebViewKitTest, LocalPagesComeOnlyFromThePackageOrTheBundleAndRunAsTheWebHost) {
  const std::string installed = sandbox_.caches() + "/finaljs";
  const std::string path = writePage(installed, "local.html", "<body><a href=\"share.html\">share</a></body>");
  auto kit = std::make_shared<IVWebViewKit>("http://localhost" + path + "?from=kit&id=7", "", delegate_);
  ASSERT_TRUE(kit->open());
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(kit->window()->rootViewController());
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  ASSERT_TRUE(pageLoaded(*kit));
  auto webView = webViewOf(*kit);
  EXPECT_EQ(webView->pageURL()->absoluteString(), "http://pages.pim.test/?from=kit&id=7");
  delegate_->refused = {"http://pages.pim.test/share.html"};
  ASSERT_TRUE(webView->tapLinkWithText("share"));
  runFor(0.5);
  EXPECT_EQ(delegate_->asked.back(), "http://pages.pim.test/share.html");

  // The same page anywhere else fails to load.
  const std::string elsewhere = writePage(sandbox_.temporary(), "local.html", "<body>elsewhere</body>");
  // The second URL starts under finaljs but climbs out with "..", so it is refused like a page
  // stored anywhere else.
  for (const std::string& url : {"http://localhost" + elsewhere, "http://localhost" + installed + "/../../tmp/local.html"}) {
    SCOPED_TRACE(url);
    delegate_->log.clear();
    kit->loadURL(url, "", delegate_);
    runFor(0.5);
    EXPECT_EQ(delegate_->log, std::vector<std::string>{"network -1008"});
    // A refused local page leaves the page already shown in place.
    EXPECT_EQ(webView->pageText(), "share");
  }
  kit->doCloseWithNotAnimation();
}

// getWebViewController hands back a controller whose delegate is the owner's kit, with the title
// and full-screen layout set. It makes no window, adds nothing to the application's windows and
// keeps the owner's app id.
TEST_F(IVWebViewKitTest, TheOwnerHandsOutAControllerWithoutAWindow) {
  IVUiKit owner("1000");
  const auto before = platform::Application::sharedApplication()->windows();
  const auto controller = owner.getWebViewController(pageURL("<body>c</body>"), "标题", delegate_);
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->wantsFullScreenLayout());
  EXPECT_EQ(controller->delegate(), owner.webViewKit());
  EXPECT_EQ(controller->webTitle(), "标题");
  EXPECT_FALSE(owner.webViewKit()->window());
  EXPECT_EQ(platform::Application::sharedApplication()->windows(), before);
  EXPECT_EQ(owner.appId(), "1000");
}

// The share and redirect pages both end at share.html, which sets the title and a Cancel and a
// Done button through its links. The test waits for the right button because the links run only
// after the page has loaded.
TEST_F(IVWebViewKitTest, TheStandInsSharePageSetsTheBarThroughItsLinks) {
  clock_.reset();  // real connections keep real time
  std::string error;
  auto server = peers::PeersServer::start(peers::PeersOptions{}, &error);
  ASSERT_TRUE(server) << error;
  for (const std::string path : {"/share.html", "/redirect.html"}) {
    SCOPED_TRACE(path);
    auto kit = std::make_shared<IVWebViewKit>(server->origin() + path, "", delegate_);
    ASSERT_TRUE(kit->open());
    auto& item = kit->webViewController()->navigationItem();
    ASSERT_TRUE(runUntil([&] { return item.rightBarButtonItem() != nullptr; }));
    auto webView = webViewOf(*kit);
    EXPECT_EQ(webView->pageURL()->absoluteString(), server->origin() + "/share.html");
    EXPECT_EQ(item.title(), "分享到Pim");
    EXPECT_EQ(item.leftBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Cancel);
    EXPECT_EQ(item.rightBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Done);
    item.rightBarButtonItem()->press();
    EXPECT_EQ(webView->pageText(), "shared");
    kit->doCloseWithNotAnimation();
  }
  // A page that never finishes keeps the indicator spinning until stopped.
  auto never = std::make_shared<IVWebViewKit>(server->origin() + "/never.html", "", delegate_);
  ASSERT_TRUE(never->open());
  // Waiting until the server has received the request makes sure the load is under way before the
  // indicator is checked.
  ASSERT_TRUE(runUntil([&] { return server->requests().to("/never.html").size() == 1; }));
  EXPECT_TRUE(webViewOf(*never)->isLoading());
  EXPECT_TRUE(never->webViewController()->activityIndicatorView()->isAnimating());
  // Stopping the never-ending load is reported as content -999 and stops the indicator.
  never->webViewController()->stopLoad();
  ASSERT_TRUE(runUntil([&] { return !delegate_->log.empty(); }));
  EXPECT_EQ(delegate_->log, std::vector<std::string>{"content -999"});
  EXPECT_FALSE(never->webViewController()->activityIndicatorView()->isAnimating());
  never->doCloseWithNotAnimation();
  delegate_->log.clear();

  // Closing after a finished load of the root page reports no error.
  auto root = std::make_shared<IVWebViewKit>(server->origin() + "/", "Pim", delegate_);
  ASSERT_TRUE(root->open());
  ASSERT_TRUE(pageLoaded(*root));
  EXPECT_EQ(webViewOf(*root)->pageText(), "Pim web pages\n分享");
  root->doCloseWithNotAnimation();
  EXPECT_TRUE(delegate_->log.empty());
  server->stop();
}

// Orientation questions go to the owner; pages are asked for afresh with
// the page time-out.
class OrientationDelegate final : public IVWebViewKitDelegate {
 public:
  std::optional<bool> webViewKitShouldAutorotateToInterfaceOrientation(
      IVWebViewKit&, platform::InterfaceOrientation orientation) override {
    // Answers yes for portrait only, so any other orientation is refused.
    return orientation == platform::InterfaceOrientation::Portrait;
  }
};

// Requests bypass the local cache and time out after 30 seconds. The delegate passed to loadURL
// becomes the one asked about rotation, and an owner that gives no answer allows it.
TEST_F(IVWebViewKitTest, TheOwnerAnswersOrientationAndPagesAreRequestedAfresh) {
  auto kit = std::make_shared<IVWebViewKit>("http://127.0.0.1:9/page.html", "", delegate_);
  ASSERT_TRUE(kit->open());
  const auto controller = kit->webViewController();
  const auto request = controller->webview()->request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_EQ(request->timeoutInterval(), 30);
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(kit->window()->rootViewController());
  EXPECT_EQ(navigation->supportedInterfaceOrientations(), 30u);
  EXPECT_EQ(controller->supportedInterfaceOrientations(), 30u);
  EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft))
      << "an owner that does not answer allows";
  // The first page's address is not expected to answer, so its load is stopped before the owner is
  // swapped.
  controller->webview()->stopLoading();
  auto owner = std::make_shared<OrientationDelegate>();
  kit->loadURL(pageURL("<body>p</body>"), "", owner);
  EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));
  EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait));
  kit->doCloseWithNotAnimation();
}

// Bad URLs and a 100,000-character title must neither break opening nor closing. A load that
// cannot start logs an error, while a page whose script throws logs nothing and its links still
// work.
TEST_F(IVWebViewKitTest, BadPagesAndTitlesLeaveTheScreenUsable) {
  const std::string huge(100000, 'T');
  struct Case {
    const char* label;
    std::string url;
    bool loads;
  } cases[] = {
      {"a malformed URL", "http://[bad", false},
      {"a relative URL", "page.html", false},
      {"an empty URL", "", false},
      {"a page whose script throws", pageURL("<script>throw new Error('x');</script><body><a href=\"IVWebViewKit://"
                                             "setNavigationTitle-/after\">t</a></body>"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    delegate_->log.clear();
    auto kit = std::make_shared<IVWebViewKit>(c.url, huge, delegate_);
    ASSERT_TRUE(kit->open());
    runFor(0.5);
    EXPECT_EQ(kit->webViewController()->navigationItem().title(), huge);
    EXPECT_EQ(delegate_->log.empty(), c.loads);
    if (c.loads) {
      ASSERT_TRUE(webViewOf(*kit)->tapLinkWithText("t"));
      runFor(0.5);
      EXPECT_EQ(kit->webViewController()->navigationItem().title(), "after");
    }
    // Every case, even one that never loaded, has a left button, and pressing it brings the
    // windows back.
    kit->webViewController()->navigationItem().leftBarButtonItem()->press();
    runFor(1);
    EXPECT_FALSE(kit->window());
    expectApplicationWindowsAt(0);
  }
}

// The bar's background comes from the SDK resource dictionary only when
// its entry names an existing picture.
class NavigationBarBackgroundTest : public ::testing::Test {
 protected:
  // Puts back the main bundle path captured when the fixture was built, so later tests see the
  // real bundle.
  ~NavigationBarBackgroundTest() override { platform::Bundle::setMainBundlePath(previous_); }

  // Writes a 4×4 picture at the bundle root and inside Skin.bundle, and an Info.plist whose
  // NavigationBar resource entry is the given fragment. It then points the main bundle there and
  // loads a navigation controller's view to read the bar's background.
  std::shared_ptr<platform::Image> backgroundFor(const std::string& entry) {
    platform::FileManager& files = platform::FileManager::defaultManager();
    files.createDirectoryAtPath(folder_ + "/Skin.bundle", true);
    // 64 bytes give four bytes to each of the 16 pixels.
    const auto picture = platform::Image::imageWithPixels(4, 4, std::vector<std::uint8_t>(64, 200), 1);
    files.writeData(*platform::ImagePNGRepresentation(*picture), folder_ + "/bar.png", true);
    files.writeData(*platform::ImagePNGRepresentation(*picture), folder_ + "/Skin.bundle/bar.png", true);
    std::ofstream(folder_ + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                                           << "<dict><key>iraveziSDKResource</key><dict><key>NavigationBar</key>"
                                           << entry << "</dict></dict></plist>\n";
    platform::Bundle::setMainBundlePath(folder_);
    auto navigation = IVWebNavigationController::create(std::make_shared<platform::ViewController>());
    // The background is read only after view() has loaded the controller's view.
    navigation->view();  // loads it
    return navigation->navigationBar()->backgroundImage();
  }

  ScopedSandbox sandbox_;
  // Members are initialised in declaration order: previous_ is read before any test changes the
  // bundle path, and folder_ relies on sandbox_ declared above it.
  const std::string previous_ = platform::Bundle::mainBundle()->bundlePath();
  const std::string folder_ = sandbox_.temporary() + "/bundle";
};

// A picture name at the root or under a sub-bundle sets a resizable background, while an entry
// that is not text or names no existing file leaves none.
TEST_F(NavigationBarBackgroundTest, OnlyATextNamingAPictureSetsIt) {
  const auto named = backgroundFor("<string>bar.png</string>");
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->isResizable());
  EXPECT_TRUE(backgroundFor("<string>Skin.bundle/bar.png</string>"));
  EXPECT_FALSE(backgroundFor("<integer>7</integer>")) << "not text";
  EXPECT_FALSE(backgroundFor("<string>missing.png</string>"));
}

}  // namespace
}  // namespace talvenor::testing
