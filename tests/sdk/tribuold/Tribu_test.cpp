/*
 * Checks the Tribu facade against the test server. It covers where app keys come from, how the
 * session is stored, read back and deleted, and which parameters the OAuth and widget dialogs
 * carry. It also checks how dialog outcomes and request results reach a recording delegate as
 * event strings, and how REST calls are signed and sent. Sign-in runs as follows. An auth dialog
 * or a password grant hands over a token. Two session_key lookups and a users.getLoggedInUser call
 * then run away from the main thread, and each test waits on the run loop for the delegate's
 * reports. Stored sessions, cookies, presented alerts and shown controllers are process-wide, so
 * tests clear or count them before they check.
 */
#include <gtest/gtest.h>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/http_cookie.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/security/trust.h"
#include "platform/ui/image.h"
#include "platform/ui/presented_alerts.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/RODialogView.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROResponseItem.h"
#include "sdk/tribuold/ROUtility.h"
#include "sdk/tribuold/TribuPay.h"
#include "tribuold_fixture.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using testing::kLin;

// Builds a fresh facade after the base setup. A test that changes settings and wants them read
// must call newTriBu again.
class TribuFacadeTest : public testing::TribuOldTest {
 protected:
  void SetUp() override {
    TribuOldTest::SetUp();
    // Comes after the base SetUp so that the facade reads the settings and storage the base
    // prepared.
    tribu_ = Tribu::newTriBu();
  }

  // Runs the loop until the delegate has heard `count` reports.
  void awaitEvents(size_t count) {
    // Fails with the number of events heard so far if the loop gives up first.
    ASSERT_TRUE(testing::runUntil([&] { return delegate_->events.size() >= count; })) << delegate_->events.size();
  }

  // Returns the keys in order, so comparisons below also check parameter order.
  std::vector<std::string> keys(const platform::DictionaryRef& params) { return params->allKeys(); }

  std::shared_ptr<Tribu> tribu_;
  // Records each report as a string such as "login", "cancelled" or "login failed …", and keeps
  // the last response.
  std::shared_ptr<testing::RecordingTribuDelegate> delegate_ = std::make_shared<testing::RecordingTribuDelegate>();
};

