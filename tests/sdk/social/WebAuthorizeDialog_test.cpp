// The web authorize dialogs of Tribu and Tarra Chirp: the redirect watch
// (which takes the watched address itself, not a page that begins like it),
// the layout on phones and tablets in each orientation, rotation, closing
// and drawing.
#include "sdk/social/WebAuthorizeDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/foundation/notification_center.h"
#include "sdk/social/TarraChirpAuthorizeView.h"
#include "sdk/social/TarraChirpRequest.h"
#include "sdk/social/TribAuthorizeView.h"
#include "redirect_lookalikes.h"
#include "web_login_fixture.h"

namespace talvenor {
namespace {

using platform::InterfaceOrientation;
using platform::Rect;

// What a dialog told its opener.
struct Heard {
  // Drives the Tribu and Tarra Chirp authorize dialogs. make builds a dialog with a recording
  // delegate, ask feeds an address to the dialog's load decision, and every delegate callback
  // lands as a name in the shared Heard record. The tests cover the watched redirect, the fresh
  // state per request, size and rotation per device and orientation, the opening bounce and
  // layout, closing during a load, a failed load and the drawn frame. calls holds one name per
  // callback, in arrival order.
  std::vector<std::string> calls;
  platform::DictionaryRef info;  // the error info or the failure's user info
  std::string code;
};

class RecordingLoginDelegate final : public TribLoginDelegate {
 public:
  // Holds a reference to the fixture's Heard, so every callback writes into that one record.
  explicit RecordingLoginDelegate(Heard& heard) : heard_(heard) {}
  void tribLoginSuccess() override { heard_.calls.push_back("success"); }
  void tribLoginCancelded() override { heard_.calls.push_back("cancel"); }
  void tribLoginDidFailWithError(const platform::ErrorRef& error) override {
    heard_.calls.push_back("fail");
    // Every Tribu failure here is expected in domain "tribu" with code 0; the details travel only
    // in userInfo.
    EXPECT_EQ(error->domain(), "tribu");
    EXPECT_EQ(error->code(), 0);
    heard_.info = error->userInfo();
  }

 private:
  Heard& heard_;
};

class RecordingAuthorizeDelegate final : public TarraChirpAuthorizeViewDelegate {
 public:
  explicit RecordingAuthorizeDelegate(Heard& heard) : heard_(heard) {}
  // Keeps the code so the success cases can check which grant value the dialog took.
  void authorizeViewDidRecieveAuthorizationCode(TarraChirpAuthorizeView&, const std::string& code) override {
    heard_.calls.push_back("success");
    heard_.code = code;
  }
  void authorizeViewDidFailWithErrorInfo(TarraChirpAuthorizeView&, const platform::DictionaryRef& info) override {
    heard_.calls.push_back("fail");
    heard_.info = info;
  }
  void authorizeViewDidCancel(TarraChirpAuthorizeView&) override { heard_.calls.push_back("cancel"); }

 private:
  Heard& heard_;
};

enum class Kind { Tribu, Chirp };

// The default redirect the Chirp dialogs watch. The path-less form below is the same host without
// a trailing slash, for checking a watch on an address that has no path.
constexpr const char* kChirpRedirect = "https://app.example.test/back/";
constexpr const char* kChirpRedirectWithoutPath = "https://app.example.test";

class WebAuthorizeDialogTest : public testing::WebLoginTest {
 protected:
  // A dialog of the kind, made as its opener makes it, reporting to heard_.
  std::shared_ptr<WebAuthorizeDialog> make(Kind kind, const char* chirpRedirect = kChirpRedirect) {
    // Clears the shared record first, so calls left from an earlier dialog in the same test don't
    // count toward this one.
    heard_ = Heard{};
    if (kind == Kind::Tribu) {
      // The member keeps the delegate alive until the next make replaces it.
      loginDelegate_ = std::make_shared<RecordingLoginDelegate>(heard_);
      // The Tribu dialog watches its own login success page and asks for a bearer token with an
      // empty scope.
      return TribAuthorizeView::create({{"client_id", "5b1e7c09d3a84f26b0c5e91a7d2f6048"},
                                        {"redirect_uri", TribAuthorizeView::loginSuccessPage()},
                                        {"token_type", "bearer"},
                                        {"scope", ""}},
                                       loginDelegate_);
    }
    authorizeDelegate_ = std::make_shared<RecordingAuthorizeDelegate>(heard_);
    return TarraChirpAuthorizeView::create({{"client_id", "3718064259"},
                                            {"response_type", "code"},
                                            {"redirect_uri", chirpRedirect},
                                            {"display", "mobile"}},
                                           authorizeDelegate_);
  }

