// TribuPay: the older Tribu client's payments. An application that sells
// through Tribu makes an order (an order number from the clock and the
// secure random), submits it in the Tribu pay page (after the payments'
// login when there is no session), and, when it keeps local records, finds
// its orders in the order list and repairs a paid order whose result was
// lost. The pay pages load over https (they carry the access token).
//
// A pay page's success counts only for the order whose page TribuPay
// opened last and only once: it must name that order (the stored one, with
// local records) by number and amount, carry the check code
// ("payResultEncode") that getPayResultEncodeWithOrder makes for it with
// the application's pay password (TribuAppKeys, a setting), and the order
// must not be settled already (paid, or repaired for a repair). Then the
// store is updated and the delegate hears of it; anything else is a failed
// payment or repair (code "303") and the stored order stays as it was.
//
// Amounts are unsigned 64-bit numbers, written as decimal texts.
//
// The integrity codes are MD5 digests computed on the device with the
// application secret the caller gives; the pay service checks them. The
// secret and the pay password are never logged or shown.
//
// The payment status of the application is process-wide: asked once, by
// the first TribuPay made, at the graph host's "/spay/appStatus"; a
// refusal (codes 201 to 205) stops submitting unless `isTest` is set. While
// the answer is awaited, or when the request failed, submitting goes on.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "sdk/tribuold/RORequest.h"
#include "sdk/tribuold/TribuDelegate.h"
#include "sdk/tribuold/TribuPayDelegate.h"

