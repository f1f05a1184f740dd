#include <gtest/gtest.h>

#include "platform/net/network_errors.h"
#include "platform/ui/image_view.h"
#include "sdk/tribuold/ROCheckOrderCell.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROUtility.h"
#include "tribupay_fixture.h"

namespace talvenor {
namespace {

using platform::WebViewNavigationType;

// Turns each callback into one line of text, in order, so a test compares the whole list of events
// at once.
class RecordingPayDialogDelegate final : public TribuPayDialogDelegate, public TribuCheckDialogDelegate {
 public:
  void tribuDialogPaySuccess(const ROPayOrderInfo& order) override {
    events.push_back("pay success " + testing::orderText(order));
  }
  void tribuDialogPayError(const ROPayError& error) override {
    events.push_back("pay error " + testing::errorText(error));
  }
  void tribuDialogRepairSuccess(const ROPayOrderInfo& order) override {
    events.push_back("repair success " + testing::orderText(order));
  }
  void tribuDialogRepairError(const ROPayError& error) override {
    events.push_back("repair error " + testing::errorText(error));
  }
  void tribuRepairOrder(const ROPayOrderInfo& order, platform::ViewController& list) override {
    // "?" stands in for a missing order number; the class name tells which list asked for the
    // repair.
    events.push_back("repair " + order.orderNum.value_or("?") + " from " + list.className());
  }
  std::vector<std::string> events;
};

class ROPayDialogsTest : public testing::TribuPayTest {
 protected:
  template <typename Page>
  std::shared_ptr<Page> payPage() {
    auto page = Page::make();
    page->setUrl(ROHosts::graphURL(TribuPay::kSubmitPath));
    page->setParams(platform::Dictionary::make());
    page->setDelegate(delegate_);
    // As when loading: the page is its web view's delegate until it closes.
    page->webView()->setDelegate(std::dynamic_pointer_cast<platform::WebViewDelegate>(page->shared_from_this()));
    return page;
  }

  static platform::URLRequest requestFor(const std::string& url) {
    return platform::URLRequest(platform::URL::URLWithString(url));
  }
  static std::shared_ptr<platform::Application> app() { return platform::Application::sharedApplication(); }

