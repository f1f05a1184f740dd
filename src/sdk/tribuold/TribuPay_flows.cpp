// TribuPay's flows: submitting (through the login when needed), the order
// lists and repairing.
#include "platform/foundation/collections.h"
#include "platform/ui/alert_view.h"
#include "sdk/tribuold/ROCheckDialogViewController.h"
#include "sdk/tribuold/ROCheckNavigationViewController.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROPayDialogViewController.h"
#include "sdk/tribuold/ROPayNavigationViewController.h"
#include "sdk/tribuold/ROUtility.h"
#include "sdk/tribuold/ROWebDialogViewController.h"
#include "sdk/tribuold/ROWebNavigationViewController.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuPay.h"
#include "sdk/tribuold/TribuSessionStore.h"

namespace talvenor {

namespace {

// The login page's redirect target on the widget host.
constexpr const char* kRedirectPath = "/callback.html";

void showAlert(const char* title, const char* message, const char* button) {
  auto alert = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(),
                                                     std::string(button));
  alert->show();
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  // Comma-joined with no spaces: {"a","b"} gives "a,b"; an empty list gives "".
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// A pay page of class T, filled in, not yet shown.
template <typename T>
std::shared_ptr<T> payPage(const std::string& url, platform::DictionaryRef params,
                           std::weak_ptr<TribuPayDialogDelegate> delegate) {
  // The page is only configured here; callers either show it or hand it to a navigation page's
  // change.
  auto page = T::make();
  page->setUrl(url);
  page->setParams(std::move(params));
  page->setDelegate(std::move(delegate));
  return page;
}

}  // namespace

// ---- Submitting ----

void TribuPay::submitPayOrderWithOrder(std::optional<ROPayOrderInfo> order, std::vector<std::string> permissions,
                                       std::weak_ptr<TribuPayDelegate> delegate) {
  submit(std::move(order), std::move(permissions), std::move(delegate), false);
}

void TribuPay::submitPayOrderInNavigationWithOrder(std::optional<ROPayOrderInfo> order,
                                                   std::vector<std::string> permissions,
                                                   std::weak_ptr<TribuPayDelegate> delegate) {
  submit(std::move(order), std::move(permissions), std::move(delegate), true);
}

void TribuPay::submit(std::optional<ROPayOrderInfo> order, std::vector<std::string> permissions,
                      std::weak_ptr<TribuPayDelegate> delegate, bool inNavigation) {
  // No order or no client means nothing happens and no delegate is replaced.
  if (!order || !tribu_) return;
  // Stored before every other check, so later login failures and page results reach this delegate.
  delegate_ = std::move(delegate);
  // Blocks only on a refusal; while the status is not asked, asking or allowed, the pay page
  // opens.
  if (payStatus() == kPayStatusRefused && !isTest_) {
    showAlert(kAlertTitle, kRefusedMessage, "ok");
    return;
  }
  // Without a session the order waits in tempOrder_ along with how its page should open;
  // authDialog resumes it after the login.
  if (!tribu_->isSessionValid()) {
    tempOrder_ = std::move(order);
    tempOrderInNavigation_ = inNavigation;
    openLogin(permissions, inNavigation);
    return;
  }
  // Parameters are built from the order before isTestOrder is set, so that flag is not among them.
  auto params = prepareSubmitUrlParams(*order);
  const std::string url = payPageURL(kSubmitPath);
  // Set before await and saveSubmitted, so both the awaited copy and the stored copy carry the
  // flag that the result's check code covers.
  order->isTestOrder = std::string(isTest_ ? "true" : "false");
  await(*order, false);
  if (inNavigation) {
    payPage<ROPayNavigationViewController>(url, std::move(params), weak_from_this())->show();
  } else {
    payPage<ROPayDialogViewController>(url, std::move(params), weak_from_this())->show();
  }
  // Saved after the page is shown; without local records this does nothing.
  saveSubmitted(std::move(*order));
}

void TribuPay::saveSubmitted(ROPayOrderInfo order) {
  if (!payDao_) return;
  // The check code is computed with the current app secret; tribuRepairOrder later recomputes it
  // to detect changed stored fields.
  order.orderCheckCode = makeOrderCheckCode(order);
  payDao_->insertWithPayRecord(order);
}

// ---- Login for payment ----

void TribuPay::authorizationWithPermisson(const std::vector<std::string>& permissions) {
  openLogin(permissions, false);
}

void TribuPay::authorizationInNavigationWithPermisson(const std::vector<std::string>& permissions) {
  openLogin(permissions, true);
}

void TribuPay::openLogin(const std::vector<std::string>& permissions, bool inNavigation) {
  if (!tribu_) return;
  // Cookies are cleared even when a session exists, and only then does a valid session end the
  // call without a page.
  Tribu::deleteCookiesForURLs({ROHosts::graphURL("/"), ROHosts::widgetURL("/")});
  if (tribu_->isSessionValid()) return;
  auto params = platform::Dictionary::make({
      {"client_id", tribu_->appKey()},
      {"redirect_uri", ROHosts::widgetURL(kRedirectPath)},
      {"response_type", "token"},
      {"display", "touch"},
      {"scope", joined(permissions)},
  });
  const std::string url = ROHosts::graphURL(kLoginPath);
  // Generic so the same setup fills either page type; it captures url and params by reference and
  // runs at once.
  const auto open = [&](auto page) {
    page->setServerURL(url);
    page->setParams(params);
    page->setDelegate(weak_from_this());
    page->show();
  };
  if (inNavigation) {
    open(ROWebNavigationViewController::make());
  } else {
    open(ROWebDialogViewController::make());
  }
}

void TribuPay::saveUserSessionInfo(const platform::DictionaryRef& result) {
  if (!tribu_ || !result) return;
  const auto* token = result->objectForKey("token").asString();
  const auto* expiry = result->objectForKey("expirationDate").asDate();
  // A result without "token" clears the token, secret and session key, since each is set to
  // nullopt.
  tribu_->setAccessToken(token ? std::optional(*token) : std::nullopt);
  tribu_->setExpirationDate(expiry ? std::optional(*expiry) : std::nullopt);
  tribu_->setSecret(token ? ROUtility::getSecretKeyByToken(*token) : std::nullopt);
  tribu_->setSessionKey(token ? ROUtility::getSessionKeyByToken(*token) : std::nullopt);
  // The token and derived keys are set before the session is saved and the user id is asked for,
  // so both use the new session.
  tribu_->saveUserSessionInfo();
  tribu_->getLoggedInUserId();
}

void TribuPay::authDialog(platform::ViewController& dialog, unsigned operateType) {
  // A failed login reports code "302" to the delegate and drops the waiting order, so a later
  // login does not submit it.
  if (operateType == kROOperateFailed) {
    if (auto listener = delegate()) {
      listener->payDidFailWithError(ROPayError{std::string(kLoginFailedCode), std::string(kLoginFailedDescription)});
    }
    tempOrder_.reset();
    return;
  }
  // Any other operate type leaves the waiting order in place.
  if (operateType != kROOperateFinished) return;
  const auto* page = dynamic_cast<ROWebPage*>(&dialog);
  const ROResponseRef response = page ? page->response() : nullptr;
  saveUserSessionInfo(response ? response->rootObject().asDictionary() : nullptr);
  std::optional<ROPayOrderInfo> order = std::move(tempOrder_);
  // A moved-from optional stays engaged, so the reset is needed to leave tempOrder_ empty.
  tempOrder_.reset();
  if (!order || !tribu_) return;
  // An order made before the login had no user id; it is taken from the new token, e.g. "a-77-b"
  // gives "77".
  order->userID = userIdOfToken(tribu_->accessToken());
  // Marked as on a direct submission: the result's check code names it.
  order->isTestOrder = std::string(isTest_ ? "true" : "false");
  auto params = prepareSubmitUrlParams(*order);
  const std::string url = payPageURL(kSubmitPath);
  await(*order, false);
  auto* loginPage = dynamic_cast<ROBaseNavigationViewController*>(&dialog);
  // The pay page replaces the login page only when a full page was asked for and the login page is
  // one; otherwise a dialog opens.
  if (tempOrderInNavigation_ && loginPage) {
    // The pay page takes the login page's place on the screen.
    loginPage->change(payPage<ROPayNavigationViewController>(url, std::move(params), weak_from_this()));
  } else {
    payPage<ROPayDialogViewController>(url, std::move(params), weak_from_this())->show();
  }
  saveSubmitted(std::move(*order));
}

// ---- Order lists and repairs ----

void TribuPay::queryOrderList(std::weak_ptr<TribuPayDelegate> delegate, bool inNavigation) {
  // Without local records no list is shown and the delegate is not replaced.
  if (!payDao_) return;
  delegate_ = std::move(delegate);
  const auto userId = TribuSessionStore::userId();
  // Without a signed-in user id an empty list is still shown.
  std::vector<ROPayOrderInfo> orders = userId ? payDao_->queryOrderWithUserID(*userId) : std::vector<ROPayOrderInfo>{};
  if (inNavigation) {
    auto list = ROCheckNavigationViewController::initWithResult(std::move(orders));
    list->setDelegate(weak_from_this());
    list->show();
  } else {
    auto list = ROCheckDialogViewController::make();
    list->setResult(std::move(orders));
    list->setDelegate(weak_from_this());
    list->show();
  }
}

void TribuPay::tribuRepairOrder(const ROPayOrderInfo& order, platform::ViewController& listController) {
  if (!payDao_) return;
  // A stored order whose fields no longer give its saved check code, or that was saved under
  // another secret, gets an alert and no repair page.
  if (order.orderCheckCode != makeOrderCheckCode(order)) {
    showAlert(kAlertTitle, kStoredOrderBrokenMessage, "确定");
    return;
  }
  auto params = prepareRepairUrlParams(order);
  const std::string url = payPageURL(kRepairPath);
  // The order is awaited as a repair, so only tribuDialogRepairSuccess can accept its result.
  await(order, true);
  // Inside a full-page list the repair page replaces it; from a dialog list a separate dialog
  // opens.
  if (auto* list = dynamic_cast<ROCheckNavigationViewController*>(&listController)) {
    list->change(payPage<ROPayNavigationViewController>(url, std::move(params), weak_from_this()));
  } else {
    payPage<ROPayDialogViewController>(url, std::move(params), weak_from_this())->show();
  }
}

}  // namespace talvenor