  // The address a fresh dialog of the kind treats as the answer; the cases append a query or
  // fragment to it.
  static std::string watched(Kind kind) {
    return kind == Kind::Tribu ? TribAuthorizeView::loginSuccessPage() : std::string(kChirpRedirect);
  }

  // Returns the dialog's own load decision. true lets the web view go on; false means the dialog
  // kept the page, whether or not it acted on it.
  bool ask(WebAuthorizeDialog& dialog, const std::string& url) {
    return dialog.webViewShouldStartLoadWithRequest(*dialog.webView(),
                                                    platform::URLRequest(platform::URL::URLWithString(url)),
                                                    platform::WebViewNavigationType::Other);
  }

  Heard heard_;
  std::shared_ptr<TribLoginDelegate> loginDelegate_;
  std::shared_ptr<TarraChirpAuthorizeViewDelegate> authorizeDelegate_;
};

TEST_F(WebAuthorizeDialogTest, TheRedirectWatchLoadsOtherPagesAndClosesOnAnAnswerWithItsState) {
  struct Case {
    const char* name;
    std::string query;        // after the watched prefix; "{state}" is the dialog's state
    bool loads;
    const char* call;         // "" for none
    std::vector<std::string> infoKeys;  // of a failure
  };
  // No case expects a load, since the watched address is never shown. A grant with an error is a
  // failure. A wrong or missing state is also a failure, but the dialog builds its info itself,
  // with only error and error_description, even when the page sent just an error_code.
  const Case cases[] = {
      {"error with some keys", "?error_code=20002&error=access_denied&state={state}", false, "fail",
       {"error", "error_code"}},
      {"error with every key",
       "?error=e&error_uri=http%3A%2F%2Fu&error_code=7&error_description=no&state={state}", false, "fail",
       {"error", "error_uri", "error_code", "error_description"}},
      {"a standard OAuth 2.0 error in the query", "?error=access_denied&state={state}", false, "fail", {"error"}},
      {"a standard error in the fragment",
       "#error=access_denied&error_description=User%20denied&state={state}", false, "fail",
       {"error", "error_description"}},
      {"success", "?{grant}=g1&expires_in=3600&state={state}", false, "success", {}},
      {"repeated keys: the first counts", "?{grant}=g1&{grant}=g2&expires_in=3600&state={state}", false, "success", {}},
      {"both: a failure", "?{grant}=g1&error_code=5&state={state}", false, "fail", {"error_code"}},
      {"neither: dropped, the dialog stays", "?foo=1&state={state}", false, "", {}},
      {"escapes that are not UTF-8: neither", "?{grant}=%FF&state={state}", false, "", {}},
      {"another state", "?{grant}=g1&state=0123", false, "fail", {"error", "error_description"}},
      {"no state", "?{grant}=g1", false, "fail", {"error", "error_description"}},
      {"another state on an error", "?error_code=7&state=0123", false, "fail", {"error", "error_description"}},
  };
  for (const Kind kind : {Kind::Tribu, Kind::Chirp}) {
    const char* grant = kind == Kind::Tribu ? "access_token" : "code";
    {
      SCOPED_TRACE("an unwatched page");
      auto dialog = make(kind);
      dialog->show();
      // A page elsewhere loads and stays silent, even when it carries a token and the right state.
      EXPECT_TRUE(ask(*dialog, "https://elsewhere.test/login?access_token=x&state=" + dialog->state()));
      EXPECT_TRUE(heard_.calls.empty());
      dialog->cancel();
      // Each dialog is cancelled and waited out before the next, so shownDialog below refers to
      // the dialog under test.
      ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind == Kind::Tribu ? "Tribu: " : "Chirp: ") + c.name);
      auto dialog = make(kind);
      dialog->show();
      ASSERT_TRUE(shownDialog());
      std::string query = c.query;
      // Replaces every {grant}, since one case repeats it; 7 is the length of both "{grant}" and
      // "{state}". Only the first {state} is replaced, and cases without one send no state.
      for (std::size_t at; (at = query.find("{grant}")) != std::string::npos;) query.replace(at, 7, grant);
      if (const auto at = query.find("{state}"); at != std::string::npos) query.replace(at, 7, dialog->state());
      EXPECT_EQ(ask(*dialog, watched(kind) + query), c.loads);
      if (*c.call == '\0') {
        EXPECT_TRUE(heard_.calls.empty());
        // With neither answer the dialog stays open, so the test must cancel it.
        EXPECT_EQ(shownDialog(), dialog) << "the dialog closed";
        dialog->cancel();
        ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
        continue;
      }
      ASSERT_EQ(heard_.calls, std::vector<std::string>{c.call});
      if (std::string(c.call) == "fail") {
        ASSERT_TRUE(heard_.info);
        // The info must hold exactly the listed keys and no others.
        EXPECT_EQ(heard_.info->allKeys().size(), c.infoKeys.size());
        for (const auto& key : c.infoKeys) EXPECT_TRUE(heard_.info->containsKey(key)) << key;
      } else if (kind == Kind::Chirp) {
        EXPECT_EQ(heard_.code, "g1");
      } else {
        // A Tribu success stores the token in TribClient. It keeps the first access_token value,
        // the bearer type asked for in make, and expires_in read as a number.
        EXPECT_EQ(TribClient::accessToken()->accessToken, "g1");
        EXPECT_EQ(TribClient::accessToken()->tokenType, "bearer");
        EXPECT_EQ(TribClient::accessToken()->expiresIn, 3600);
      }
      // Removed on a later turn, not at once.
      EXPECT_EQ(shownDialog(), dialog);
      ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
      // After removal the web view no longer reports to the dialog, and no second call arrived
      // during the close.
      EXPECT_EQ(dialog->webView()->delegate(), nullptr);
      EXPECT_EQ(heard_.calls.size(), 1u);
    }
  }
}

