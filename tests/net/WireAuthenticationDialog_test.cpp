// The credentials dialog driven through the screen dump and the driver:
// its form, prompt and footer, Login answering every waiting request the
// credentials serve, Cancel failing them, and the next dialog opening once
// the first has gone.
#include "net/WireAuthenticationDialog.h"

#include <gtest/gtest.h>

#include "net/WireHTTPRequestErrors.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/driver.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window.h"
#include "wire_auth_support.h"

namespace talvenor {
namespace {

using test::errorCode;
using test::guarded;
using test::requestTo;
using test::runUntilComplete;
using test::Scheme;
using test::TestHttpServer;
using testing::runUntil;

// Every test starts from a reset application, default device and screen settings, and a visible
// key window with a root view controller for the dialog to present from; the test that drops the
// window shows the request failing when there is none.
class WireAuthenticationDialogTest : public test::WireAuthTest {
 protected:
  WireAuthenticationDialogTest() {
    platform::Application::reset();
    platform::Device::currentDevice().resetToDefaults();
    platform::Screen::mainScreen().resetToDefaults();
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->setRootViewController(std::make_shared<platform::ViewController>());
    window_->makeKeyAndVisible();
  }
  // A test that ends with a dialog still open fails here, because the wait for no current dialog
  // runs out. The application is then reset so the next test does not inherit the window or any
  // dialog.
  ~WireAuthenticationDialogTest() override {
    EXPECT_TRUE(runUntil([] { return !WireAuthenticationDialog::currentDialog(); }));
    platform::Application::reset();
  }

  // Waits until a dialog is on screen, with its buttons to tap.
  std::shared_ptr<WireAuthenticationDialog> shownDialog() {
    // A dialog counts as shown only once it has a presenting view controller and its username
    // field exists. Typing or tapping before both hold would find nothing to act on.
    EXPECT_TRUE(runUntil([] {
      auto dialog = WireAuthenticationDialog::currentDialog();
      return dialog && dialog->presentingViewController() && dialog->usernameField();
    }));
    return WireAuthenticationDialog::currentDialog();
  }

  // The flag lets the request open the dialog when the server answers with a challenge. It starts
  // asynchronously, so the dialog appears later on the run loop, and the request is returned so
  // the test can wait for it to finish.
  WireHTTPRequestRef challengedRequest(const std::string& url) {
    auto request = requestTo(url);
    request->setShouldPresentAuthenticationDialog(true);
    request->startAsynchronous();
    return request;
  }

  // Reads the screen as text for the find checks and types into fields or taps labelled controls.
  platform::Driver driver_;
  // Holding the window keeps it alive; resetting this pointer removes the only window a dialog
  // could present from.
  std::shared_ptr<platform::Window> window_;
};

// A Basic challenge over plain HTTP, so the footer must warn that the password goes in the clear.
TEST_F(WireAuthenticationDialogTest, TheFormAsksForServerCredentials) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto request = challengedRequest(server.url("/papers"));
  auto dialog = shownDialog();
  ASSERT_TRUE(dialog);