  std::shared_ptr<RecordingPayDialogDelegate> delegate_ = std::make_shared<RecordingPayDialogDelegate>();
};

TEST_F(ROPayDialogsTest, TheNavigationTableOfThePayPages) {
  struct Row {
    const char* name;
    std::string url;
    bool answerForOther;  // the answer to a navigation that is no click
    std::string report;   // what the delegate hears, "" for nothing
    bool closes;
    bool opensWhenClicked;  // the system browser gets it when clicked
  };
  // orderedTime is in milliseconds: 1765613700600 rounds to 1765613701 seconds, as the expected
  // reports show, and serverStatus decodes to 成功.
  const std::string paid =
      "amount=10&order_number=1614312130815000042&orderedTime=1765613700600&payStatusCode=100&bid=B9&"
      "serverStatus=%E6%88%90%E5%8A%9F&payment=vip&payResultEncode=abc";
  const std::string deposit = ROPayPage::depositPageURL();
  // An address that matches no result, or an error with no code, is an ordinary navigation that
  // keeps the page open; a repair success reports code 102 whatever payStatusCode the address
  // carries.
  const Row rows[] = {
      {"a success reads its fragment", "rrpay://success#" + paid, false,
       "pay success 1614312130815000042 amount 10 time 1765613701 serial B9 server 成功 pay vip code 100", true,
       false},
      {"or its query without a fragment", "rrpay://success?amount=5&order_number=7", false,
       "pay success 7 amount 5 time 0 serial (null) server (null) pay (null) code (null)", true, false},
      {"a success that repeats a key proves nothing", "rrpay://success#amount=1&amount=10&order_number=7", false,
       "pay error 303 支付结果校验失败", true, false},
      {"nor does a repair success that does", "rrpay://repairsuccess?bid=1&order_number=7&bid=2", false,
       "repair error 303 支付结果校验失败", true, false},
      {"an error with a code", "rrpay://error?code=201&description=%E5%8F%96%E6%B6%88", false, "pay error 201 取消",
       true, false},
      {"an error without a description", "rrpay://error#code=7", false, "pay error 7 (null)", true, false},
      {"an error without a code is an unknown address", "rrpay://error?description=x", true, "", false, false},
      {"the deposit page goes to the browser", deposit + "?from=pay", false, "", false, true},
      {"a repair success is always 102", "rrpay://repairsuccess#" + paid, false,
       "repair success 1614312130815000042 amount 10 time 1765613701 serial B9 server 成功 pay vip code 102", true,
       false},
      {"a repair error with a code", "rrpay://repairerror?code=202&description=no", false, "repair error 202 no", true,
       false},
      {"a repair error without a code", "rrpay://repairerror", true, "", false, false},
      {"an http page", "http://tribu.test/help", true, "", false, true},
      {"an https page", "https://tribu.test/help", true, "", false, true},
      {"odd schemes never reach the browser", "tel:10086", true, "", false, false},
      {"nor do file addresses", "file:///etc/passwd", true, "", false, false},
      {"the deposit page of another host is an ordinary page", "http://elsewhere.test/pay/main/ui/entry/deposit/payment.do",
       true, "", false, true},
  };
  // Each of the 16 rows is tried in both page kinds and with both navigation types, 64 cases in
  // all.
  for (const bool navigation : {false, true}) {
    for (const auto type : {WebViewNavigationType::LinkClicked, WebViewNavigationType::Other}) {
      for (const auto& row : rows) {
        delegate_->events.clear();
        // Only addresses opened during this case count toward the browser check.
        const size_t openedBefore = app()->openedURLs().size();
        std::shared_ptr<ROPayPage> page;
        if (navigation) {
          page = payPage<ROPayNavigationViewController>();
        } else {
          page = payPage<ROPayDialogViewController>();
        }
        const bool clicked = type == WebViewNavigationType::LinkClicked;
        const std::string name = std::string(row.name) + (navigation ? " (page" : " (dialog") +
                                 (clicked ? ", clicked)" : ", other)");
        const bool reported = !row.report.empty();
        // A click is always refused; only a non-click navigation of a row marked answerForOther
        // loads in the web view. An http page, for example, answers true as "other" but false when
        // clicked, and then goes to the browser.
        const bool expectedAnswer = !clicked && row.answerForOther;
        EXPECT_EQ(page->webViewShouldStartLoadWithRequest(*page->webView(), requestFor(row.url), type), expectedAnswer)
            << name;
        EXPECT_EQ(delegate_->events, reported ? std::vector<std::string>{row.report} : std::vector<std::string>{})
            << name;
        // A page that closes shows it by clearing its web view's delegate.
        EXPECT_EQ(page->webView()->delegate() == nullptr, row.closes) << name;
        // The deposit page goes to the browser whatever the navigation type; other rows go only
        // when clicked and marked to open.
        const bool toBrowser = row.url == deposit + "?from=pay" || (clicked && row.opensWhenClicked);
        EXPECT_EQ(app()->openedURLs().size() > openedBefore, toBrowser) << name;
      }
    }
  }
}

TEST_F(ROPayDialogsTest, AResultWithoutDelegateStillCloses) {
  auto page = payPage<ROPayDialogViewController>();
  page->setDelegate({});
  // With no delegate the success is reported to nobody, but the page still refuses the navigation
  // and closes.
  EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*page->webView(), requestFor("rrpay://success#amount=1"),
                                                       WebViewNavigationType::Other));
  EXPECT_FALSE(page->webView()->delegate());
}