TEST_F(TribuFacadeTest, TheFacadeTakesItsKeysFromTheSettings) {
  const TribuAppKeys defaults = TribuAppKeys::current();
  EXPECT_EQ(tribu_->appKey(), defaults.apiKey);
  EXPECT_EQ(tribu_->appId(), defaults.appId);
  environment_.set(TribuAppKeys::kApiKeyVariable, "0123456789abcdef0123456789abcdef");
  environment_.set(TribuAppKeys::kAppIdVariable, "100200");
  // The settings are read when the facade is made, so only a facade made after the change sees
  // them.
  const auto configured = Tribu::newTriBu();
  EXPECT_EQ(configured->appKey(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(configured->appId(), "100200");
  EXPECT_NE(configured, tribu_);
  // sharedTribu returns the same object each time, while newTriBu makes a new one on every call.
  EXPECT_EQ(Tribu::sharedTribu(), Tribu::sharedTribu());
}

TEST_F(TribuFacadeTest, TheSessionLiesInTheKeychainAndTheStoredOneCounts) {
  testing::VirtualClock clock;
  tribu_->setAccessToken(kLin.accessToken);
  tribu_->setExpirationDate(platform::Date::now().dateByAddingTimeInterval(60));
  tribu_->setSessionKey(kLin.sessionKey);
  tribu_->setSecret(kLin.sessionSecret);
  tribu_->saveUserSessionInfo();

  // The three secrets go to the keychain as name=value strings, in this order.
  EXPECT_EQ(keychainSecrets(), (std::vector<std::string>{std::string("access_Token=") + kLin.accessToken,
                                                         std::string("session_Key=") + kLin.sessionKey,
                                                         std::string("secret_Key=") + kLin.sessionSecret}));
  // Only the expiry date goes to the defaults. The secrets are neither there nor anywhere in the
  // stored bytes.
  EXPECT_TRUE(defaults()->objectForKey("expiration_Date").isDate());
  for (const char* key : {"access_Token", "session_Key", "secret_Key"}) EXPECT_FALSE(defaults()->objectForKey(key)) << key;
  const std::string onDisk = storedBytes();
  for (const char* secret : {kLin.accessToken, kLin.sessionKey, kLin.sessionSecret}) {
    EXPECT_EQ(onDisk.find(secret), std::string::npos) << secret;
  }

  const auto other = Tribu::newTriBu();
  // A second facade reads the saved token and secret back.
  EXPECT_EQ(other->accessToken(), kLin.accessToken);
  EXPECT_EQ(other->secret(), kLin.sessionSecret);
  other->setAccessToken("set in memory only");
  // isSessionValid reads the stored session back, so the token set only in memory is replaced by
  // the stored one.
  EXPECT_TRUE(other->isSessionValid());
  EXPECT_EQ(other->accessToken(), kLin.accessToken);

  // 61 seconds passes the 60-second expiry, so the stored session is no longer valid.
  clock.advance(61);
  EXPECT_FALSE(other->isSessionValid());

  // Saving without a session key keeps the stored key and secret.
  other->setExpirationDate(platform::Date::now().dateByAddingTimeInterval(60));
  other->setSessionKey(std::nullopt);
  other->saveUserSessionInfo();
  // Valid again because the new expiry was saved, while the stored key and secret stayed in place.
  EXPECT_TRUE(other->isSessionValid());
  EXPECT_EQ(other->secret(), kLin.sessionSecret);
}

TEST_F(TribuFacadeTest, DeletingTheSessionTakesTheHostsCookiesToo) {
  environment_.set(PeerHosts::kTribuWidgetHostVariable, "http://widget.tribu.test");
  auto& cookies = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
  cookies.removeAllCookies();
  for (const char* domain : {"127.0.0.1", "widget.tribu.test", "other.test"}) {
    // One cookie on each of three domains: the server's address, the widget host and an unrelated
    // host.
    cookies.setCookie(platform::HTTPCookie::cookieWithProperties({"t", "1", domain, "/", std::nullopt, false, false, 0}));
  }
  storeSession(kLin);
  TribuSessionStore::setUserId(kLin.uid);

  // Logout reports to the delegate at once and clears the keychain, the stored expiry and the user
  // id.
  tribu_->logout(delegate_);
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"logout"});
  EXPECT_FALSE(tribu_->accessToken());
  EXPECT_FALSE(tribu_->isSessionValid());
  EXPECT_TRUE(keychainSecrets().empty());
  for (const char* key : {"expiration_Date", "session_UserId"}) EXPECT_FALSE(defaults()->objectForKey(key)) << key;
  const auto left = cookies.cookies();
  // Only the cookie of the unrelated domain survives; those of the server and the widget host are
  // removed.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->domain(), "other.test");
  cookies.removeAllCookies();
}

TEST_F(TribuFacadeTest, StoredValuesOfTheWrongKindReadAsUnset) {
  storeSession(kLin);
  // A string where a date belongs and a number where the user id belongs are both read as unset,
  // not converted.
  defaults()->setObject("2099-01-01", "expiration_Date");
  defaults()->setObject(700001, "session_UserId");
  EXPECT_FALSE(tribu_->isSessionValid());
  EXPECT_FALSE(tribu_->expirationDate());
  EXPECT_EQ(TribuSessionStore::userId(), std::nullopt);
}