// A page whose address only begins like a watched address (a look-alike
// host, a longer path) loads as any other page, even when it carries the
// dialog's state; the watched address itself, however a browser writes it,
// is the answer.
TEST_F(WebAuthorizeDialogTest, OnlyTheWatchedAddressItselfIsTheAnswerNotAPageThatBeginsLikeIt) {
  struct Watch {
    Kind kind;
    std::string address;
  };
  const Watch watches[] = {
      {Kind::Tribu, TribAuthorizeView::loginSuccessPage()},
      {Kind::Chirp, kChirpRedirect},
      {Kind::Chirp, TarraChirpRequest::oauthBase() + kChirpRedirect},
      {Kind::Chirp, kChirpRedirectWithoutPath},
      {Kind::Chirp, TarraChirpRequest::oauthBase() + kChirpRedirectWithoutPath},
  };
  for (const auto& watch : watches) {
    const char* grant = watch.kind == Kind::Tribu ? "access_token" : "code";
    for (const auto& variant : testing::redirectVariants(watch.address)) {
      SCOPED_TRACE(watch.address + ": " + variant.name + ": " + variant.address);
      // Watches whose address ends in the path-less redirect get a dialog made with that redirect;
      // all others use kChirpRedirect.
      const bool withoutPath = watch.address.ends_with(kChirpRedirectWithoutPath);
      auto dialog = make(watch.kind, withoutPath ? kChirpRedirectWithoutPath : kChirpRedirect);
      dialog->show();
      ASSERT_TRUE(shownDialog());
      const std::string page = variant.address + "?" + grant + "=g1&expires_in=3600&state=" + dialog->state();
      // Ensures that a refusal below comes from the dialog's watch, not from an address that fails
      // to parse.
      ASSERT_TRUE(platform::URL::URLWithString(page));
      EXPECT_EQ(ask(*dialog, page), !variant.isRedirect) << "whether the page loads";
      if (variant.isRedirect) {
        EXPECT_EQ(heard_.calls, std::vector<std::string>{"success"});
        if (watch.kind == Kind::Chirp) {
          EXPECT_EQ(heard_.code, "g1");
        }
        // Handles a watched variant the dialog did not take: the expectation above has already
        // failed, and closing the dialog lets the loop go on.
        if (heard_.calls.empty()) dialog->cancel();  // not taken: still open
      } else {
        EXPECT_TRUE(heard_.calls.empty());
        EXPECT_EQ(shownDialog(), dialog) << "the dialog closed";
        dialog->cancel();
      }
      ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
    }
  }
}