TEST_F(ROPayDialogsTest, OrderRecordsFromBadRedirects) {
  struct Row {
    const char* name;
    std::string query;
    const char* orderTime;
    std::optional<std::string> orderNum;
  };
  const Row rows[] = {
      {"no time is 0", "order_number=1", "0", "1"},
      {"a time that is no number is 0", "orderedTime=soon&order_number=1", "0", "1"},
      {"whole seconds of milliseconds", "orderedTime=1380000000400", "1380000000", std::nullopt},
      {"rounded to the nearest second", "orderedTime=1380000000600", "1380000001", std::nullopt},
      {"a broken escape drops that value only", "orderedTime=2000&order_number=%ZZ", "2", std::nullopt},
      {"a number too large for a double is no number", "orderedTime=1e999", "0", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto order = ROPayPage::orderFromRedirect(ROUtility::parseURLParams(row.query), std::string("100"));
    EXPECT_EQ(order.orderTime, row.orderTime) << row.name;
    EXPECT_EQ(order.orderNum, row.orderNum) << row.name;
    EXPECT_EQ(order.payStatusCode, "100") << row.name;
    // Fields the redirect does not carry stay empty.
    EXPECT_FALSE(order.appID || order.userID || order.description || order.orderCheckCode) << row.name;
  }
}

TEST_F(ROPayDialogsTest, ALoadFailureIsReportedTheDialogClosesAndThePageStays) {
  testing::VirtualClock clock;
  const auto failure = platform::Error::make(std::string(platform::NSURLErrorDomain), -1004, "Could not connect");
  const auto refused = platform::Error::make(std::string(platform::kWebKitErrorDomain),
                                             platform::kWebKitErrorFrameLoadInterrupted);
  for (const bool navigation : {false, true}) {
    delegate_->events.clear();
    std::shared_ptr<ROPayPage> page;
    if (navigation) {
      page = payPage<ROPayNavigationViewController>();
    } else {
      page = payPage<ROPayDialogViewController>();
    }
    // Even at the repair address, a load failure is reported as a pay error.
    page->setUrl(ROHosts::graphURL(TribuPay::kRepairPath));
    // A navigation the page refused (a result redirect) is no failure.
    page->webViewDidFailLoadWithError(*page->webView(), refused);
    EXPECT_TRUE(delegate_->events.empty());
    page->webViewDidFailLoadWithError(*page->webView(), failure);
    EXPECT_EQ(delegate_->events, std::vector<std::string>{"pay error -1004 页面加载失败，请检查网络连接后重试"});
    // The dialog closes on the failure while the navigation page keeps its web view.
    EXPECT_EQ(page->webView()->delegate() == nullptr, !navigation) << (navigation ? "page" : "dialog");
  }
}

TEST_F(ROPayDialogsTest, APageThatCannotBeReachedReportsItsCode) {
  server_->stop();
  auto dialog = payPage<ROPayDialogViewController>();
  dialog->show();
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->events.empty(); }));
  EXPECT_EQ(delegate_->events, std::vector<std::string>{platform::format(
                                   "pay error %d 页面加载失败，请检查网络连接后重试", platform::NSURLErrorCannotConnectToHost)});
  EXPECT_TRUE(testing::runUntil([] { return !ROPayDialogViewController::lastShown(); }));
}

// The tests that wait for pages run on the real clock: a virtual one would
// run on to the page's time-out while the stand-in answers.
TEST_F(ROPayDialogsTest, TheDialogTellsThePageItsOrientationAfterEachLoad) {
  // The page's body answers the attribute calls the scripts make.
  const std::string attributes =
      "var a = {}; document.body.setAttribute = function (n, v) { a[n] = String(v); };"
      "document.body.removeAttribute = function (n) { delete a[n]; };"
      "document.body.getAttribute = function (n) { return a.hasOwnProperty(n) ? a[n] : null; };";
  // The script's map gives null for an attribute never set or removed, which comes back as an
  // empty string.
  const std::string orientation = "document.body.getAttribute('orientation')";
  auto dialog = payPage<ROPayDialogViewController>();
  dialog->show();
  // The indicator stops once the first load is over, so the body's methods are replaced only after
  // the page has loaded.
  ASSERT_TRUE(testing::runUntil([&] { return !dialog->indicatorView()->isAnimating(); }));
  dialog->webView()->stringByEvaluatingJavaScriptFromString(attributes);
  EXPECT_EQ(dialog->webView()->stringByEvaluatingJavaScriptFromString(orientation), "");
  app()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  dialog->webViewDidFinishLoad(*dialog->webView());
  // LandscapeLeft is told to the page as "90"; back in portrait the attribute is removed.
  EXPECT_EQ(dialog->webView()->stringByEvaluatingJavaScriptFromString(orientation), "90");
  app()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
  dialog->webViewDidFinishLoad(*dialog->webView());
  EXPECT_EQ(dialog->webView()->stringByEvaluatingJavaScriptFromString(orientation), "");

  app()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  auto page = payPage<ROPayNavigationViewController>();
  page->show();
  ASSERT_TRUE(testing::runUntil([&] { return !page->indicatorView()->isAnimating(); }));
  page->webView()->stringByEvaluatingJavaScriptFromString(attributes);
  page->webViewDidFinishLoad(*page->webView());
  // The navigation page sets no orientation, even in landscape.
  EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString(orientation), "");
  // Puts the status bar back upright so later tests start in portrait.
  app()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
}