TEST_F(TribuFacadeTest, TheAuthorisationDialogCarriesTheOAuthParameters) {
  environment_.set(PeerHosts::kTribuWidgetHostVariable, "http://widget.tribu.test:8080");
  tribu_->authorizationWithPermisson({"photo_upload", "read_user_album"}, delegate_);
  const auto dialog = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(dialog);
  // The dialog goes to host() even though the widget host is set; the widget host is used only in
  // redirect_uri below.
  EXPECT_EQ(dialog->serverURL(), "http://" + host() + "/oauth/authorize");
  EXPECT_EQ(dialog->delegate(), tribu_);
  const auto& params = dialog->params();
  // Parameters in order; ua is checked only as present.
  EXPECT_EQ(keys(params), (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "display", "scope", "ua"}));
  EXPECT_EQ(params->stringForKey("client_id"), tribu_->appKey());
  EXPECT_EQ(params->stringForKey("redirect_uri"), "http://widget.tribu.test:8080/callback.html");
  EXPECT_EQ(params->stringForKey("response_type"), "token");
  EXPECT_EQ(params->stringForKey("display"), "touch");
  // Permissions are joined with commas and no spaces.
  EXPECT_EQ(params->stringForKey("scope"), "photo_upload,read_user_album");

  tribu_->authorizationInNavigationWithPermisson({}, delegate_);
  const auto page = ROWebNavigationViewController::lastShown();
  ASSERT_TRUE(page);
  // With no permissions, scope is left out entirely rather than sent empty.
  EXPECT_FALSE(page->params()->containsKey("scope"));

  // A valid session opens nothing and reports nothing; the app-auth form
  // opens the dialog anyway with the permissions it has.
  storeSession(kLin);
  ROWebDialogViewController::shownControllers().clear();
  tribu_->authorizationWithPermisson({"photo_upload"}, delegate_);
  EXPECT_TRUE(ROWebDialogViewController::shownControllers().empty());
  tribu_->authorizeWithRRAppAuth(true, true);
  ASSERT_TRUE(ROWebDialogViewController::lastShown());
  EXPECT_FALSE(ROWebDialogViewController::lastShown()->params()->containsKey("scope"));
  EXPECT_TRUE(delegate_->events.empty());
}

// Ends the facade's authorisation dialog as the page would.
void finishDialog(Tribu& tribu, unsigned operateType, ROResponseRef response) {
  auto dialog = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(dialog);
  dialog->setResponse(std::move(response));
  tribu.authDialog(*dialog, operateType);
}

TEST_F(TribuFacadeTest, TheDialogsOutcomeIsReported) {
  tribu_->authorizationWithPermisson({}, delegate_);
  // A failed dialog passes the error's code and message on in the report.
  finishDialog(*tribu_, kROOperateFailed, ROResponse::responseWithError(ROError::errorWithCode(1, "denied")));
  finishDialog(*tribu_, kROOperateCancelled, nullptr);
  // An operate type that is none of the known ones is reported as a cancel.
  finishDialog(*tribu_, 7, nullptr);
  // A finished dialog whose response has no token is reported as a login failure with code 10000
  // and the unknown-error text.
  finishDialog(*tribu_, kROOperateFinished, ROResponse::responseWithRootObject(Dictionary::make()));
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"login failed Tribu Open-platform 1 denied", "cancelled",
                                                         "cancelled",
                                                         "login failed Tribu Open-platform 10000 未知错误"}));
  // None of these outcomes start a session_key lookup.
  EXPECT_TRUE(server_->requests().to("/tribu_api/session_key").empty());
}

TEST_F(TribuFacadeTest, SigningInLooksUpTheSessionOffTheMainThreadThenReportsOnIt) {
  testing::VirtualClock clock;
  bool notified = false;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      Tribu::kNotificationDidGetLoggedInUserId, nullptr, [&](const platform::Notification&) { notified = true; });
  tribu_->authorizationWithPermisson({"photo_upload"}, delegate_);
  const platform::Date expiry = platform::Date::now().dateByAddingTimeInterval(3600);
  finishDialog(*tribu_, kROOperateFinished,
               ROResponse::responseWithRootObject(
                   Dictionary::make({{"token", kLin.accessToken}, {"expirationDate", expiry}})));
  // Nothing has been looked up or reported yet: the lookups run elsewhere.
  EXPECT_TRUE(delegate_->events.empty());
  // The token is kept at once, but the session key waits for the lookup.
  EXPECT_FALSE(tribu_->sessionKey());
  EXPECT_EQ(tribu_->accessToken(), kLin.accessToken);

  awaitEvents(1);
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"login"});
  const auto lookups = server_->requests().to("/tribu_api/session_key");
  // Two lookups are made, and the first carries the dialog's token as oauth_token.
  ASSERT_EQ(lookups.size(), 2u);
  EXPECT_EQ(lookups[0].field("oauth_token"), kLin.accessToken);
  EXPECT_TRUE(tribu_->isSessionValid());
  EXPECT_EQ(tribu_->sessionKey(), kLin.sessionKey);
  EXPECT_EQ(tribu_->secret(), kLin.sessionSecret);
  // The expiry comes from the dialog's response, not from the lookup.
  EXPECT_EQ(tribu_->expirationDate(), expiry);

  ASSERT_TRUE(testing::runUntil([&] { return notified; }));
  EXPECT_EQ(TribuSessionStore::userId(), kLin.uid);
  // The user id is fetched with one REST call after sign-in, and the notification fires once it is
  // stored.
  ASSERT_EQ(restCalls().size(), 1u);
  EXPECT_EQ(restCalls()[0].field("method"), "users.getLoggedInUser");

  // Stored once, the user id is not asked for again.
  tribu_->getLoggedInUserId();
  // runFor gives a second call time to go out; the user id is already stored, so none does.
  testing::runFor(1);
  EXPECT_EQ(restCalls().size(), 1u);
}

