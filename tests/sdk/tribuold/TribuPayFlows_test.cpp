#include <gtest/gtest.h>

#include "sdk/tribuold/ROCheckOrderCell.h"
#include "sdk/tribuold/ROHosts.h"
#include "tribupay_fixture.h"

namespace talvenor {
namespace {

using testing::kLin;

class TribuPayFlowsTest : public testing::TribuPayTest {
 protected:
  // The pay status the stand-in answers, by knob.
  void answerPayStatus(int code) {
    cannedReply("/spay/appStatus", platform::format("{\"payStatusCodes\":[%d]}", code));
  }

  // The signed-in user kLin, with the user id the lists read.
  void signIn() {
    storeSession(kLin);
    TribuSessionStore::setUserId(kLin.uid);
  }

  // A new order of kLin's made by the payment object.
  static ROPayOrderInfo newOrder(TribuPay& pay) {
    return *pay.makePayOrderWithOrderNum(pay.getOrderNumber(), 10, std::string("一次模拟考试"),
                                         std::string("题库会员"));
  }

  // The page a dialog or page shows once it has loaded.
  template <typename Page>
  static bool loaded(const std::shared_ptr<Page>& page, const std::string& text) {
    return page && page->webView()->pageText().find(text) != std::string::npos;
  }

  static std::vector<ROPayOrderInfo> stored() { return ROPayOrderDao().queryOrderWithUserID(kLin.uid); }
};

TEST_F(TribuPayFlowsTest, SubmittingByPaymentStatusTestFlagAndSession) {
  struct Row {
    const char* name;
    int statusCode;
    bool isTest;
    bool session;
    std::string outcome;  // "alert", "pay page" or "login"
    const char* testFlag;
  };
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
    const size_t alertsBefore = alerts().history().size();
    pay->submitPayOrderWithOrder(order, {"pay"}, payDelegate_);

    EXPECT_EQ(alerts().history().size() > alertsBefore, row.outcome == "alert");
    if (row.outcome == "alert") {
      EXPECT_EQ(frontAlert(), "错误提示 / 支付状态错误 [ok]");
      alerts().pressButton("ok");
    }
    const auto payDialog = ROPayDialogViewController::lastShown();
    const auto login = ROWebDialogViewController::lastShown();
    EXPECT_EQ(payDialog != nullptr, row.outcome == "pay page");
    EXPECT_EQ(login != nullptr, row.outcome == "login");
    EXPECT_EQ(pay->tempOrder().has_value(), row.outcome == "login");
    const auto saved = stored();
    if (row.testFlag) {
      EXPECT_EQ(payDialog->url(), ROHosts::graphURL("/spay/iphone/test/submitOrder"));
      EXPECT_EQ(payDialog->params()->stringForKey("order_number"), *order.orderNum);
      ASSERT_EQ(saved.size(), 1u);
      EXPECT_EQ(saved[0].isTestOrder, row.testFlag);
      EXPECT_EQ(saved[0].orderCheckCode, pay->makeOrderCheckCode(order));
      EXPECT_EQ(saved[0].localOrderStatus, "订单失败");
    } else {
      EXPECT_TRUE(saved.empty());
    }
    if (login) {
      EXPECT_EQ(login->serverURL(), ROHosts::graphURL("/oauth/authorize"));
      EXPECT_EQ(login->params()->stringForKey("scope"), "pay");
      EXPECT_EQ(login->params()->stringForKey("redirect_uri"), ROHosts::widgetURL("/callback.html"));
      EXPECT_EQ(login->params()->stringForKey("client_id"), tribu_->appKey());
    }
    EXPECT_TRUE(payDelegate_->events.empty());
    ROBaseDialogViewController::shownControllers().clear();
  }
  // Without an order nothing happens.
  auto pay = makePay();
  pay->submitPayOrderWithOrder(std::nullopt, {}, payDelegate_);
  EXPECT_FALSE(ROBaseDialogViewController::lastShown());
}

// The tests that wait for pages run on the real clock: a virtual one would
// run on to the page's time-out while the stand-in answers.
TEST_F(TribuPayFlowsTest, TheLoginBeforePayingThenSubmitsTheWaitingOrder) {
  auto pay = makePay();
  tribu_->setAccessToken(std::string(kLin.accessToken));
  ROPayOrderInfo order = newOrder(*pay);
  order.userID.reset();
  pay->submitPayOrderWithOrder(order, {"pay"}, payDelegate_);
  const auto login = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(login);
  ASSERT_TRUE(testing::runUntil([&] { return loaded(login, "授权"); }));
  ASSERT_TRUE(login->webView()->tapLinkWithText(std::string("授权 ") + kLin.username));
  ASSERT_TRUE(testing::runUntil([&] { return ROPayDialogViewController::lastShown() != nullptr; }));

  EXPECT_TRUE(tribu_->isSessionValid());
  EXPECT_FALSE(pay->tempOrder());
  const auto payDialog = ROPayDialogViewController::lastShown();
  EXPECT_EQ(payDialog->params()->stringForKey("access_token"), kLin.accessToken);
  const auto saved = stored();
  ASSERT_EQ(saved.size(), 1u);  // its user id now comes from the new token
  EXPECT_EQ(saved[0].orderCheckCode, pay->makeOrderCheckCode(saved[0]));
  EXPECT_FALSE(saved[0].isTestOrder);
  ASSERT_TRUE(testing::runUntil([&] { return loaded(payDialog, "确认支付"); }));
}

TEST_F(TribuPayFlowsTest, AFailedLoginIsReportedAndACancelledOneKeepsTheOrder) {
  testing::VirtualClock clock;
  for (const unsigned type : {kROOperateFailed, kROOperateCancelled}) {
    auto pay = makePay();
    tribu_->setAccessToken(std::string(kLin.accessToken));
    pay->submitPayOrderWithOrder(newOrder(*pay), {}, payDelegate_);
    const auto login = ROWebDialogViewController::lastShown();
    ASSERT_TRUE(login);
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

TEST_F(TribuPayFlowsTest, RepairingChecksTheStoredOrderFirst) {
  signIn();
  auto pay = makePay();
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
  const long changedRow = list->result()[0].orderNum == "12" ? 0 : 1;
  cellOf(changedRow)->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(frontAlert(), "错误提示 / 很抱歉，订单存储错误，无法完成修复 [确定]");
  alerts().pressButton("确定");
  EXPECT_FALSE(ROPayDialogViewController::lastShown());
  EXPECT_TRUE(server_->requests().to(TribuPay::kRepairPath).empty());

  ASSERT_TRUE(testing::runUntil([] { return !ROCheckDialogViewController::lastShown(); }));
  pay->queryOrderListWithDelegate(payDelegate_);
  list = ROCheckDialogViewController::lastShown();
  ASSERT_TRUE(list);
  cellOf(1 - changedRow)->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  const auto fix = ROPayDialogViewController::lastShown();
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->url(), ROHosts::graphURL("/spay/iphone/test/fixOrder"));
  EXPECT_EQ(fix->params()->stringForKey("order_number"), "11");
  EXPECT_EQ(fix->params()->stringForKey("fix_time"), "1765613700");
  ASSERT_TRUE(testing::runUntil([&] { return loaded(fix, "修复订单"); }));
}

TEST_F(TribuPayFlowsTest, WithoutLocalRecordsThereIsNoListAndNoRepair) {
  signIn();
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
  EXPECT_TRUE(payDialog->webView()->delegate());

  ASSERT_TRUE(payDialog->webView()->tapLinkWithText("确认支付"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  const std::string number = *order.orderNum;
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"paid " + number + " amount 10 time " + *order.orderTime +
                                                           " serial B" + number + " server 支付成功 pay 题库会员 code 100"});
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
  EXPECT_EQ(cell->orderStatus()->text(), "支付成功");
  cell->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  auto fix = ROPayNavigationViewController::lastShown();
  ASSERT_TRUE(fix);
  ASSERT_TRUE(testing::runUntil([&] { return loaded(fix, "修复订单"); }));
  EXPECT_TRUE(testing::runUntil([] { return !ROCheckNavigationViewController::lastShown(); }));
  ASSERT_TRUE(fix->webView()->tapLinkWithText("修复订单"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"repaired " + number + " amount 10 time " + *order.orderTime +
                                                           " serial B" + number + " server 已修复 pay 题库会员 code 102"});
  saved = stored();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].payStatusCode, "102");
  EXPECT_TRUE(testing::runUntil([] { return !ROPayNavigationViewController::lastShown(); }));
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
  ASSERT_TRUE(page->webView()->tapLinkWithText("取消支付"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"pay failed 201 用户取消支付"});

  // A page that fails its check answers with its own error.
  payDelegate_->events.clear();
  auto dialog = ROPayDialogViewController::make();
  dialog->setUrl(ROHosts::graphURL(TribuPay::kSubmitPath));
  auto params = pay->prepareSubmitUrlParams(newOrder(*pay));
  params->setObject("1", "submitTime");
  dialog->setParams(params);
  dialog->setDelegate(pay);
  dialog->show();
  ASSERT_TRUE(testing::runUntil([&] { return loaded(dialog, "返回"); }));
  ASSERT_TRUE(dialog->webView()->tapLinkWithText("返回"));
  ASSERT_TRUE(testing::runUntil([&] { return !payDelegate_->events.empty(); }));
  EXPECT_EQ(payDelegate_->events, std::vector<std::string>{"pay failed 401 订单校验失败"});
}

}  // namespace
}  // namespace talvenor