TEST_F(ROPayDialogsTest, ThePageIsAskedForWithEveryParameterInTheQueryAndNoBody) {
  auto dialog = payPage<ROPayDialogViewController>();
  dialog->setParams(platform::Dictionary::make({{"app_id", "614372"}, {"descr", "模拟 考试&"}}));
  dialog->show();
  ASSERT_TRUE(testing::runUntil([&] { return !server_->requests().to(TribuPay::kSubmitPath).empty(); }));
  const auto asked = server_->requests().to(TribuPay::kSubmitPath)[0];
  EXPECT_EQ(asked.method, "POST");
  // The parameters travel in the query of a POST with an empty body; the space, the ampersand and
  // the Chinese text must decode back intact.
  EXPECT_TRUE(asked.body.empty());
  EXPECT_EQ(asked.field("descr"), "模拟 考试&");
  // The page adds no "ua" field of its own.
  EXPECT_EQ(asked.field("ua"), std::nullopt);
}

// ---- Order lists ----

TEST_F(ROPayDialogsTest, TheOrderCellTexts) {
  struct Row {
    const char* name;
    ROPayOrderInfo::Text serverStatus;
    ROPayOrderInfo::Text localStatus;
    ROPayOrderInfo::Text payStatusCode;
    std::string status;
    double height;
    bool repairHidden;
  };
  // The server's status shows unless it is empty or missing, and then the local one does. Status
  // code 102 marks a repaired order, which gets the 194-high row and no repair button; every other
  // order gets 252.
  const Row rows[] = {
      {"the server's status", "支付成功", "订单失败", "100", "支付成功", 252, false},
      {"an empty server status shows the local one", "", "订单失败", std::nullopt, "订单失败", 252, false},
      {"no server status shows the local one", std::nullopt, "订单失败", "101", "订单失败", 252, false},
      {"neither", std::nullopt, std::nullopt, std::nullopt, "", 252, false},
      {"a repaired order has a short row and no button", "已修复", "订单失败", "102", "已修复", 194, true},
  };
  auto cell = ROCheckOrderCell::make();
  EXPECT_EQ(cell->reuseIdentifier(), "TribuCheckOrderCell");
  for (const auto& row : rows) {
    // linOrder supplies the order number, the 10-bean amount and the description the checks below
    // expect.
    ROPayOrderInfo order = linOrder();
    order.serverOrderStatus = row.serverStatus;
    order.localOrderStatus = row.localStatus;
    order.payStatusCode = row.payStatusCode;
    order.serialNum = "B1";
    cell->showOrder(order);
    EXPECT_EQ(cell->orderStatus()->text(), row.status) << row.name;
    EXPECT_EQ(ROCheckOrderCell::rowHeight(order), row.height) << row.name;
    EXPECT_EQ(cell->repair()->isHidden(), row.repairHidden) << row.name;
    EXPECT_EQ(cell->orderNum()->text(), "1614312130815000042") << row.name;
    EXPECT_EQ(cell->tradingVolume()->text(), "10部落豆") << row.name;
    EXPECT_EQ(cell->descriptionLabel()->text(), "一次模拟考试") << row.name;
    EXPECT_EQ(cell->serialNum()->text(), "B1") << row.name;
  }

  struct TimeRow {
    const char* zone;
    ROPayOrderInfo::Text orderTime;
    const char* text;
  };
  // 1765613700 is 08:15:00 GMT and eight hours later in Shanghai; a missing or non-numeric time
  // shows as second 0 in GMT.
  const TimeRow times[] = {
      {"GMT", "1765613700", "2025-12-13 08:15:00"},
      {"Asia/Shanghai", "1765613700", "2025-12-13 16:15:00"},
      {"GMT", std::nullopt, "1970-01-01 00:00:00"},
      {"GMT", "later", "1970-01-01 00:00:00"},
  };
  for (const auto& row : times) {
    platform::TimeZone::setLocalTimeZone(*platform::TimeZone::timeZoneWithName(row.zone));
    ROPayOrderInfo order = linOrder();
    order.orderTime = row.orderTime;
    cell->showOrder(order);
    EXPECT_EQ(cell->orderTime()->text(), row.text) << row.zone;
  }
  ROPayOrderInfo noAmount;
  // An order with no amount still shows the unit, with "(null)" in front of it.
  EXPECT_EQ(ROCheckOrderCell::amountText(noAmount), "(null)部落豆");
}

