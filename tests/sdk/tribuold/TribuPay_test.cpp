/*
 * Checks how TribuPay builds order numbers, integrity codes and page parameters, and how it asks
 * the server once whether payments are allowed. Each test gets a payment object from the fixture's
 * makePay or initPayWithTribu. It then checks the results against fixed expected strings, the
 * requests the test server recorded, and the alerts that were shown. Time zone, random seed,
 * clock, stored session and access token are process-wide or fixture state. Each test sets the
 * ones it relies on before it calls the code.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROUtility.h"
#include "tribupay_fixture.h"

namespace talvenor {
namespace {

using platform::Date;
using testing::kLin;

constexpr double kOrderMoment = 1765613700;  // 2025-12-13 08:15:00 UTC

// Adds nothing to the TribuPay fixture; it only gives these tests a suite name of their own.
class TribuPayOrdersTest : public testing::TribuPayTest {};

TEST_F(TribuPayOrdersTest, OrderNumbersComeFromTheAppIdTheLocalTimeAndARandomNumber) {
  struct Row {
    const char* name;
    const char* zone;
    std::string appId;
    unsigned random;
    std::string number;
  };
  // Each expected number starts with 1, then takes up to four characters of the app id, four
  // digits of month and day and four of hour and minute in local time, and ends with the random
  // number padded to six digits. For example, "614372" with 42 in GMT gives 1, 6143, the date
  // digits, 0815 and 000042, which is 19 digits. Shanghai turns 0815 into 1615. The app id "61" is
  // kept whole, which makes the number two digits shorter.
  const Row rows[] = {
      {"in UTC", "GMT", "614372", 42, "1614312130815000042"},
      {"in Shanghai the local time counts", "Asia/Shanghai", "614372", 42, "1614312131615000042"},
      {"four digits of random", "GMT", "614372", 9999, "1614312130815009999"},
      {"a short app id is taken whole", "GMT", "61", 7, "16112130815000007"},
  };
  for (const auto& row : rows) {
    // The zone is set before each call because only the hour and minute digits depend on it.
    platform::TimeZone::setLocalTimeZone(*platform::TimeZone::timeZoneWithName(row.zone));
    EXPECT_EQ(TribuPay::orderNumberFor(row.appId, Date::dateWithTimeIntervalSince1970(kOrderMoment), row.random),
              row.number)
        << row.name;
  }
  // Puts GMT back so that the number drawn from the session below has a prefix that does not
  // depend on the last row's zone.
  platform::TimeZone::setLocalTimeZone(platform::TimeZone::GMT());
  storeSession(kLin);
  const auto pay = makePay(false);
  const std::string number = pay->getOrderNumber();
  // makePay uses the six-character app id, so a live number has the same 19-digit layout and the
  // "16143" prefix seen in the rows.
  EXPECT_EQ(number.size(), 19u);
  EXPECT_EQ(number.substr(0, 5), "16143");
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(TribuPayOrdersTest, AReseededProcessGeneratorDoesNotRepeatOrderNumbers) {
  // Other components reseed the process-wide generator; order numbers made
  // at the same second after the same seed must still differ.
  testing::VirtualClock clock;
  // Under the virtual clock every call falls in the same second, so only the random part can tell
  // two numbers apart.
  const auto pay = makePay(false);
  int repeats = 0;
  // Each attempt reseeds with the same seed before both calls, so a number drawn only from rand()
  // would repeat on every attempt. One attempt that differs is enough to pass.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::srand(7);
    const std::string first = pay->getOrderNumber();
    std::srand(7);
    if (pay->getOrderNumber() == first) ++repeats;
  }
  EXPECT_LT(repeats, 4);
}

TEST_F(TribuPayOrdersTest, IntegrityCodesForAFixedOrder) {
  const auto pay = makePay(false);
  // A fixed order number and test flag keep every digest below reproducible.
  ROPayOrderInfo order = linOrder("1614312130815000042");
  order.isTestOrder = "true";
  struct Row {
    const char* name;
    std::string code;
    const char* expected;
  };
  ROPayOrderInfo withoutUser = order;
  // Copied after the test flag is set, so the two check codes differ only in the user id.
  withoutUser.userID.reset();
  const Row rows[] = {
      {"order check code", pay->makeOrderCheckCode(order), "f27391545c78af650acdf36d20fee314"},
      {"an unset user id counts as \"(null)\"", pay->makeOrderCheckCode(withoutUser),
       "3f4a65c1b5adcf217c3e94845fb326b8"},
      {"pay result code", pay->getPayResultEncodeWithOrder(order, "pay-pass"), "6c82aa0861ac3d585d4279c91cef5cac"},
      {"status code", pay->statusEncode("081500"), "46f27cafdfb827085ed626106c5c1169"},
  };
  // The codes are 32-character hex digests compared exactly. Changing which fields go in, their
  // order or their text changes every one of them.
  for (const auto& row : rows) EXPECT_EQ(row.code, row.expected) << row.name;

  storeSession(kLin);
  // The result is not used. The call reads the stored session in, which puts the access token into
  // the submit parameters.
  tribu_->isSessionValid();
  const auto submit = pay->prepareSubmitUrlParams(order);
  // The key order is checked too, not only the set of keys.
  EXPECT_EQ(submit->allKeys(), (std::vector<std::string>{"app_id", "app_encode", "access_token", "amount", "submitTime",
                                                         "order_number", "descr", "payment"}));
  EXPECT_EQ(submit->stringForKey("app_encode"), "cc2d94b0ddd89e741e74359680936d7d");
  // The submit time is kOrderMoment written as whole seconds.
  EXPECT_EQ(submit->stringForKey("submitTime"), "1765613700");
  const auto repair = pay->prepareRepairUrlParams(order);
  EXPECT_EQ(repair->allKeys(),
            (std::vector<std::string>{"app_id", "access_token", "amount", "order_number", "fix_encode", "fix_time"}));
  EXPECT_EQ(repair->stringForKey("fix_encode"), "15dc121c5838d17dd0e28206e961cd4e");
}

// Empty or unset values are left out of the parameters. Without a token, no key after the token's
// place is added.
TEST_F(TribuPayOrdersTest, PageParametersLeaveOutEmptyValuesAndEndWithoutAToken) {
  const auto pay = makePay(false);
  ROPayOrderInfo order = linOrder();
  order.description = "";
  order.payment.reset();
  tribu_->setAccessToken(std::nullopt);
  // With no token, the submit parameters stop after app_id and app_encode, even though the order
  // has an amount and a number.
  EXPECT_EQ(pay->prepareSubmitUrlParams(order)->allKeys(), (std::vector<std::string>{"app_id", "app_encode"}));
  // The repair parameters hold only app_id here, so fix_encode is not added either.
  EXPECT_EQ(pay->prepareRepairUrlParams(order)->allKeys(), (std::vector<std::string>{"app_id"}));
  tribu_->setAccessToken(std::string(kLin.accessToken));
  // With the token back, descr and payment are still absent because one is empty and the other is
  // unset.
  EXPECT_EQ(pay->prepareSubmitUrlParams(order)->allKeys(),
            (std::vector<std::string>{"app_id", "app_encode", "access_token", "amount", "submitTime", "order_number"}));
  // An empty order time drops only fix_time; fix_encode is still sent.
  order.orderTime = "";
  EXPECT_EQ(pay->prepareRepairUrlParams(order)->allKeys(),
            (std::vector<std::string>{"app_id", "access_token", "amount", "order_number", "fix_encode"}));
}

TEST_F(TribuPayOrdersTest, MakingAnOrder) {
  testing::VirtualClock clock;
  const auto pay = makePay(false);
  // Both an unset and an empty order number make no order.
  EXPECT_FALSE(pay->makePayOrderWithOrderNum(std::nullopt, 10, "d", "p"));
  EXPECT_FALSE(pay->makePayOrderWithOrderNum(std::string(), 10, "d", "p"));

  tribu_->setAccessToken(std::string(kLin.accessToken));
  // The largest 32-bit unsigned amount checks that the volume is written as plain decimal text
  // with no sign or wrap.
  const auto order = pay->makePayOrderWithOrderNum(std::string("1614312130815000042"), 4294967295u, "描述", "支付");
  ASSERT_TRUE(order);
  EXPECT_EQ(order->appID, "614372");
  EXPECT_EQ(order->tradingVolume, "4294967295");
  // Under the virtual clock the order time is the current moment formatted as whole seconds.
  EXPECT_EQ(order->orderTime, platform::format("%0.0f", Date::now().timeIntervalSince1970()));
  EXPECT_EQ(order->userID, kLin.uid);
  // A new order starts with this local status, and the server-side fields stay unset until later
  // steps fill them.
  EXPECT_EQ(order->localOrderStatus, "订单失败");
  EXPECT_EQ(order->description, "描述");
  EXPECT_EQ(order->payment, "支付");
  EXPECT_FALSE(order->serverOrderStatus || order->orderCheckCode || order->isTestOrder || order->payStatusCode);

  tribu_->setAccessToken(std::string("a-token-without-its-user"));
  // The user id is the text between the token's first and second dash: "a-token-without-its-user"
  // gives "token".
  EXPECT_EQ(pay->makePayOrderWithOrderNum(std::string("1"), 1, std::nullopt, std::nullopt)->userID, "token");
  tribu_->setAccessToken(std::string("no dash at all"));
  // A token with no dash yields no user id at all, rather than an empty one.
  EXPECT_FALSE(pay->makePayOrderWithOrderNum(std::string("1"), 1, std::nullopt, std::nullopt)->userID);
}

// The first code in payStatusCodes decides the status: the refusing codes listed refuse, and any
// other code or no usable array allows. A reply that is not JSON, or an error reply, leaves the
// status at asking, and only the error reply raises an alert.
TEST_F(TribuPayOrdersTest, ThePaymentStatusIsAskedOnceByCodeAndStaysAskingWhenTheAnswerFails) {
  struct Row {
    const char* name;
    int httpStatus;
    std::string body;
    int status;
    bool alert;
  };
  const Row rows[] = {
      {"201 refuses", 200, R"({"payStatusCodes":[201]})", TribuPay::kPayStatusRefused, false},
      {"205 refuses", 200, R"({"payStatusCodes":[205,100]})", TribuPay::kPayStatusRefused, false},
      {"a code as text refuses too", 200, R"({"payStatusCodes":["203"]})", TribuPay::kPayStatusRefused, false},
      {"200 allows", 200, R"({"payStatusCodes":[200]})", TribuPay::kPayStatusAllowed, false},
      {"206 allows", 200, R"({"payStatusCodes":[206]})", TribuPay::kPayStatusAllowed, false},
      {"only the first code counts", 200, R"({"payStatusCodes":[100,201]})", TribuPay::kPayStatusAllowed, false},
      {"no codes allow", 200, R"({"payStatusCodes":[]})", TribuPay::kPayStatusAllowed, false},
      {"no array allows", 200, R"({"payStatusCodes":"201"})", TribuPay::kPayStatusAllowed, false},
      {"a reply that is not JSON answers nothing", 200, "<html>busy</html>", TribuPay::kPayStatusAsking, false},
      {"an error reply alerts", 200, R"({"error_code":500,"error_msg":"服务繁忙"})", TribuPay::kPayStatusAsking, true},
  };
  for (const auto& row : rows) {
    // Clears the previous row's canned reply so that each row's body is the only one served.
    server_->knobs().clear();
    cannedReply("/spay/appStatus", row.body, row.httpStatus);
    // Without this reset, the object made for the next row would send no status request.
    TribuPay::resetPayStatus();
    const size_t alertsBefore = alerts().history().size();
    const auto pay = TribuPay::initPayWithTribu(tribu_, secret(), false);
    EXPECT_EQ(TribuPay::payStatus(), TribuPay::kPayStatusAsking) << row.name;
    // Waits until the request exists and its connection is gone, which means the reply has been
    // handled.
    ASSERT_TRUE(testing::runUntil([&] { return pay->payRequest() && !pay->payRequest()->connection(); })) << row.name;
    EXPECT_EQ(TribuPay::payStatus(), row.status) << row.name;
    // Compares the history count rather than the front alert, because alerts from earlier rows
    // stay in the history.
    EXPECT_EQ(alerts().history().size() > alertsBefore, row.alert) << row.name;
    if (row.alert) {
      // The request's error, described by the platform.
      EXPECT_EQ(alerts().front()->promptTitle(), "错误提示") << row.name;
      EXPECT_NE(alerts().front()->promptMessage().find("500"), std::string::npos) << row.name;
      EXPECT_EQ(alerts().front()->promptButtonTitles(), std::vector<std::string>{"确定"}) << row.name;
      // The alert is dismissed so that the next row's front alert is its own.
      alerts().pressButton("确定");
    }
  }
  // Only the first payment object of the process asks.
  const size_t asked = server_->requests().to("/spay/appStatus").size();
  // No reset comes first here, so no request is sent, even though the last row left the status at
  // asking.
  TribuPay::initPayWithTribu(tribu_, secret(), false);
  EXPECT_EQ(server_->requests().to("/spay/appStatus").size(), asked);
}

TEST_F(TribuPayOrdersTest, TheGraphAndPayHostsAreSettings) {
  environment_.set(PeerHosts::kTribuGraphHostVariable, "https://graph.tribu.test:8443");
  environment_.set(PeerHosts::kTribuPayHostVariable, "http://pay.tribu.test");
  EXPECT_EQ(ROHosts::graphURL(TribuPay::kStatusPath), "http://graph.tribu.test:8443/spay/appStatus");
  EXPECT_EQ(ROPayPage::depositPageURL(), "http://pay.tribu.test/pay/main/ui/entry/deposit/payment.do");
  // The payments' login page on the graph host is a login page too.
  auto login = ROWebDialogViewController::make();
  login->setServerURL(ROHosts::graphURL(TribuPay::kLoginPath));
  // isAuthDialog is true for the payments' login path on the graph host and false for the submit
  // path on the same host.
  EXPECT_TRUE(login->isAuthDialog());
  login->setServerURL(ROHosts::graphURL(TribuPay::kSubmitPath));
  EXPECT_FALSE(login->isAuthDialog());
}

TEST_F(TribuPayOrdersTest, TheStatusRequestCarriesTheAppAndItsCode) {
  makePay(false);
  // makePay waits for the status answer, so by now the default reply has set the status to
  // allowed.
  EXPECT_EQ(TribuPay::payStatus(), TribuPay::kPayStatusAllowed);
  const auto asked = server_->requests().to("/spay/appStatus");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].field("app_id"), "614372");
  const std::string time = asked[0].field("time").value_or("");
  // Only the length of the time field is fixed; its digits depend on the clock.
  EXPECT_EQ(time.size(), 6u);
  // app_encode is the MD5 hex of the app id, the sent time and the secret joined in that order.
  EXPECT_EQ(asked[0].field("app_encode"), ROUtility::md5HexDigest("614372" + time + secret()));
  EXPECT_TRUE(alerts().history().empty());
}

}  // namespace
}  // namespace talvenor