TEST_F(TribuFacadeTest, ALookupWithoutItsTokenDictionaryStoresNoSessionKey) {
  // The reply has a user but no token dictionary.
  cannedReply("/tribu_api/session_key", R"({"user":{"id":700001}})");
  tribu_->authorizationWithPermisson({}, delegate_);
  finishDialog(*tribu_, kROOperateFinished,
               ROResponse::responseWithRootObject(Dictionary::make(
                   {{"token", kLin.accessToken}, {"expirationDate", platform::Date::distantFuture()}})));
  awaitEvents(1);
  // Sign-in is still reported even though no session key arrives.
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"login"});
  EXPECT_FALSE(tribu_->sessionKey());
  EXPECT_FALSE(tribu_->isSessionValid());
  // Only the access token is stored, so the session is not valid and no user-id call is made.
  EXPECT_EQ(keychainSecrets(), std::vector<std::string>{std::string("access_Token=") + kLin.accessToken});
  EXPECT_TRUE(restCalls().empty());
}

TEST_F(TribuFacadeTest, WidgetPagesCarryTheAppAndTheDecodedToken) {
  tribu_->dialog("feed", Dictionary::make({{"name", "分享"}}), delegate_);
  auto dialog = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(dialog);
  // Widget dialogs go to /dialog/ plus the action on host(). Caller parameters come first,
  // followed by app_id, display, redirect_uri and ua.
  EXPECT_EQ(dialog->serverURL(), "http://" + host() + "/dialog/feed");
  EXPECT_EQ(keys(dialog->params()), (std::vector<std::string>{"name", "app_id", "display", "redirect_uri", "ua"}));
  EXPECT_EQ(dialog->params()->stringForKey("app_id"), tribu_->appId());
  EXPECT_EQ(dialog->params()->stringForKey("redirect_uri"), "http://" + host() + "/callback.html");

  // The stored token holds %7C, which the page receives decoded as "|".
  TribuSessionStore::save(TribuSession{"195342%7C6.abc-700001", platform::Date::distantFuture(), "sk", "ss"});
  tribu_->dialogInNavigation("request", Dictionary::make({{"redirect_uri", "http://app.test/done"}}), delegate_);
  auto page = ROWebNavigationViewController::lastShown();
  ASSERT_TRUE(page);
  // A redirect_uri given by the caller is kept, not replaced.
  EXPECT_EQ(page->params()->stringForKey("redirect_uri"), "http://app.test/done");
  EXPECT_EQ(page->params()->stringForKey("access_token"), "195342|6.abc-700001");

  page->setResponse(ROResponse::responseWithRootObject(Dictionary::make({{"flag", "success"}})));
  tribu_->widgetDialog(*page, kROOperateFinished);
  page->setResponse(ROResponse::responseWithError(ROError::errorWithCode(2, "page failed")));
  tribu_->widgetDialog(*page, kROOperateFailed);
  tribu_->widgetDialog(*page, kROOperateCancelled);
  // A finished page reports its response's description, a failed page reports its error's code and
  // message, and a cancel reports "cancelled".
  EXPECT_EQ(delegate_->events,
            (std::vector<std::string>{"response {\n    flag = success;\n}",
                                      "request failed Tribu Open-platform 2 page failed", "cancelled"}));
}

