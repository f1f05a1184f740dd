// The payment tests' fixture: the older Tribu client's sandbox and stand-in
// (TribuOldTest) with a fresh Tribu facade, a delegate that records what
// TribuPay reports as text, and helpers for the shown payment screens.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/format.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/presented_alerts.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROCheckDialogViewController.h"
#include "sdk/tribuold/ROCheckNavigationViewController.h"
#include "sdk/tribuold/ROPayDialogViewController.h"
#include "sdk/tribuold/ROPayNavigationViewController.h"
#include "sdk/tribuold/ROPayOrderDao.h"
#include "sdk/tribuold/TribuPay.h"
#include "tribuold_fixture.h"

namespace talvenor::testing {

// One line of the order's fields in a fixed order, so a test compares a whole order as one string.
inline std::string orderText(const ROPayOrderInfo& order) {
  return platform::format("%@ amount %@ time %@ serial %@ server %@ pay %@ code %@", order.orderNum,
                          order.tradingVolume, order.orderTime, order.serialNum, order.serverOrderStatus,
                          order.payment, order.payStatusCode);
}

// Overload for payment errors: the code, a space, then the description.
inline std::string errorText(const ROPayError& error) {
  return platform::format("%@ %@", error.errorCode, error.description);
}

// Records each TribuPay outcome in events, prefixed to tell payment from repair and success from
// failure.
class RecordingPayDelegate final : public TribuPayDelegate {
 public:
  void payDidSuccessWithOrder(const ROPayOrderInfo& order) override { events.push_back("paid " + orderText(order)); }
  void payDidFailWithError(const ROPayError& error) override { events.push_back("pay failed " + errorText(error)); }
  void repairOrderDidSuccessWithOrder(const ROPayOrderInfo& order) override {
    events.push_back("repaired " + orderText(order));
  }
  void repairOrderDidFailWithError(const ROPayError& error) override {
    events.push_back("repair failed " + errorText(error));
  }
  std::vector<std::string> events;
};

class TribuPayTest : public TribuOldTest {
 protected:
  void SetUp() override {
    TribuOldTest::SetUp();
    savedZone_ = platform::TimeZone::localTimeZone();
    // Forcing GMT keeps any local-time formatting in the code under test the same on every
    // machine; TearDown restores the saved zone.
    platform::TimeZone::setLocalTimeZone(platform::TimeZone::GMT());
    // A new facade per test, shared by every payment object makePay builds.
    tribu_ = Tribu::newTriBu();
  }
  void TearDown() override {
    // Cleared before the base TearDown, which clears the web screens and stops the server.
    ROCheckNavigationViewController::shownControllers().clear();
    platform::TimeZone::setLocalTimeZone(savedZone_);
    TribuOldTest::TearDown();
  }

  static std::string secret() { return TribuAppKeys::current().secretKey; }
  static platform::PresentedAlerts& alerts() { return platform::Application::sharedApplication()->presentedAlerts(); }
  // Gives "title / message [button]..." with buttons in order, or "no alert" when nothing is
  // presented.
  static std::string frontAlert() {
    const auto front = alerts().front();
    if (!front) return "no alert";
    std::string text = front->promptTitle() + " / " + front->promptMessage();
    for (const auto& title : front->promptButtonTitles()) text += " [" + title + "]";
    return text;
  }

  // A payment object, once the payment status has been answered.
  std::shared_ptr<TribuPay> makePay(bool localMem = true) {
    auto pay = TribuPay::initPayWithTribu(tribu_, secret(), localMem);
    // initPayWithTribu starts asking for the payment status; this waits until the answer has come,
    // and EXPECT lets the test go on with the object if the wait times out.
    EXPECT_TRUE(runUntil([] { return TribuPay::payStatus() != TribuPay::kPayStatusAsking; }));
    return pay;
  }

  // An order of kLin's as a store would hold it.
  static ROPayOrderInfo linOrder(const std::string& number = "1614312130815000042") {
    // The order time is a string of seconds and the local status is the made-order status; number
    // can be changed to build several distinct orders.
    ROPayOrderInfo order;
    order.appID = "614372";
    order.tradingVolume = "10";
    order.orderNum = number;
    order.orderTime = "1765613700";
    order.userID = kLin.uid;
    order.description = "一次模拟考试";
    order.localOrderStatus = std::string(TribuPay::kMadeOrderStatus);
    order.payment = "题库会员";
    return order;
  }

  std::shared_ptr<Tribu> tribu_;
  std::shared_ptr<RecordingPayDelegate> payDelegate_ = std::make_shared<RecordingPayDelegate>();

 private:
  // GMT only until SetUp saves the real zone.
  platform::TimeZone savedZone_ = platform::TimeZone::GMT();
};

}  // namespace talvenor::testing