namespace talvenor {

class ROPayOrderDao;
class Tribu;

class TribuPay final : public RODialogDelegate,
                       public RORequestDelegate,
                       public TribuPayDialogDelegate,
                       public TribuCheckDialogDelegate,
                       public std::enable_shared_from_this<TribuPay> {
 public:
  enum PayStatus { kPayStatusNotAsked = 0, kPayStatusRefused = 1, kPayStatusAsking = 2, kPayStatusAllowed = 3 };

  static constexpr const char* kStatusPath = "/spay/appStatus";
  static constexpr const char* kSubmitPath = "/spay/iphone/test/submitOrder";
  static constexpr const char* kRepairPath = "/spay/iphone/test/fixOrder";
  static constexpr const char* kLoginPath = "/oauth/authorize";
  static constexpr const char* kMadeOrderStatus = "订单失败";
  static constexpr const char* kLoginFailedCode = "302";
  static constexpr const char* kLoginFailedDescription = "用户登录失败";
  static constexpr const char* kAlertTitle = "错误提示";
  static constexpr const char* kRefusedMessage = "支付状态错误";
  static constexpr const char* kStoredOrderBrokenMessage = "很抱歉，订单存储错误，无法完成修复";

  // A payment object over the client with the application secret; with
  // `localMem` it keeps the orders in the store. The first one made in the
  // process asks for the payment status.
  static std::shared_ptr<TribuPay> initPayWithTribu(std::shared_ptr<Tribu> tribu, std::string secretKey,
                                                    bool localMem);
  TribuPay() = default;
  TribuPay(const TribuPay&) = delete;
  TribuPay& operator=(const TribuPay&) = delete;
  ~TribuPay() override;

  // The process-wide payment status (PayStatus).
  static int payStatus();
  // Back to "not asked", so that the next TribuPay asks again (tests).
  static void resetPayStatus();

  const std::shared_ptr<Tribu>& tribu() const { return tribu_; }
  // nullptr without local records (or when the store did not open).
  ROPayOrderDao* payDao() const { return payDao_.get(); }
  const RORequestRef& payRequest() const { return payRequest_; }
  std::shared_ptr<TribuPayDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TribuPayDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<ROPayOrderInfo>& tempOrder() const { return tempOrder_; }
  bool isTest() const { return isTest_; }
  void setIsTest(bool isTest) { isTest_ = isTest; }

  // ---- Orders ----
  // "1", the first four characters of the app id, the local time as
  // "MMddHHmmss" and a secure random number below 10000 as four digits.
  std::string getOrderNumber() const;
  // The same for a given moment (in the device's time zone) and random
  // number.
  static std::string orderNumberFor(const std::string& appId, platform::Date now, unsigned random);
  // A new order made now for the signed-in user (the part of the access
  // token after its first "-"; unset when it has none), with the local
  // status "订单失败"; nullopt without a number.
  std::optional<ROPayOrderInfo> makePayOrderWithOrderNum(const std::optional<std::string>& orderNum,
                                                         std::uint64_t amount,
                                                         const std::optional<std::string>& description,
                                                         const std::optional<std::string>& payment) const;
  // Opens the pay page for the order (a dialog, or a full page), after the
  // login when there is no session; nothing without an order.
  void submitPayOrderWithOrder(std::optional<ROPayOrderInfo> order, std::vector<std::string> permissions,
                               std::weak_ptr<TribuPayDelegate> delegate);
  void submitPayOrderInNavigationWithOrder(std::optional<ROPayOrderInfo> order, std::vector<std::string> permissions,
                                           std::weak_ptr<TribuPayDelegate> delegate);
  // With local records: shows the signed-in user's stored orders.
  void queryOrderListWithDelegate(std::weak_ptr<TribuPayDelegate> delegate);
  void queryOrderListInNavigationWithDelegate(std::weak_ptr<TribuPayDelegate> delegate);
  // With local records: deletes the signed-in user's stored orders.
  void deleteOrderList();

  // ---- Integrity codes and page parameters ----
  std::string makeOrderCheckCode(const ROPayOrderInfo& order) const;
  platform::DictionaryRef prepareSubmitUrlParams(const ROPayOrderInfo& order) const;
  platform::DictionaryRef prepareRepairUrlParams(const ROPayOrderInfo& order) const;
  // The code a pay result carries, for the application's own check.
  std::string getPayResultEncodeWithOrder(const ROPayOrderInfo& order, const std::string& appPayPassword) const;
  // The order whose pay or repair page is open, as submitted, until its
  // result has been taken.
  const std::optional<ROPayOrderInfo>& awaitedOrder() const { return awaitedOrder_; }
  // "https://<graph host><path>": where the pay and repair pages live.
  static std::string payPageURL(const std::string& path);
  // The status request's "app_encode" for a "HHmmss" time.
  std::string statusEncode(const std::string& time) const;

  // ---- Login for payment ----
  // Forgets the graph and widget hosts' cookies and, without a session,
  // opens the login page (a dialog, or a full page).
  void authorizationWithPermisson(const std::vector<std::string>& permissions);
  void authorizationInNavigationWithPermisson(const std::vector<std::string>& permissions);
  // Takes "token" and "expirationDate" of a login's result as the client's
  // session, looks its session key and secret up (blocking), stores the
  // session and asks for the user id.
  void saveUserSessionInfo(const platform::DictionaryRef& result);

  // ---- RODialogDelegate (the login page) ----
  void authDialog(platform::ViewController& dialog, unsigned operateType) override;

  // ---- TribuPayDialogDelegate (the pay pages) ----
  void tribuDialogPaySuccess(const ROPayOrderInfo& order) override;
  void tribuDialogPayError(const ROPayError& error) override;
  void tribuDialogRepairSuccess(const ROPayOrderInfo& order) override;
  void tribuDialogRepairError(const ROPayError& error) override;

  // ---- TribuCheckDialogDelegate (the order lists) ----
  // With local records: checks the stored order's integrity code, then
  // opens the repair page (a dialog, or in place of the full-page list).
  void tribuRepairOrder(const ROPayOrderInfo& order, platform::ViewController& listController) override;

  // ---- RORequestDelegate (the status request) ----
  void requestDidLoad(RORequest& request, const platform::Value& result) override;
  void requestDidFailWithROError(RORequest& request, const platform::ErrorRef& error) override;

 private:
  void checkAppPayStatus();
  void submit(std::optional<ROPayOrderInfo> order, std::vector<std::string> permissions,
              std::weak_ptr<TribuPayDelegate> delegate, bool inNavigation);
  void openLogin(const std::vector<std::string>& permissions, bool inNavigation);
  void queryOrderList(std::weak_ptr<TribuPayDelegate> delegate, bool inNavigation);
  // The user id an access token names: its part after the first "-".
  static std::optional<std::string> userIdOfToken(const std::optional<std::string>& accessToken);
  // With local records: the order with its check code, saved.
  void saveSubmitted(ROPayOrderInfo order);
  // With local records: the order updated and read back.
  ROPayOrderInfo recorded(const ROPayOrderInfo& order);
  // The order a page now open will answer for.
  void await(ROPayOrderInfo order, bool repair);
  // Whether a page's result is the awaited order's, proven by its check
  // code, and the order not settled yet.
  bool provesAwaitedOrder(const ROPayOrderInfo& result, bool repair) const;

  std::shared_ptr<Tribu> tribu_;
  std::unique_ptr<ROPayOrderDao> payDao_;
  RORequestRef payRequest_;
  std::weak_ptr<TribuPayDelegate> delegate_;
  std::optional<ROPayOrderInfo> tempOrder_;
  bool tempOrderInNavigation_ = false;  // how the waiting order's pay page opens
  std::string appSecret_;               // never logged or shown
  std::string payPassword_;             // never logged or shown
  std::optional<ROPayOrderInfo> awaitedOrder_;
  bool awaitingRepair_ = false;         // the awaited order's page is a repair page
  bool isTest_ = false;
};

}  // namespace talvenor