TEST_F(TribuFacadeTest, CallsAreSignedWithTheSessionsSecret) {
  testing::VirtualClock clock;
  storeSession(kLin);
  ASSERT_TRUE(tribu_->isSessionValid());
  ROUserInfoRequestParam param;
  param.userIDs = "700002";
  // A signature already set must not survive; the facade computes a new one.
  param.setSig("stale");
  tribu_->setGeneralRequestArgs(param);
  EXPECT_EQ(param.sessionKey(), kLin.sessionKey);
  EXPECT_EQ(param.apiKey(), tribu_->appKey());
  // Under the virtual clock, generateCallId gives the same value again, so the call id can be
  // compared.
  EXPECT_EQ(param.callID(), ROUtility::generateCallId());
  EXPECT_EQ(param.xn_ss(), "1");
  EXPECT_EQ(param.format(), "json");
  EXPECT_EQ(param.apiVersion(), "3.0");
  auto unsigned_ = param.requestParamToDictionary();
  unsigned_->removeObjectForKey("sig");
  // The signature covers every other parameter and uses the session's secret, not the app key.
  EXPECT_EQ(param.sig(), ROUtility::generateSig(unsigned_, kLin.sessionSecret));
}

TEST_F(TribuFacadeTest, NothingIsSentWithoutAMethodOrASession) {
  auto noMethod = std::make_shared<RORequestParam>();
  auto emptyMethod = std::make_shared<RORequestParam>();
  emptyMethod->setMethod("");
  auto users = std::make_shared<ROUserInfoRequestParam>();
  auto friendsInfo = std::make_shared<ROGetFriendsInfoRequestParam>();

  tribu_->requestWithParam(users, delegate_ ? std::weak_ptr<RORequestDelegate>() : std::weak_ptr<RORequestDelegate>());
  // Before storeSession there is no session, so none of these calls sends anything.
  tribu_->getUsersInfo(users, delegate_);
  tribu_->getFriendsInfo(friendsInfo, delegate_);
  EXPECT_FALSE(tribu_->requestWithParams(Dictionary::make({{"method", "users.getInfo"}}), delegate_));
  storeSession(kLin);
  tribu_->requestWithParam(noMethod, {});
  tribu_->requestWithParam(emptyMethod, {});
  // A dictionary without a method gives no request.
  EXPECT_FALSE(tribu_->requestWithParams(Dictionary::make({{"uids", "1"}}), delegate_));
  // A shortcut takes only a parameter of its own method.
  tribu_->getAlbums(users, delegate_);
  tribu_->createAlbum(users, delegate_);
  tribu_->publishPhoto(users, delegate_);
  tribu_->getFriends(users, delegate_);
  tribu_->getFriendsInfo(users, delegate_);
  EXPECT_FALSE(tribu_->request());

  tribu_->getUsersInfo(users, delegate_);
  awaitEvents(1);
  // The matching shortcut does send, and only that one call reaches the server.
  EXPECT_EQ(restCalls().size(), 1u);
}