TEST_F(ROPayDialogsTest, TheDialogListShowsTheOrdersAndARepairButtonAsksThroughTheResponderChain) {
  testing::VirtualClock clock;
  ROPayOrderInfo repaired = linOrder("2");
  repaired.payStatusCode = "102";
  auto list = ROCheckDialogViewController::make();
  // The repaired second order should get the short 194 row and the third the full 252.
  list->setResult({linOrder("1"), repaired, linOrder("3")});
  list->setDelegate(delegate_);
  list->show();
  testing::runFor(1);
  const auto& table = list->orderView();
  EXPECT_EQ(table->frame(), list->fitOrientationFrame());
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 194);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).size.height, 252);
  const auto header = table->tableHeaderView();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), (platform::Rect{0, 0, table->frame().size.width, 32}));
  EXPECT_EQ(header->backgroundColor(), platform::Color::fromRGB255(0, 94, 172));
  const auto logo = std::dynamic_pointer_cast<platform::ImageView>(header->subviews().at(0));
  ASSERT_TRUE(logo && logo->image());
  EXPECT_EQ(logo->frame(), (platform::Rect{0, 0, 98, 32}));

  // Tapping a row reports nothing; only the repair button asks.
  table->simulateTapOnRow({0, 0});
  EXPECT_TRUE(delegate_->events.empty());

  auto cell = std::dynamic_pointer_cast<ROCheckOrderCell>(table->cellForRowAtIndexPath({0, 2}));
  ASSERT_TRUE(cell);
  // The button's action climbs the responder chain to the list, which hands the order and itself
  // to the delegate.
  cell->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"repair 3 from ROCheckDialogViewController"});
  testing::runFor(1);
  // The dialog list closes itself after a repair.
  EXPECT_FALSE(ROCheckDialogViewController::lastShown());

  // A cell outside any list asks nobody.
  delegate_->events.clear();
  // A cell in no list finds no one up its responder chain, so no one hears the repair.
  ROCheckOrderCell::make()->repairOrder();
  EXPECT_TRUE(delegate_->events.empty());
}

TEST_F(ROPayDialogsTest, TheNavigationListStaysAfterARepairUntilItHandsOver) {
  testing::VirtualClock clock;
  auto list = ROCheckNavigationViewController::initWithResult({linOrder("1")});
  list->setDelegate(delegate_);
  list->show();
  testing::runFor(1);
  // The table starts below the 44-high navigation bar and fills the rest of the view.
  EXPECT_EQ(list->orderView()->frame(),
            (platform::Rect{0, 44, list->view()->frame().size.width, list->view()->frame().size.height - 44}));
  auto cell = std::dynamic_pointer_cast<ROCheckOrderCell>(list->orderView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  cell->repair()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(delegate_->events, std::vector<std::string>{"repair 1 from ROCheckNavigationViewController"});
  testing::runFor(1);
  // Unlike the dialog list, the navigation list stays shown after a repair.
  EXPECT_EQ(ROCheckNavigationViewController::lastShown(), list);

  auto pay = payPage<ROPayNavigationViewController>();
  // Handing over to the pay page removes the list once that page has asked for the submit address.
  list->change(pay);
  ASSERT_TRUE(testing::runUntil([&] { return !server_->requests().to(TribuPay::kSubmitPath).empty(); }));
  testing::runFor(1);
  EXPECT_FALSE(ROCheckNavigationViewController::lastShown());
  EXPECT_EQ(ROPayNavigationViewController::lastShown(), pay);
}

}  // namespace
}  // namespace talvenor
