/*
 * Decides, for each navigation of the pay page, whether it is a result, a deposit-page link or an
 * ordinary load. Results become ROPayOrderInfo or ROPayError for the delegate. It also stops the
 * spinner and reports failed loads. The delegate is held weakly and looked up on each call, so a
 * vanished delegate only means no report is made. The controller supplies the closing and
 * after-load behaviour through closePage, closesAfterLoadFailure and pageDidFinish.
 */
#include "sdk/tribuold/ROPayPage.h"

#include <cmath>
#include <optional>
#include <set>

#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/text.h"
#include "sdk/tribuold/ROHosts.h"

namespace talvenor {

namespace {

// rfind from position 0 can only match at the very start, so this is a prefix test.
bool beginsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

ROPayOrderInfo::Text textOf(const platform::DictionaryRef& params, const char* key) {
  const auto* value = params->objectForKey(key).asString();
  // A key that is missing, or whose value is not a string, gives an unset field rather than an
  // empty text.
  return value ? std::optional(*value) : std::nullopt;
}

ROPayError errorFromRedirect(const platform::DictionaryRef& params) {
  return ROPayError{textOf(params, "code"), textOf(params, "description")};
}

// Whole seconds of a count of milliseconds; a text that is no number, or
// none at all, counts as 0.
std::string secondsFromMilliseconds(const ROPayOrderInfo::Text& milliseconds) {
  // For example, "1700000000400" becomes 1700000000.4 and prints as "1700000000". The "%0.0f"
  // format rounds rather than truncates. A NaN or infinite quotient is printed as "0".
  const double seconds = platform::lenientDouble(milliseconds.value_or("")) / 1000;
  return platform::format("%0.0f", std::isfinite(seconds) ? seconds : 0.0);
}

// Whether a result's parameters name a key twice: which value would count
// is then anyone's guess, so the result proves nothing.
bool repeatsAKey(const platform::URL& url) {
  // For example, "a=1&b=2&a=3" inserts "a" twice and returns true. A piece without '=' uses its
  // whole text as the key.
  const std::string text = url.fragment() ? *url.fragment() : url.query().value_or("");
  std::set<std::string> keys;
  for (const std::string& piece : platform::componentsSeparatedByString(text, "&")) {
    if (!keys.insert(piece.substr(0, piece.find('='))).second) return true;
  }
  return false;
}

}  // namespace

std::string ROPayPage::depositPageURL() { return ROHosts::payURL(kDepositPath); }

ROPayOrderInfo ROPayPage::orderFromRedirect(const platform::DictionaryRef& params,
                                            ROPayOrderInfo::Text payStatusCode) {
  ROPayOrderInfo order;
  order.tradingVolume = textOf(params, "amount");
  order.orderNum = textOf(params, "order_number");
  order.orderTime = secondsFromMilliseconds(textOf(params, "orderedTime"));
  order.payStatusCode = std::move(payStatusCode);
  order.serialNum = textOf(params, "bid");
  order.serverOrderStatus = textOf(params, "serverStatus");
  order.payment = textOf(params, "payment");
  order.payEncode = textOf(params, "payResultEncode");
  return order;
}

bool ROPayPage::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                  platform::WebViewNavigationType navigationType) {
  // A request without a URL is refused outright and reported to no one.
  if (!request.url()) return false;
  const platform::URL& url = *request.url();
  const std::string address = url.absoluteString();
  const auto params = redirectParams(url);
  // "code" is consulted only by the two error prefixes. An error redirect without it falls through
  // to the later rows and is loaded unless it was a clicked link.
  const bool hasCode = params->containsKey("code");
  const auto listener = delegate();
  if (beginsWith(address, "rrpay://success")) {
    if (listener) {
      if (repeatsAKey(url)) {
        listener->tribuDialogPayError(unverifiedPayResult());
      } else {
        listener->tribuDialogPaySuccess(orderFromRedirect(params, textOf(params, "payStatusCode")));
      }
    }
    closePage();
    return false;
  }
  if (beginsWith(address, "rrpay://error") && hasCode) {
    if (listener) listener->tribuDialogPayError(errorFromRedirect(params));
    closePage();
    return false;
  }
  if (beginsWith(address, depositPageURL())) {
    openInBrowser(url);
    return false;
  }
  if (beginsWith(address, "rrpay://repairsuccess")) {
    if (listener) {
      if (repeatsAKey(url)) {
        listener->tribuDialogRepairError(unverifiedPayResult());
      } else {
        listener->tribuDialogRepairSuccess(orderFromRedirect(params, std::string(kRepairedPayStatusCode)));
      }
    }
    closePage();
    return false;
  }
  if (beginsWith(address, "rrpay://repairerror") && hasCode) {
    if (listener) listener->tribuDialogRepairError(errorFromRedirect(params));
    closePage();
    return false;
  }
  // Any navigation type other than a clicked link, such as a form post or a redirect, loads in
  // place.
  if (navigationType != platform::WebViewNavigationType::LinkClicked) return true;
  openInBrowser(url);
  return false;
}

void ROPayPage::webViewDidFinishLoad(platform::WebView&) {
  indicatorView()->stopAnimating();
  pageDidFinish();
}

void ROPayPage::webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) {
  // An interrupted frame load is what a refused navigation produces, so it returns early: nothing
  // is reported and the spinner is not stopped.
  if (error && error->domain() == platform::kWebKitErrorDomain &&
      error->code() == platform::kWebKitErrorFrameLoadInterrupted) {
    return;
  }
  indicatorView()->stopAnimating();
  if (auto listener = delegate()) {
    listener->tribuDialogPayError(
        ROPayError{platform::format("%d", static_cast<int>(error ? error->code() : 0)), std::string(kLoadFailureMessage)});
  }
  if (closesAfterLoadFailure()) closePage();
}

}  // namespace talvenor