TEST_F(TribuFacadeTest, EveryShortcutIsAnsweredByTheStandIn) {
  storeSession(kLin);
  struct Row {
    const char* name;
    std::function<void(Tribu&, const std::shared_ptr<TribuDelegate>&)> call;
    std::string expected;
  };
  auto photo = std::make_shared<ROPublishPhotoRequestParam>();
  photo->imageFile = platform::Image::imageWithPixels(1, 1, {9, 9, 9, 255});
  photo->caption = "雪 & rain";
  auto album = std::make_shared<ROCreateAlbumRequestParam>();
  album->name = "快照";
  const Row rows[] = {
      {"users", [](Tribu& t, const auto& d) {
         auto p = std::make_shared<ROUserInfoRequestParam>();
         p->userIDs = "700001,700002";
         t.getUsersInfo(p, d);
       }, "response (\n    ROUserResponseItem,\n    ROUserResponseItem\n)"},
      {"albums", [](Tribu& t, const auto& d) { t.getAlbums(std::make_shared<ROAlbumsInfoRequestParam>(), d); },
       "response (\n    ROAlbumResponseltem\n)"},
      {"new album", [album](Tribu& t, const auto& d) { t.createAlbum(album, d); }, "response ROCreateAlbumResponseItem"},
      {"friends", [](Tribu& t, const auto& d) { t.getFriends(std::make_shared<ROGetFriendsRequestParam>(), d); },
       "response (\n    700002\n)"},
      {"friends' details",
       [](Tribu& t, const auto& d) { t.getFriendsInfo(std::make_shared<ROGetFriendsInfoRequestParam>(), d); },
       "response (\n    ROFriendResponseItem\n)"},
      {"upload", [photo](Tribu& t, const auto& d) { t.publishPhoto(photo, d); }, "response ROPublishPhotoResponseItem"},
  };
  for (const auto& row : rows) {
    delegate_->events.clear();
    row.call(*tribu_, delegate_);
    awaitEvents(1);
    const std::string event = delegate_->events[0];
    // Arrays of items describe themselves by element; keep the class names.
    std::string shape = event;
    // A response that is not an array keeps the event string as it is.
    if (const auto root = delegate_->lastResponse->rootObject().asArray()) {
      shape = "response (\n";
      for (size_t i = 0; i < root->count(); ++i) {
        const auto& element = root->objectAtIndex(i);
        shape += "    " + (element.isObject() ? element.asObject()->className() : element.description()) +
                 (i + 1 < root->count() ? ",\n" : "\n");
      }
      shape += ")";
    }
    EXPECT_EQ(shape, row.expected) << row.name;
  }
  // The last REST call is the upload, the last row.
  const auto upload = restCalls().back();
  // The upload is sent as multipart form data with the request's fixed boundary.
  EXPECT_EQ(upload.header("Content-Type"), std::string("multipart/form-data; boundary=") + RORequest::kBoundary);
  const auto uploaded = delegate_->lastResponse->rootObject().asObjectOf<ROPublishPhotoResponseItem>();
  ASSERT_TRUE(uploaded);
  // The reply gives back the caption with its ampersand and non-ASCII text unchanged, and the
  // session's user id.
  EXPECT_EQ(uploaded->caption, "雪 & rain");
  EXPECT_EQ(uploaded->userId, kLin.uid);
}

TEST_F(TribuFacadeTest, ADictionaryCallIsSignedAndAnswered) {
  storeSession(kLin);
  const auto request = tribu_->requestWithParams(Dictionary::make({{"method", "users.getInfo"}, {"uids", "700002"}}), delegate_);
  ASSERT_TRUE(request);
  // The facade keeps the request it returned as its current request.
  EXPECT_EQ(request, tribu_->request());
  // Session and signing keys follow the caller's two keys, and sig is always last.
  EXPECT_EQ(keys(request->params()), (std::vector<std::string>{"method", "uids", "session_key", "call_id", "api_key",
                                                               "v", "format", "xn_ss", "sig"}));
  awaitEvents(1);
  EXPECT_EQ(delegate_->events[0].rfind("response (", 0), 0u) << delegate_->events[0];
  EXPECT_NE(delegate_->events[0].find("Mara Vell"), std::string::npos);
}

TEST_F(TribuFacadeTest, AFailureNoDelegateTakesIsShownInAnAlert) {
  // A wrong secret makes the server reject the signature.
  storeSession(kLin, "not the session's secret");
  auto users = std::make_shared<ROUserInfoRequestParam>();
  tribu_->getUsersInfo(users, delegate_);
  awaitEvents(1);
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"request failed Tribu Open-platform 104 Incorrect signature"});

  auto& alerts = platform::Application::sharedApplication()->presentedAlerts();
  const size_t shownBefore = alerts.history().size();
  // With the delegate declining the failure, the facade shows it in an alert instead.
  delegate_->answersRequestFailure = false;
  tribu_->getUsersInfo(users, delegate_);
  ASSERT_TRUE(testing::runUntil([&] { return alerts.history().size() > shownBefore; }));
  const auto alert = alerts.front();
  // The title carries the error code, and the message carries the error text.
  EXPECT_EQ(alert->promptTitle(), "Error code:104");
  EXPECT_EQ(alert->promptMessage(), "Incorrect signature");
  EXPECT_EQ(alert->promptButtonTitles(), std::vector<std::string>{"ok"});
  // Dismissed so that later alerts are at the front.
  alerts.pressButton("ok");
}