  // The dump is taken once and each expected text is searched for in it. On a miss, the missing
  // text and the whole dump are printed.
  const std::string screen = driver_.dump();
  for (const char* text : {"Login to this secure server.", "127.0.0.1", "Login", "Exams", "User", "Password",
                           "Password will be sent in the clear."}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
  // With Basic server credentials the test expects a single section and no domain field. The
  // password is hidden, the username field takes focus first, and rotation notifications are
  // switched on.
  EXPECT_EQ(dialog->type(), WireAuthenticationDialog::kServerCredentials);
  EXPECT_EQ(dialog->tableView()->numberOfSections(), 1);
  EXPECT_TRUE(dialog->passwordField()->isSecureTextEntry());
  EXPECT_FALSE(dialog->domainField());
  EXPECT_TRUE(dialog->usernameField()->isFirstResponder());
  EXPECT_TRUE(dialog->didEnableRotationNotifications());

  // The keyboard's height is kept clear below the fields.
  auto keyboard = platform::Dictionary::make();
  // The end frame is given in frame-string form: origin (0, 352), size 320 by 216. Both insets
  // below must equal that height, 216.
  keyboard->setObject(std::string("{{0, 352}, {320, 216}}"), platform::kKeyboardFrameEndUserInfoKey);
  platform::NotificationCenter::defaultCenter()->postNotificationName(platform::kKeyboardWillShowNotification, {},
                                                                      keyboard);
  EXPECT_EQ(dialog->tableView()->contentInset().bottom, 216);
  EXPECT_EQ(dialog->tableView()->scrollIndicatorInsets().bottom, 216);

  // In landscape the prompt goes.
  platform::Application::sharedApplication()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  platform::Device::currentDevice().setOrientation(platform::DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(driver_.dump().find("Login to this secure server."), std::string::npos);
  platform::Application::sharedApplication()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
  platform::Device::currentDevice().setOrientation(platform::DeviceOrientation::Portrait);
  EXPECT_NE(driver_.dump().find("Login to this secure server."), std::string::npos);

  // The tap is retried until the driver finds a tappable Cancel. Cancelling fails the request with
  // WireAuthenticationErrorType rather than leaving it waiting.
  ASSERT_TRUE(runUntil([&] { return driver_.tapText("Cancel"); }));
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), WireAuthenticationErrorType);
}

// Digest challenge. The first request opens the dialog; the second goes to the same server while
// the dialog is up, and is queued rather than given a dialog of its own.
TEST_F(WireAuthenticationDialogTest, LoginAnswersEveryWaitingRequestTheCredentialsServe) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Digest, "ann", "s3cret"));
  server.route("GET", "/chapters", guarded(Scheme::Digest, "ann", "s3cret"));
  auto first = challengedRequest(server.url("/papers"));
  auto dialog = shownDialog();
  ASSERT_TRUE(dialog);
  auto second = challengedRequest(server.url("/chapters"));
  // Waiting until the queue holds exactly one request makes sure the second has joined before
  // Login is tapped; otherwise Login could run before there is anything to serve.
  ASSERT_TRUE(runUntil([] { return WireAuthenticationDialog::waitingRequests().size() == 1; }));

  ASSERT_TRUE(driver_.typeText(dialog->usernameField(), "ann"));
  ASSERT_TRUE(driver_.typeText(dialog->passwordField(), "s3cret"));
  ASSERT_TRUE(driver_.tapText("Login"));

  // After one Login both finish without error, and the queued request carries the typed username.
  // The queue is then empty.
  ASSERT_TRUE(runUntilComplete(first));
  ASSERT_TRUE(runUntilComplete(second));
  EXPECT_EQ(errorCode(first), 0);
  EXPECT_EQ(errorCode(second), 0);
  EXPECT_EQ(second->username(), "ann");
  EXPECT_TRUE(WireAuthenticationDialog::waitingRequests().empty());
  // One dialog served both.
  EXPECT_TRUE(runUntil([] { return !WireAuthenticationDialog::currentDialog(); }));
}