TEST_F(WebAuthorizeDialogTest, EachRequestCarriesAFreshState) {
  auto first = make(Kind::Chirp);
  auto second = make(Kind::Chirp);
  // The state is 32 characters, differs between dialogs and is sent among the authorize
  // parameters. The redirect given to make comes back unchanged.
  EXPECT_EQ(first->state().size(), 32u);
  EXPECT_NE(first->state(), second->state());
  EXPECT_EQ(TribUtility::valueOf(first->authParams(), "state"), first->state());
  EXPECT_EQ(first->appRedirectURI(), kChirpRedirect);
}

TEST_F(WebAuthorizeDialogTest, LayoutFollowsTheDeviceTheOrientationAndTheDialogsScale) {
  struct Case {
    Kind kind;
    platform::UserInterfaceIdiom idiom;
    InterfaceOrientation orientation;
    double width, height;  // of the bounds
    double rotation;       // of the transform
  };
  const double pi = std::numbers::pi;
  // Landscape swaps width and height. Tribu keeps 320 × 548 on a pad, while Chirp on a pad shrinks
  // to 192 × 328. LandscapeRight turns a quarter, LandscapeLeft three quarters, and upside down
  // turns a negative half.
  const Case cases[] = {
      {Kind::Tribu, platform::UserInterfaceIdiom::Phone, InterfaceOrientation::Portrait, 320, 548, 0},
      {Kind::Tribu, platform::UserInterfaceIdiom::Phone, InterfaceOrientation::LandscapeRight, 548, 320, pi / 2},
      {Kind::Tribu, platform::UserInterfaceIdiom::Pad, InterfaceOrientation::Portrait, 320, 548, 0},
      {Kind::Tribu, platform::UserInterfaceIdiom::Pad, InterfaceOrientation::LandscapeLeft, 548, 320, 1.5 * pi},
      {Kind::Chirp, platform::UserInterfaceIdiom::Phone, InterfaceOrientation::Portrait, 320, 548, 0},
      {Kind::Chirp, platform::UserInterfaceIdiom::Phone, InterfaceOrientation::PortraitUpsideDown, 320, 548, -pi},
      {Kind::Chirp, platform::UserInterfaceIdiom::Pad, InterfaceOrientation::Portrait, 192, 328, 0},
      {Kind::Chirp, platform::UserInterfaceIdiom::Pad, InterfaceOrientation::LandscapeRight, 328, 192, pi / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " idiom " + std::to_string(static_cast<int>(c.idiom)) +
                 " orientation " + std::to_string(static_cast<int>(c.orientation)));
    platform::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
    platform::Application::sharedApplication()->setStatusBarOrientation(c.orientation);
    auto dialog = make(c.kind);
    dialog->sizeToFitOrientation(true);
    EXPECT_EQ(dialog->previousOrientation(), c.orientation);
    EXPECT_EQ(dialog->bounds().size.width, c.width);
    EXPECT_EQ(dialog->bounds().size.height, c.height);
    // Centred on the application frame (0, 20, 320, 548) by its unscaled half sizes.
    EXPECT_EQ(dialog->center().x, 160);
    EXPECT_EQ(dialog->center().y, 294);
    EXPECT_EQ(dialog->transform(), platform::AffineTransform::makeRotation(c.rotation).concat({}))
        << "rotation " << c.rotation;
    // Puts the status bar back to portrait so later cases and tests start from it.
    platform::Application::sharedApplication()->setStatusBarOrientation(InterfaceOrientation::Portrait);
  }
}