// Builds a password-flow parameter carrying the app's secret key, which the grant sends as
// client_secret.
std::shared_ptr<ROPasswordFlowRequestParam> grant(const char* user, const char* password) {
  auto param = std::make_shared<ROPasswordFlowRequestParam>();
  param->userName = user;
  param->passWord = password;
  param->secretKey = TribuAppKeys::current().secretKey;
  return param;
}

TEST_F(TribuFacadeTest, ThePasswordGrantGoesToTheTokenServiceOverHttps) {
  const auto param = grant(kLin.username, kLin.password);
  tribu_->passwordFlowAuthorizationWithParam(param, delegate_);
  ASSERT_TRUE(tribu_->request());
  EXPECT_EQ(tribu_->request()->url(), "https://" + host() + "/oauth/token");
  EXPECT_EQ(tribu_->request()->httpMethod(), "POST");
  // The grant fills in the parameter's api key from the facade.
  EXPECT_EQ(param->apiKey(), tribu_->appKey());
  EXPECT_EQ(keys(tribu_->request()->params()),
            (std::vector<std::string>{"username", "password", "grant_type", "client_id", "client_secret"}));
  // Cancelled so that the grant does not complete and start a session before the check below.
  tribu_->request()->connection()->cancel();

  // With a valid session nothing is sent.
  storeSession(kLin);
  const auto before = tribu_->request();
  tribu_->passwordFlowAuthorizationWithParam(grant(kLin.username, kLin.password), delegate_);
  // A valid session makes the grant send nothing, so the current request stays the one from
  // before.
  EXPECT_EQ(tribu_->request(), before);
}


TEST_F(TribuFacadeTest, EndToEndThePasswordGrantSignsInAndASignedCallIsAccepted) {
  bool notified = false;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      Tribu::kNotificationDidGetLoggedInUserId, nullptr, [&](const platform::Notification&) { notified = true; });
  // The grant goes over https, verified against the stand-in's test authority.
  environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
  tribu_->passwordFlowAuthorizationWithParam(grant(kLin.username, kLin.password), delegate_);
  awaitEvents(1);
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"login"});
  // The token request carries the app key as client_id.
  EXPECT_EQ(server_->requests().to("/oauth/token").back().field("client_id"), tribu_->appKey());
  EXPECT_EQ(server_->requests().to("/tribu_api/session_key").size(), 2u);
  EXPECT_TRUE(tribu_->isSessionValid());
  ASSERT_TRUE(tribu_->expirationDate());
  // The expiry is about 2592000 seconds (30 days) ahead, within a minute's slack.
  EXPECT_NEAR(tribu_->expirationDate()->timeIntervalSinceNow(), 2592000, 60);
  ASSERT_TRUE(testing::runUntil([&] { return notified; }));
  EXPECT_EQ(TribuSessionStore::userId(), kLin.uid);

  auto users = std::make_shared<ROUserInfoRequestParam>();
  users->userIDs = "700002";
  tribu_->getUsersInfo(users, delegate_);
  awaitEvents(2);
  ASSERT_TRUE(delegate_->lastResponse);
  const auto items = delegate_->lastResponse->rootObject().asArray();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->count(), 1u);
  const auto user = items->firstObject().asObjectOf<ROUserResponseItem>();
  EXPECT_EQ(user->name, "Mara Vell");
  ASSERT_TRUE(user->workHistory);
  EXPECT_EQ((*user->workHistory)[0]->companyName, "Harbour Works");
  const auto call = restCalls().back();
  EXPECT_EQ(call.field("method"), "users.getInfo");
  // The follow-up call is signed with the session key the grant obtained.
  EXPECT_EQ(call.field("session_key"), kLin.sessionKey);
}