TEST_F(WireAuthenticationDialogTest, CancelFailsEveryServedRequestAndAnotherServerGetsItsOwnDialog) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto first = challengedRequest(server.url("/papers"));
  auto sameServer = challengedRequest(server.url("/papers"));
  ASSERT_TRUE(shownDialog());
  ASSERT_TRUE(runUntil([] { return WireAuthenticationDialog::waitingRequests().size() == 1; }));
  // The same server under another name needs its own answer.
  auto otherHost = challengedRequest("http://localhost:" + std::to_string(server.port()) + "/papers");
  ASSERT_TRUE(runUntil([] { return WireAuthenticationDialog::waitingRequests().size() == 2; }));

  ASSERT_TRUE(driver_.tapText("Cancel"));
  ASSERT_TRUE(runUntilComplete(first));
  ASSERT_TRUE(runUntilComplete(sameServer));
  EXPECT_EQ(errorCode(first), WireAuthenticationErrorType);
  EXPECT_EQ(errorCode(sameServer), WireAuthenticationErrorType);
  EXPECT_FALSE(otherHost->isFinished());

  // Once the first dialog has gone, a new one must open for the localhost request and be ready for
  // input; its dump names localhost.
  ASSERT_TRUE(runUntil([&] {
    auto dialog = WireAuthenticationDialog::currentDialog();
    return dialog && dialog->request() == otherHost && dialog->presentingViewController() && dialog->usernameField();
  }));
  EXPECT_NE(driver_.dump().find("localhost"), std::string::npos);
  // The current dialog is fetched again because it is a different object from the one that was
  // cancelled.
  ASSERT_TRUE(driver_.typeText(WireAuthenticationDialog::currentDialog()->usernameField(), "ann"));
  ASSERT_TRUE(driver_.typeText(WireAuthenticationDialog::currentDialog()->passwordField(), "s3cret"));
  ASSERT_TRUE(driver_.tapText("Login"));
  ASSERT_TRUE(runUntilComplete(otherHost));
  EXPECT_EQ(errorCode(otherHost), 0);
}

// Dropping the window and resetting the application leaves nothing to present from. The request
// must fail with the authentication error, and no dialog is left behind.
TEST_F(WireAuthenticationDialogTest, WithoutAWindowToShowItInTheRequestFailsWithCode3) {
  window_.reset();
  platform::Application::reset();
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto request = challengedRequest(server.url("/papers"));
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), WireAuthenticationErrorType);
  EXPECT_FALSE(WireAuthenticationDialog::currentDialog());
}

// The dialog is made directly with a request whose scheme is set, and its table data-source
// methods are called with no server and no presentation. Only Basic over plain HTTP sends in the
// clear; HTTPS, Digest and NTLM count as secure. NTLM needs two sections.
TEST_F(WireAuthenticationDialogTest, TheFooterSaysWhetherThePasswordTravelsInTheClear) {
  const struct {
    const char* name;
    const char* url;
    const char* scheme;
    const char* footer;
    long sections;
  } cases[] = {
      {"Basic over HTTP", "http://exams.example/", "Basic", "Password will be sent in the clear.", 1},
      {"Basic over HTTPS", "https://exams.example/", "Basic", "Password will be sent securely.", 1},
      {"Digest over HTTP", "http://exams.example/", "Digest", "Password will be sent securely.", 1},
      {"NTLM over HTTP", "http://exams.example/", "NTLM", "Password will be sent securely.", 2},
  };
  for (const auto& c : cases) {
    auto request = requestTo(c.url);
    request->setAuthenticationScheme(c.scheme);
    auto dialog = std::make_shared<WireAuthenticationDialog>();
    dialog->setRequest(request);
    platform::TableView table;
    // The footer text is read from the last section, sections − 1: section 0 for one section and
    // section 1 for NTLM's two.
    const long sections = dialog->numberOfSectionsInTableView(table);
    EXPECT_EQ(sections, c.sections) << c.name;
    EXPECT_EQ(dialog->tableViewTitleForFooterInSection(table, sections - 1), c.footer) << c.name;
    // Header and footer heights are both expected to be 30 whatever the scheme.
    EXPECT_EQ(dialog->tableViewHeightForFooterInSection(table, sections - 1), 30.0) << c.name;
    EXPECT_EQ(dialog->tableViewHeightForHeaderInSection(table, 0), 30.0) << c.name;
    if (sections == 2) {
      // With two sections only the last one has a footer title, so the first gives none.
      EXPECT_EQ(dialog->tableViewTitleForFooterInSection(table, 0), std::nullopt) << c.name;
    }
  }
}

}  // namespace
}  // namespace talvenor
