/*
 * Drives the payment object end to end against canned server replies: submitting orders by pay
 * status, test flag and session, logging in first and then sending the waiting order, listing,
 * deleting and repairing stored orders, and judging the result redirects that a pay or repair page
 * receives. The fixture helpers sign kLin in, build orders, rebuild the MD5 result code the pay
 * service would send, and hand a redirect to a page's navigation hook. Table-driven cases clear
 * the shown-controller list between rows because lastShown reads it, and most cases read stored
 * orders back through the order DAO to see what a result changed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>

#include "sdk/tribuold/ROCheckOrderCell.h"
#include "platform/security/digest.h"
#include "sdk/tribuold/ROHosts.h"
#include "tribupay_fixture.h"

namespace talvenor {
namespace {

using testing::kLin;

// Helpers shared by the flows: sessions, orders, result codes and redirect URLs.
class TribuPayFlowsTest : public testing::TribuPayTest {
 protected:
  // The pay status the stand-in answers, by knob.
  void answerPayStatus(int code) {
    // The reply body holds a one-element array, so 201 gives {"payStatusCodes":[201]}; the
    // submission table follows this call with TribuPay::resetPayStatus.
    cannedReply("/spay/appStatus", platform::format("{\"payStatusCodes\":[%d]}", code));
  }

  // The signed-in user kLin, with the user id the lists read.
  void signIn() {
    // Without these two steps a submission opens the login page instead of the pay page, as the
    // rows without a session show.
    storeSession(kLin);
    TribuSessionStore::setUserId(kLin.uid);
  }

  // A new order of kLin's made by the payment object.
  static ROPayOrderInfo newOrder(TribuPay& pay) {
    // Each call asks getOrderNumber for its number, and the amount is 10, which matches the
    // default amount of genuineResult, so a genuine result proves these orders; the description
    // comes back in the stored order and the product name in paid events.
    return *pay.makePayOrderWithOrderNum(pay.getOrderNumber(), 10, std::string("一次模拟考试"),
                                         std::string("题库会员"));
  }

  // The page a dialog or page shows once it has loaded.
  template <typename Page>
  static bool loaded(const std::shared_ptr<Page>& page, const std::string& text) {
    // False while the page is null or its text lacks the marker, so runUntil keeps polling until
    // that text has loaded.
    return page && page->webView()->pageText().find(text) != std::string::npos;
  }

  // Builds a new DAO for each read and filters by kLin's user id.
  static std::vector<ROPayOrderInfo> stored() { return ROPayOrderDao().queryOrderWithUserID(kLin.uid); }

  // The check code the pay service gives a result, made here from its
  // rule: the test flag, "true", user, app, number, amount, pay password.
  static std::string resultCode(const std::string& number, const std::string& amount,
                                const std::string& password = TribuAppKeys::current().payPassword,
                                const std::string& testFlag = "false") {
    // Lower-case hex MD5 over the plain concatenation, with no separators; the default flag
    // "false" and the pay password give the accepted code, while the tests pass the app secret,
    // the flag "true", or an upper-cased copy to make codes the page must refuse.
    return platform::digestHex(platform::DigestAlgorithm::MD5,
                               testFlag + "true" + kLin.uid + "614372" + number + amount + password,
                               platform::HexCase::Lower);
  }

  // A result redirect as the pay service writes one, from its values.
  static std::string resultURL(const std::string& kind, const std::string& query) {
    return "rrpay://" + kind + "#" + query;
  }
  // A paid result with status 100, serial B plus the number, and a code built from the same number
  // and amount; passing another amount changes both the amount field and the code, so they stay
  // consistent with each other.
  static std::string genuineResult(const std::string& number, const std::string& amount = "10") {
    return "amount=" + amount + "&order_number=" + number +
           "&orderedTime=1765613700000&payStatusCode=100&bid=B" + number +
           "&serverStatus=%E6%88%90%E5%8A%9F&payment=vip&payResultEncode=" + resultCode(number, amount);
  }

  // The page's answer to a navigation it did not start itself.
  template <typename Page>
  static bool navigate(const std::shared_ptr<Page>& page, const std::string& url) {
    // Calls the page's web-view delegate hook with navigation type Other; true means the page
    // would load the URL, and the result tests expect false for every rrpay redirect.
    return page->webViewShouldStartLoadWithRequest(*page->webView(),
                                                   platform::URLRequest(platform::URL::URLWithString(url)),
                                                   platform::WebViewNavigationType::Other);
  }

  // Looks an order up by number alone, whatever its user.
  static ROPayOrderInfo storedOrder(const std::string& number) { return ROPayOrderDao().getOrderWithOrderNum(number); }

  // The event a refused pay result produces; refused repair results carry the same code and text
  // under a repair prefix.
  static constexpr const char* kRefused = "pay failed 303 支付结果校验失败";
};

// Each row sets the server's pay status, the test flag and whether a session exists, then checks
// which one of alert, pay page or login appears, whether the order waits in tempOrder, and what
// was stored.
TEST_F(TribuPayFlowsTest, SubmittingByPaymentStatusTestFlagAndSession) {
  struct Row {
    const char* name;
    int statusCode;
    bool isTest;
    bool session;
    std::string outcome;  // "alert", "pay page" or "login"
    // Null means no order may be stored; otherwise it is the isTestOrder text the single stored
    // order must carry.
    const char* testFlag;
  };
  // Statuses 201 and 203 refuse before anything else, even without a session, while 205 and 206
  // still send the order when isTest is set and mark it as a test order.
  const Row rows[] = {
      {"refused, not a test: alert only", 201, false, true, "alert", nullptr},
      {"refused, test: sent and marked", 205, true, true, "pay page", "true"},
      {"allowed: sent", 100, false, true, "pay page", "false"},
      {"allowed, test: marked", 206, true, true, "pay page", "true"},
      {"no session: the login page, the order kept", 100, false, false, "login", nullptr},
      {"refused without a session still alerts first", 203, false, false, "alert", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears knobs, the cached pay status, the session and kLin's stored orders, so no row sees
    // state left by the previous one.
    server_->knobs().clear();
    answerPayStatus(row.statusCode);
    TribuPay::resetPayStatus();
    TribuSessionStore::erase();
    ROPayOrderDao().deleteOrderWithUserID(kLin.uid);
    if (row.session) signIn();
    auto pay = makePay();
    pay->setIsTest(row.isTest);
    tribu_->setAccessToken(std::string(kLin.accessToken));  // the order is kLin's either way
    const ROPayOrderInfo order = newOrder(*pay);
    // Counted first so only an alert raised by this submission counts.
    const size_t alertsBefore = alerts().history().size();
    pay->submitPayOrderWithOrder(order, {"pay"}, payDelegate_);

    EXPECT_EQ(alerts().history().size() > alertsBefore, row.outcome == "alert");
    if (row.outcome == "alert") {
      EXPECT_EQ(frontAlert(), "错误提示 / 支付状态错误 [ok]");
      // Dismissed so the next row starts with no alert in front.
      alerts().pressButton("ok");
    }
    const auto payDialog = ROPayDialogViewController::lastShown();
    const auto login = ROWebDialogViewController::lastShown();
    EXPECT_EQ(payDialog != nullptr, row.outcome == "pay page");
    EXPECT_EQ(login != nullptr, row.outcome == "login");
    // Only the login path keeps the order in tempOrder, for sending after sign-in.
    EXPECT_EQ(pay->tempOrder().has_value(), row.outcome == "login");
    const auto saved = stored();
    if (row.testFlag) {
      // The order is stored before the page reports back, so its local status still shows the
      // initial failed text and its check code equals makeOrderCheckCode of the submitted order.
      EXPECT_EQ(payDialog->url(), "https://" + host() + "/spay/iphone/test/submitOrder") << "the token goes over TLS";
      EXPECT_EQ(payDialog->params()->stringForKey("order_number"), *order.orderNum);
      ASSERT_EQ(saved.size(), 1u);
      EXPECT_EQ(saved[0].isTestOrder, row.testFlag);
      EXPECT_EQ(saved[0].orderCheckCode, pay->makeOrderCheckCode(order));
      EXPECT_EQ(saved[0].localOrderStatus, "订单失败");
    } else {
      EXPECT_TRUE(saved.empty());
    }
    if (login) {
      // The login dialog is an authorize request with scope pay, the widget callback as redirect
      // and the app key as client id.
      EXPECT_EQ(login->serverURL(), ROHosts::graphURL("/oauth/authorize"));
      EXPECT_EQ(login->params()->stringForKey("scope"), "pay");
      EXPECT_EQ(login->params()->stringForKey("redirect_uri"), ROHosts::widgetURL("/callback.html"));
      EXPECT_EQ(login->params()->stringForKey("client_id"), tribu_->appKey());
    }
    // Submission itself reports nothing to the delegate in any row; reports come only from a page
    // or a login result.
    EXPECT_TRUE(payDelegate_->events.empty());
    // lastShown reads this list, so clearing it keeps this row's dialogs out of the next row's
    // checks.
    ROBaseDialogViewController::shownControllers().clear();
  }
  // Without an order nothing happens.
  auto pay = makePay();
  // A nullopt order opens no dialog at all.
  pay->submitPayOrderWithOrder(std::nullopt, {}, payDelegate_);
  EXPECT_FALSE(ROBaseDialogViewController::lastShown());
}

// The tests that wait for pages run on the real clock: a virtual one would
// run on to the page's time-out while the stand-in answers.
TEST_F(TribuPayFlowsTest, TheLoginBeforePayingThenSubmitsTheWaitingOrder) {
  auto pay = makePay();
  tribu_->setAccessToken(std::string(kLin.accessToken));
  ROPayOrderInfo order = newOrder(*pay);
  // The order starts with no user id; the stored copy checked below has one after login.
  order.userID.reset();
  pay->submitPayOrderWithOrder(order, {"pay"}, payDelegate_);
  const auto login = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(login);
  ASSERT_TRUE(testing::runUntil([&] { return loaded(login, "授权"); }));
  // Tapping the authorize link is the only step; the waiting order is then sent with no further
  // call, which the pay dialog appearing shows.
  ASSERT_TRUE(login->webView()->tapLinkWithText(std::string("授权 ") + kLin.username));
  ASSERT_TRUE(testing::runUntil([&] { return ROPayDialogViewController::lastShown() != nullptr; }));

  EXPECT_TRUE(tribu_->isSessionValid());
  // The waiting order is cleared once it has been sent.
  EXPECT_FALSE(pay->tempOrder());
  const auto payDialog = ROPayDialogViewController::lastShown();
  EXPECT_EQ(payDialog->params()->stringForKey("access_token"), kLin.accessToken);
  const auto saved = stored();
  ASSERT_EQ(saved.size(), 1u);  // its user id now comes from the new token
  // Recomputed from the stored copy, so the check code covers the user id filled in after login
  // rather than the original order's empty one.
  EXPECT_EQ(saved[0].orderCheckCode, pay->makeOrderCheckCode(saved[0]));
  EXPECT_EQ(saved[0].isTestOrder, "false") << "marked as on a direct submission";
  ASSERT_TRUE(testing::runUntil([&] { return loaded(payDialog, "确认支付"); }));
  // Its result proves the order as the login left it.
  ASSERT_TRUE(payDialog->webView()->tapLinkWithText("确认支付"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  ASSERT_EQ(payDelegate_->events.size(), 1u);
  // The paid event begins with the number of the order that waited through the login, and its
  // stored status becomes 100.
  EXPECT_EQ(payDelegate_->events[0].rfind("paid " + *order.orderNum, 0), 0u) << payDelegate_->events[0];
  EXPECT_EQ(stored()[0].payStatusCode, "100");
}

// Calls authDialog directly with each outcome: failure reports error 302 and drops the waiting
// order, cancel reports nothing and keeps it, and neither opens a pay page.
TEST_F(TribuPayFlowsTest, AFailedLoginIsReportedAndACancelledOneKeepsTheOrder) {
  // No page load is awaited here, so a virtual clock is enough.
  testing::VirtualClock clock;
  for (const unsigned type : {kROOperateFailed, kROOperateCancelled}) {
    auto pay = makePay();
    tribu_->setAccessToken(std::string(kLin.accessToken));
    pay->submitPayOrderWithOrder(newOrder(*pay), {}, payDelegate_);
    const auto login = ROWebDialogViewController::lastShown();
    ASSERT_TRUE(login);
    // Cleared so only the report from authDialog is compared.
    payDelegate_->events.clear();
    pay->authDialog(*login, type);
    if (type == kROOperateFailed) {
      EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"pay failed 302 用户登录失败"});
      EXPECT_FALSE(pay->tempOrder());
    } else {
      EXPECT_TRUE(payDelegate_->events.empty());
      EXPECT_TRUE(pay->tempOrder());
    }
    EXPECT_FALSE(ROPayDialogViewController::lastShown());
    ROBaseDialogViewController::shownControllers().clear();
  }
}

// Orders 11 and 12 both get valid check codes, then 12's description changes after its code was
// made, so only 11 still matches.
TEST_F(TribuPayFlowsTest, RepairingChecksTheStoredOrderFirst) {
  signIn();
  auto pay = makePay();
  // The result is unused; the call only checks the session that signIn stored.
  tribu_->isSessionValid();
  ROPayOrderInfo sound = linOrder("11");
  sound.orderCheckCode = pay->makeOrderCheckCode(sound);
  ROPayOrderInfo changed = linOrder("12");
  changed.orderCheckCode = pay->makeOrderCheckCode(changed);
  changed.description = "改过的描述";
  ROPayOrderDao().insertWithPayRecord(sound);
  ROPayOrderDao().insertWithPayRecord(changed);

  pay->queryOrderListWithDelegate(payDelegate_);
  auto list = ROCheckDialogViewController::lastShown();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->result().size(), 2u);
  auto cellOf = [&](long row) {
    return std::dynamic_pointer_cast<ROCheckOrderCell>(list->orderView()->cellForRowAtIndexPath({0, row}));
  };
  // The test does not fix the list's order, so the row holding order 12 is found from the result.
  const long changedRow = list->result()[0].orderNum == "12" ? 0 : 1;
  // Repairing the altered order raises an alert and never sends a request to the repair path.
  cellOf(changedRow)->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(frontAlert(), "错误提示 / 很抱歉，订单存储错误，无法完成修复 [确定]");
  alerts().pressButton("确定");
  EXPECT_FALSE(ROPayDialogViewController::lastShown());
  EXPECT_TRUE(server_->requests().to(TribuPay::kRepairPath).empty());

  // The list closes itself after a repair tap; waiting for that keeps lastShown from returning the
  // old list.
  ASSERT_TRUE(testing::runUntil([] { return !ROCheckDialogViewController::lastShown(); }));
  pay->queryOrderListWithDelegate(payDelegate_);
  list = ROCheckDialogViewController::lastShown();
  ASSERT_TRUE(list);
  // The other row holds order 11, whose code still matches, so its repair opens the repair page
  // with that number.
  cellOf(1 - changedRow)->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  const auto fix = ROPayDialogViewController::lastShown();
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->url(), "https://" + host() + "/spay/iphone/test/fixOrder") << "the token goes over TLS";
  EXPECT_EQ(fix->params()->stringForKey("order_number"), "11");
  EXPECT_EQ(fix->params()->stringForKey("fix_time"), "1765613700");
  ASSERT_TRUE(testing::runUntil([&] { return loaded(fix, "修复订单"); }));
}

TEST_F(TribuPayFlowsTest, WithoutLocalRecordsThereIsNoListAndNoRepair) {
  signIn();
  // makePay(false) builds a payment object with no DAO; listing and repair then open nothing and
  // raise no alert.
  auto pay = makePay(false);
  EXPECT_FALSE(pay->payDao());
  pay->queryOrderListWithDelegate(payDelegate_);
  EXPECT_FALSE(ROCheckDialogViewController::lastShown());
  pay->tribuRepairOrder(linOrder(), *ROCheckDialogViewController::make());
  EXPECT_FALSE(ROPayDialogViewController::lastShown());
  EXPECT_TRUE(alerts().history().empty());
}

TEST_F(TribuPayFlowsTest, DeletingTheListTakesOnlyTheSignedInUsersOrders) {
  signIn();
  auto pay = makePay();
  // Order 21 belongs to another user id, so deleteOrderList removes only 20, which is kLin's.
  ROPayOrderInfo other = linOrder("21");
  other.userID = "700002";
  ROPayOrderDao().insertWithPayRecord(linOrder("20"));
  ROPayOrderDao().insertWithPayRecord(other);
  pay->deleteOrderList();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(ROPayOrderDao().queryOrderWithUserID("700002").size(), 1u);
}

TEST_F(TribuPayFlowsTest, EndToEndAnOrderPaidThenListedAndRepaired) {
  signIn();
  auto pay = makePay();
  // A precondition: a refusing pay status would stop the flow with an alert before the pay page
  // opens.
  ASSERT_EQ(TribuPay::payStatus(), TribuPay::kPayStatusAllowed);
  tribu_->isSessionValid();
  const ROPayOrderInfo order = newOrder(*pay);
  pay->submitPayOrderWithOrder(order, {}, payDelegate_);
  auto payDialog = ROPayDialogViewController::lastShown();
  ASSERT_TRUE(testing::runUntil([&] { return loaded(payDialog, "确认支付"); }));

  // The deposit link goes to the system browser and the page stays.
  const size_t opened = platform::Application::sharedApplication()->openedURLs().size();
  ASSERT_TRUE(payDialog->webView()->tapLinkWithText("充值部落豆"));
  ASSERT_TRUE(testing::runUntil(
      [&] { return platform::Application::sharedApplication()->openedURLs().size() > opened; }));
  EXPECT_EQ(platform::Application::sharedApplication()->openedURLs().back().absoluteString(),
            ROPayPage::depositPageURL());
  // The web view keeps its delegate, so following the deposit link did not close the page.
  EXPECT_TRUE(payDialog->webView()->delegate());

  ASSERT_TRUE(payDialog->webView()->tapLinkWithText("确认支付"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  const std::string number = *order.orderNum;
  // The paid event joins the number, amount, order time, serial B plus the number, the server
  // text, the product name and code 100.
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"paid " + number + " amount 10 time " + *order.orderTime +
                                                           " serial B" + number + " server 支付成功 pay 题库会员 code 100"});
  // The pay dialog closes itself after a paid result.
  EXPECT_TRUE(testing::runUntil([] { return !ROPayDialogViewController::lastShown(); }));
  auto saved = stored();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].payStatusCode, "100");
  EXPECT_EQ(saved[0].description, "一次模拟考试");

  // Listed in the navigation style, repaired through the hand-over.
  payDelegate_->events.clear();
  pay->queryOrderListInNavigationWithDelegate(payDelegate_);
  auto list = ROCheckNavigationViewController::lastShown();
  ASSERT_TRUE(list);
  auto cell = std::dynamic_pointer_cast<ROCheckOrderCell>(list->orderView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  // The list cell shows the stored status text of the paid order.
  EXPECT_EQ(cell->orderStatus()->text(), "支付成功");
  cell->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  auto fix = ROPayNavigationViewController::lastShown();
  ASSERT_TRUE(fix);
  ASSERT_TRUE(testing::runUntil([&] { return loaded(fix, "修复订单"); }));
  // Opening the repair page closes the list.
  EXPECT_TRUE(testing::runUntil([] { return !ROCheckNavigationViewController::lastShown(); }));
  ASSERT_TRUE(fix->webView()->tapLinkWithText("修复订单"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  // A repair reports under its own prefix with code 102, and the stored status moves from 100 to
  // 102.
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"repaired " + number + " amount 10 time " + *order.orderTime +
                                                           " serial B" + number + " server 已修复 pay 题库会员 code 102"});
  saved = stored();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].payStatusCode, "102");
  EXPECT_TRUE(testing::runUntil([] { return !ROPayNavigationViewController::lastShown(); }));
}

// A pay page's success counts only for the order it was opened for, with
// its amount and the check code made with the pay password, and only
// once; anything else is a failed payment and the stored order stays as
// it was.
TEST_F(TribuPayFlowsTest, OnlyAProvenResultForTheSubmittedOrderIsTakenAsPaid) {
  signIn();
  auto pay = makePay();
  tribu_->isSessionValid();
  struct Row {
    const char* name;
    std::function<std::string(const std::string& number)> result;  // the redirect for the submitted order
    bool paid;
  };
  // An order number no submission here uses, for results that name another order.
  const std::string other = "1614399999999999999";
  // Used only to build a code the page must refuse.
  const std::string secret = TribuAppKeys::current().secretKey;
  // Each failing row changes the genuine result in one way: another order, the amount's value,
  // form or size, a code that is absent, empty, keyed with the app secret, flagged as test or
  // upper-cased, a missing or repeated field, or a repair kind on a pay page.
  const Row rows[] = {
      {"the genuine result", [&](const std::string& n) { return resultURL("success", genuineResult(n)); }, true},
      {"the genuine result in the query", [&](const std::string& n) { return "rrpay://success?" + genuineResult(n); },
       true},
      {"a genuine result for another order",
       [&](const std::string&) { return resultURL("success", genuineResult(other)); }, false},
      {"a wrong amount with its own code",
       [&](const std::string& n) { return resultURL("success", genuineResult(n, "1")); }, false},
      {"the amount written otherwise", [&](const std::string& n) { return resultURL("success", genuineResult(n, "010")); },
       false},
      {"a huge amount",
       [&](const std::string& n) { return resultURL("success", genuineResult(n, "184467440737095516160000")); }, false},
      {"a non-numeric amount", [&](const std::string& n) { return resultURL("success", genuineResult(n, "10abc")); },
       false},
      {"no check code",
       [&](const std::string& n) { return resultURL("success", "amount=10&order_number=" + n + "&payStatusCode=100"); },
       false},
      {"an empty check code",
       [&](const std::string& n) {
         return resultURL("success", "amount=10&order_number=" + n + "&payStatusCode=100&payResultEncode=");
       },
       false},
      {"a code made with the app secret",
       [&](const std::string& n) {
         return resultURL("success", "amount=10&order_number=" + n + "&payResultEncode=" + resultCode(n, "10", secret));
       },
       false},
      {"a code for a test order",
       [&](const std::string& n) {
         return resultURL("success", "amount=10&order_number=" + n + "&payResultEncode=" +
                                         resultCode(n, "10", TribuAppKeys::current().payPassword, "true"));
       },
       false},
      {"a code in upper case",
       [&](const std::string& n) {
         std::string code = resultCode(n, "10");
         // Upper-cases the lower-case hex code so only its letter case differs from the accepted
         // one.
         for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return resultURL("success", "amount=10&order_number=" + n + "&payResultEncode=" + code);
       },
       false},
      {"no order number", [&](const std::string& n) { return resultURL("success", "amount=10&payResultEncode=" +
                                                                                        resultCode(n, "10")); },
       false},
      {"nothing at all", [&](const std::string&) { return std::string("rrpay://success"); }, false},
      {"a repeated amount", [&](const std::string& n) { return resultURL("success", "amount=1&" + genuineResult(n)); },
       false},
      {"a repeated order number",
       [&](const std::string& n) { return resultURL("success", genuineResult(n) + "&order_number=" + other); }, false},
      {"a repair success on a pay page", [&](const std::string& n) { return resultURL("repairsuccess", genuineResult(n)); },
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    payDelegate_->events.clear();
    // Each row submits a new order, so a result taken in one row cannot settle the next row's
    // order.
    const ROPayOrderInfo order = newOrder(*pay);
    const std::string number = *order.orderNum;
    pay->submitPayOrderWithOrder(order, {}, payDelegate_);
    const auto page = ROPayDialogViewController::lastShown();
    ASSERT_TRUE(page);
    // The stored order as text before the result, compared after a refusal to show nothing was
    // written.
    const std::string before = testing::orderText(storedOrder(number));
    EXPECT_FALSE(navigate(page, row.result(number)));
    ASSERT_EQ(payDelegate_->events.size(), 1u);
    if (row.paid) {
      // The expected fields come from the redirect itself: its time, serial, server status and
      // payment value, not the order's product name.
      EXPECT_EQ(payDelegate_->events[0], "paid " + number + " amount 10 time 1765613700 serial B" + number +
                                             " server 成功 pay vip code 100");
      EXPECT_EQ(storedOrder(number).payStatusCode, "100");
    } else {
      // Only the repair-kind row reports under the repair prefix; it is picked out by its name.
      const bool repairReport = std::string(row.name).find("repair") != std::string::npos;
      EXPECT_EQ(payDelegate_->events[0], repairReport ? "repair failed 303 支付结果校验失败" : kRefused);
      EXPECT_EQ(testing::orderText(storedOrder(number)), before);
    }
    ROBaseDialogViewController::shownControllers().clear();
  }
}

TEST_F(TribuPayFlowsTest, AResultIsTakenOnceAndNeverForASettledOrder) {
  // Without a DAO the replay is still refused, so that refusal comes from the payment object
  // itself rather than a stored status.
  for (const bool localMem : {true, false}) {
    SCOPED_TRACE(localMem ? "with local records" : "without local records");
    signIn();
    auto pay = makePay(localMem);
    tribu_->isSessionValid();
    const ROPayOrderInfo order = newOrder(*pay);
    const std::string number = *order.orderNum;
    const std::string paid = resultURL("success", genuineResult(number));
    pay->submitPayOrderWithOrder(order, {}, payDelegate_);
    ASSERT_TRUE(ROPayDialogViewController::lastShown());
    navigate(ROPayDialogViewController::lastShown(), paid);
    ASSERT_EQ(payDelegate_->events.size(), 1u);
    EXPECT_EQ(payDelegate_->events[0].rfind("paid " + number, 0), 0u);
    const std::string settled = testing::orderText(storedOrder(number));

    // Replayed through another page of the same payment object.
    payDelegate_->events.clear();
    // A page made here with the payment object as its delegate, never opened by a submission.
    auto replayPage = ROPayDialogViewController::make();
    replayPage->setDelegate(pay);
    // Another time and serial, but a valid code for the same number and amount.
    navigate(replayPage, resultURL("success", "amount=10&order_number=" + number + "&orderedTime=1&bid=X&payResultEncode=" +
                                                  resultCode(number, "10")));
    EXPECT_EQ(payDelegate_->events, std::vector<std::string>{kRefused});
    EXPECT_EQ(testing::orderText(storedOrder(number)), settled);

    // Submitted again: the stored order keeps its pay status, and a replay
    // for it is refused.
    if (localMem) {
      payDelegate_->events.clear();
      // Resubmits the same order object, which the stored copy has already settled.
      pay->submitPayOrderWithOrder(order, {}, payDelegate_);
      ASSERT_TRUE(ROPayDialogViewController::lastShown());
      navigate(ROPayDialogViewController::lastShown(), paid);
      EXPECT_EQ(payDelegate_->events, std::vector<std::string>{kRefused});
      // The stored status stays 100 after the resubmission and the refused replay.
      EXPECT_EQ(storedOrder(number).payStatusCode, "100");
    }
    payDelegate_->events.clear();
    ROBaseDialogViewController::shownControllers().clear();
  }
}

// Stores an unpaid order with a valid code, opens its repair page from the list, and feeds that
// page wrong and right results.
TEST_F(TribuPayFlowsTest, ARepairResultMustProveTheRepairedOrder) {
  signIn();
  auto pay = makePay();
  tribu_->isSessionValid();
  ROPayOrderInfo lost = linOrder("1614312130815000077");
  lost.userID = kLin.uid;
  lost.isTestOrder = "false";
  lost.orderCheckCode = pay->makeOrderCheckCode(lost);
  ROPayOrderDao().insertWithPayRecord(lost);
  const std::string number = *lost.orderNum;
  // Returns null instead of asserting, since an ASSERT macro cannot be used in a lambda that
  // returns a pointer.
  const auto openRepair = [&] {
    pay->queryOrderListWithDelegate(payDelegate_);
    auto list = ROCheckDialogViewController::lastShown();
    EXPECT_TRUE(list);
    if (!list) return std::shared_ptr<ROPayDialogViewController>();
    auto cell = std::dynamic_pointer_cast<ROCheckOrderCell>(list->orderView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(cell);
    if (!cell) return std::shared_ptr<ROPayDialogViewController>();
    cell->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    return ROPayDialogViewController::lastShown();
  };
  const std::string before = testing::orderText(storedOrder(number));
  auto page = openRepair();
  ASSERT_TRUE(page);
  // Amount 11, while the default 10 below is accepted, so a valid code for a wrong amount is
  // refused.
  navigate(page, resultURL("repairsuccess", genuineResult(number, "11")));
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"repair failed 303 支付结果校验失败"});
  EXPECT_EQ(testing::orderText(storedOrder(number)), before);
  navigate(page, resultURL("success", genuineResult(number)));  // a pay result on a repair page
  EXPECT_EQ(payDelegate_->events.back(), kRefused);
  EXPECT_EQ(testing::orderText(storedOrder(number)), before);

  payDelegate_->events.clear();
  // Only the repair kind with the matching amount and code repairs the order.
  navigate(page, resultURL("repairsuccess", genuineResult(number)));
  ASSERT_EQ(payDelegate_->events.size(), 1u);
  EXPECT_EQ(payDelegate_->events[0].rfind("repaired " + number, 0), 0u);
  EXPECT_EQ(storedOrder(number).payStatusCode, "102");

  // Repaired once: a replay is refused.
  payDelegate_->events.clear();
  ROBaseDialogViewController::shownControllers().clear();
  ASSERT_TRUE(testing::runUntil([] { return !ROCheckDialogViewController::lastShown(); }));
  // A new repair page for the now repaired order refuses the same result.
  page = openRepair();
  ASSERT_TRUE(page);
  navigate(page, resultURL("repairsuccess", genuineResult(number)));
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"repair failed 303 支付结果校验失败"});
}

// Amounts past 32 bits stay exact in the order, its page and its codes.
TEST_F(TribuPayFlowsTest, AmountsAreUnsigned64BitDecimalsEverywhere) {
  signIn();
  auto pay = makePay();
  tribu_->isSessionValid();
  // Zero, values either side of the signed and unsigned 32-bit limits, and the largest 64-bit
  // value.
  const std::uint64_t amounts[] = {0, 5000, 2147483647ull, 2147483648ull, 4294967295ull, 4294967296ull,
                                   18446744073709551615ull};
  for (const std::uint64_t amount : amounts) {
    const std::string text = std::to_string(amount);
    SCOPED_TRACE(text);
    // The amount must come back as the same decimal text in the order, the submit parameters,
    // storage and the paid event.
    const auto order = pay->makePayOrderWithOrderNum(pay->getOrderNumber(), amount, std::string("d"), std::string("p"));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->tradingVolume, text);
    EXPECT_EQ(pay->prepareSubmitUrlParams(*order)->stringForKey("amount"), text);
    payDelegate_->events.clear();
    pay->submitPayOrderWithOrder(order, {}, payDelegate_);
    EXPECT_EQ(storedOrder(*order->orderNum).tradingVolume, text);
    ASSERT_TRUE(ROPayDialogViewController::lastShown());
    // The result code is built from the same text, so it proves this amount.
    navigate(ROPayDialogViewController::lastShown(), resultURL("success", genuineResult(*order->orderNum, text)));
    ASSERT_EQ(payDelegate_->events.size(), 1u);
    EXPECT_EQ(payDelegate_->events[0].rfind("paid " + *order->orderNum + " amount " + text + " ", 0), 0u)
        << payDelegate_->events[0];
    ROBaseDialogViewController::shownControllers().clear();
  }
}

TEST_F(TribuPayFlowsTest, ThePayPagesErrorLinksReachTheDelegate) {
  signIn();
  auto pay = makePay();
  tribu_->isSessionValid();
  pay->submitPayOrderInNavigationWithOrder(newOrder(*pay), {}, payDelegate_);
  auto page = ROPayNavigationViewController::lastShown();
  ASSERT_TRUE(testing::runUntil([&] { return loaded(page, "取消支付"); }));
  // A link to an error without a code is neither reported nor followed:
  // the cancel tapped after it is the only report.
  ASSERT_TRUE(page->webView()->tapLinkWithText("稍后再说"));
  // Tapped after the error link; the single expected event shows that link produced none.
  ASSERT_TRUE(page->webView()->tapLinkWithText("取消支付"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"pay failed 201 用户取消支付"});

  // A page that fails its check answers with its own error.
  payDelegate_->events.clear();
  auto dialog = ROPayDialogViewController::make();
  dialog->setUrl(ROHosts::graphURL(TribuPay::kSubmitPath));
  auto params = pay->prepareSubmitUrlParams(newOrder(*pay));
  // Overwrites submitTime after the parameters were prepared, so the page's own check fails.
  params->setObject("1", "submitTime");
  dialog->setParams(params);
  dialog->setDelegate(pay);
  dialog->show();
  ASSERT_TRUE(testing::runUntil([&] { return loaded(dialog, "返回"); }));
  ASSERT_TRUE(dialog->webView()->tapLinkWithText("返回"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  // The page's error, code 401, reaches the delegate through its back link.
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"pay failed 401 订单校验失败"});
}

}  // namespace
}  // namespace talvenor