TEST_F(WebAuthorizeDialogTest, RotatingFitsTheLayoutOnceAndTheSameOrientationChangesNothing) {
  auto dialog = make(Kind::Tribu);
  dialog->show();
  // Waits for the opening bounce to end, so the checks below see the settled transform.
  ASSERT_TRUE(testing::runUntil([&] { return dialog->transform() == platform::AffineTransform::identity(); }));
  // Only a known orientation that differs from the current one asks for a rotation.
  EXPECT_FALSE(dialog->shouldRotateToOrientation(InterfaceOrientation::Portrait));
  EXPECT_FALSE(dialog->shouldRotateToOrientation(InterfaceOrientation::Unknown));
  EXPECT_TRUE(dialog->shouldRotateToOrientation(InterfaceOrientation::LandscapeLeft));

  // The same orientation: nothing changes.
  platform::NotificationCenter::defaultCenter()->postNotificationName(platform::kDeviceOrientationDidChangeNotification);
  EXPECT_EQ(dialog->bounds().size.width, 320);
  EXPECT_EQ(dialog->transform(), platform::AffineTransform::identity());

  platform::Application::sharedApplication()->setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  platform::NotificationCenter::defaultCenter()->postNotificationName(platform::kDeviceOrientationDidChangeNotification);
  EXPECT_EQ(dialog->previousOrientation(), InterfaceOrientation::LandscapeRight);
  // A single notification after the change refits once: the bounds swap to 548 × 320 and the
  // transform turns a quarter.
  EXPECT_EQ(dialog->bounds().size.width, 548);
  EXPECT_EQ(dialog->bounds().size.height, 320);
  EXPECT_EQ(dialog->transform(), platform::AffineTransform::makeRotation(std::numbers::pi / 2));

  dialog->cancel();
  ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
  // Once hidden it no longer follows the orientation.
  platform::Application::sharedApplication()->setStatusBarOrientation(InterfaceOrientation::Portrait);
  platform::NotificationCenter::defaultCenter()->postNotificationName(platform::kDeviceOrientationDidChangeNotification);
  // The recorded orientation stays at the last one the dialog followed while shown.
  EXPECT_EQ(dialog->previousOrientation(), InterfaceOrientation::LandscapeRight);
}

TEST_F(WebAuthorizeDialogTest, ShowingOpensWithABounceAndLaysOutTheCloseButtonAndThePage) {
  auto dialog = make(Kind::Chirp);
  dialog->show();
  ASSERT_EQ(shownDialog(), dialog);
  // The dialog sits inside a modal background that covers the whole window.
  EXPECT_EQ(dialog->superview(), dialog->modalBackgroundView());
  EXPECT_EQ(dialog->modalBackgroundView()->frame(), window_->frame());
  EXPECT_EQ(dialog->closeButton()->frame(), Rect(2, 2, 29, 29));
  EXPECT_TRUE(dialog->closeButton()->currentImage());
  // The web view is inset 11 points on the left, top and right and 10 at the bottom: 11 + 298 + 11
  // = 320 wide and 11 + 527 + 10 = 548 high.
  EXPECT_EQ(dialog->webView()->frame(), Rect(11, 11, 320 - 22, 548 - 21));
  EXPECT_TRUE(dialog->indicatorView()->isAnimating());
  // The spinner runs centred on the page while it loads.
  EXPECT_EQ(dialog->indicatorView()->center(), dialog->webView()->center());
  // The animation runs to the plain transform by way of 1.1 and 0.9.
  ASSERT_TRUE(testing::runUntil([&] { return dialog->transform() == platform::AffineTransform::identity(); }));
  // The page loaded: the spinner stops.
  ASSERT_TRUE(pageShowsLink(*dialog, "Approve"));
  ASSERT_TRUE(testing::runUntil([&] { return !dialog->indicatorView()->isAnimating(); }));
  // The authorize request reached the server once, over HTTPS, with every parameter from make plus
  // the dialog's state.
  const auto received = server_->requests().to("/2/oauth2/authorize");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].secure);
  EXPECT_EQ(received[0].field("client_id"), "3718064259");
  EXPECT_EQ(received[0].field("response_type"), "code");
  EXPECT_EQ(received[0].field("redirect_uri"), kChirpRedirect);
  EXPECT_EQ(received[0].field("display"), "mobile");
  EXPECT_EQ(received[0].field("state"), dialog->state());
  dialog->cancel();
  ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
}