TEST_F(TribuFacadeTest, RefusedOrTokenlessGrantsSignNobodyIn) {
  environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
  tribu_->passwordFlowAuthorizationWithParam(grant(kLin.username, "wrong"), delegate_);
  awaitEvents(1);
  // A refused grant reports code 0 and the server's message.
  EXPECT_EQ(delegate_->events[0], "login failed Tribu Open-platform 0 用户名或密码错误");

  // The replies in turn have no token, a token that is not a string, an array, and a body that is
  // not JSON.
  for (const char* reply : {R"({"expires_in":3600})", R"({"access_token":7})", "[1]", "<html>oops</html>"}) {
    server_->knobs().clear();
    cannedReply("/oauth/token", reply);
    delegate_->events.clear();
    tribu_->passwordFlowAuthorizationWithParam(grant(kLin.username, kLin.password), delegate_);
    awaitEvents(1);
    // Only the start of the report is checked, because the code and text differ for each reply.
    EXPECT_EQ(delegate_->events[0].rfind("login failed", 0), 0u) << reply << ": " << delegate_->events[0];
  }
  // No failed grant leads to a session_key lookup or stores any secret.
  EXPECT_TRUE(server_->requests().to("/tribu_api/session_key").empty());
  EXPECT_TRUE(keychainSecrets().empty());
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

TEST_F(TribuFacadeTest, ASessionThatNeverExpiresIsStoredAsTheLatestStorableDate) {
  tribu_->setAccessToken(kLin.accessToken);
  // "0" is read as an expiry that never comes.
  tribu_->setExpirationDate(ROUtility::getDateFromString("0"));
  tribu_->setSessionKey(kLin.sessionKey);
  tribu_->setSecret(kLin.sessionSecret);
  tribu_->saveUserSessionInfo();
  EXPECT_TRUE(tribu_->isSessionValid());
  ASSERT_TRUE(tribu_->expirationDate());
  // Saving keeps the session valid and stores an expiry more than 40 years ahead.
  EXPECT_GT(tribu_->expirationDate()->timeIntervalSinceNow(), 40.0 * 365 * 24 * 3600);
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

TEST_F(TribuFacadeTest, PublishingAPhotoWaitsForTheSignInWhenThereIsNoSession) {
  const auto picture = platform::Image::imageWithPixels(1, 1, {1, 1, 1, 255});
  tribu_->publishPhotoSimplyWithImage(picture, "雪");
  // Without a session, the view is made and kept waiting, and the sign-in dialog opens.
  ASSERT_EQ(RODialogView::shownControllers().size(), 1u);
  const auto view = RODialogView::lastShown();
  EXPECT_TRUE(view->isWaitingForAuthorize());
  EXPECT_FALSE(view->isShown());
  const auto model = std::static_pointer_cast<ROPublishPhotoDialogModel>(view->dialogModel());
  EXPECT_EQ(model->photo(), picture);
  EXPECT_EQ(model->caption(), "雪");
  const auto dialog = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(dialog);
  // The sign-in asks for photo_upload only.
  EXPECT_EQ(dialog->params()->stringForKey("scope"), "photo_upload");

  // Cancelled: the waiting view lets go of itself unseen.
  tribu_->authDialog(*dialog, kROOperateCancelled);
  // A cancelled sign-in leaves no waiting view.
  EXPECT_TRUE(RODialogView::shownControllers().empty());
  EXPECT_FALSE(view->isShown());

  // With a session the view shows at once.
  storeSession(kLin);
  tribu_->publishPhotoSimplyWithImage(picture, "雪");
  // With a session, no view waits; it is added to the window and shown.
  EXPECT_TRUE(RODialogView::shownControllers().empty());
  ASSERT_FALSE(window_->subviews().empty());
  const auto shown = std::dynamic_pointer_cast<RODialogView>(window_->subviews().back());
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->isShown());
  shown->dismiss(false);
  // Dismissing the view takes it out of its window.
  EXPECT_FALSE(shown->window());

  const auto pay = tribu_->getTribuPayWithSecret("app-secret", true);
  // The payment object is bound to this facade and comes with a data object.
  EXPECT_EQ(pay->tribu(), tribu_);
  EXPECT_NE(pay->payDao(), nullptr);
}

}  // namespace
}  // namespace talvenor