TEST_F(WebAuthorizeDialogTest, ClosingWhileAPageLoadsStopsItAndCancelsOnce) {
  for (const Kind kind : {Kind::Tribu, Kind::Chirp}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // stallAfterBytes 0 makes the server hold the authorize page, so the web view is still loading
    // when the close button is tapped.
    peers::Knob stall;
    stall.pathPrefix = kind == Kind::Tribu ? "/oauth/v2/wap/authorize" : "/2/oauth2/authorize";
    stall.stallAfterBytes = 0;
    server_->knobs().add(stall);
    std::weak_ptr<WebAuthorizeDialog> weak;
    {
      auto dialog = make(kind);
      // Only a weak reference leaves this scope, so the last check can tell whether the dialog was
      // freed.
      weak = dialog;
      dialog->show();
    }
    // Only the screen holds it now.
    ASSERT_TRUE(weak.lock());
    ASSERT_TRUE(testing::runUntil([&] { return server_->knobs().stalledCount() == 1; }));
    EXPECT_TRUE(weak.lock()->webView()->isLoading());
    weak.lock()->closeButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    // The tap stops the load at once, before the dialog is removed.
    EXPECT_FALSE(weak.lock()->webView()->isLoading());
    ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
    // Releasing the stall and running briefly gives a late reply the chance to reach the dialog;
    // it must not add a second call.
    server_->knobs().releaseStalls();
    server_->knobs().clear();
    testing::runFor(0.05);
    EXPECT_EQ(heard_.calls, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(weak.lock()) << "the dialog outlived its time on screen";
  }
}

TEST_F(WebAuthorizeDialogTest, APageThatFailsToLoadStopsTheSpinnerAndTheDialogStays) {
  // Points the Tribu OAuth host at an address where the page load fails.
  environment_.set(PeerHosts::kTribuOAuthHostVariable, "http://127.0.0.1:1");
  auto dialog = make(Kind::Tribu);
  dialog->show();
  ASSERT_TRUE(testing::runUntil([&] { return !dialog->indicatorView()->isAnimating(); }));
  EXPECT_EQ(shownDialog(), dialog);
  EXPECT_TRUE(heard_.calls.empty());
  dialog->cancel();
  // Cancel reports to the delegate at once, before the dialog is removed.
  EXPECT_EQ(heard_.calls, std::vector<std::string>{"cancel"});
  ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
}

TEST_F(WebAuthorizeDialogTest, DrawsATranslucentFrameWithAOnePointInnerBorder) {
  auto dialog = make(Kind::Tribu);
  dialog->setFrame(Rect(0, 0, 300, 400));
  const auto drawn = dialog->drawnOperations();
  // One fill of the whole frame in translucent grey, then four one-point strokes in the order top,
  // bottom, right, left.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0].kind, platform::DrawOperation::Kind::FillPath);
  EXPECT_EQ(drawn[0].fillColor, platform::Color::fromRGBA(0.3, 0.3, 0.3, 0.8));
  ASSERT_FALSE(drawn[0].path.empty());
  EXPECT_EQ(drawn[0].path[0].kind, platform::PathElement::Kind::Rect);
  EXPECT_EQ(drawn[0].path[0].rect, Rect(0, 0, 300, 400));
  // Inner rectangle x 10, y 11, 280 x 379; each side on the half-point line.
  const std::vector<std::pair<platform::Point, platform::Point>> sides = {
      {{10.5, 10.5}, {290, 10.5}}, {{10.5, 389.5}, {289.5, 389.5}}, {{289.5, 11}, {289.5, 390}}, {{10.5, 11}, {10.5, 390}}};
  // The inner rectangle ends at x 10 + 280 = 290 and y 11 + 379 = 390. A one-point line sits on
  // the half point, so the left side is at 10.5 and the right at 289.5.
  for (std::size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& op = drawn[i + 1];
    EXPECT_EQ(op.kind, platform::DrawOperation::Kind::StrokePath);
    EXPECT_EQ(op.strokeColor, platform::Color::fromRGBA(0.3, 0.3, 0.3, 1));
    EXPECT_EQ(op.lineWidth, 1);
    ASSERT_EQ(op.path.size(), 2u);
    EXPECT_EQ(op.path[0].point, sides[i].first);
    EXPECT_EQ(op.path[1].point, sides[i].second);
  }
}

}  // namespace
}  // namespace talvenor
