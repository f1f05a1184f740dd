// TribuPay's orders: numbers, the integrity codes and the pay pages'
// parameters.
#include "platform/foundation/collections.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/security/random.h"
#include "sdk/tribuold/ROUtility.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuPay.h"

namespace talvenor {

namespace {

// An unset value and an empty text both count as absent.
bool present(const ROPayOrderInfo::Text& value) { return value && !value->empty(); }

// Adds the value under the key when it is present and not empty.
void addPresent(platform::Dictionary& params, const char* key, const ROPayOrderInfo::Text& value) {
  if (present(value)) params.setObject(*value, key);
}

}  // namespace

std::string TribuPay::orderNumberFor(const std::string& appId, platform::Date now, unsigned random) {
  const std::string time = platform::DateFormatter("MMddHHmmss").stringFromDate(now);
  // With app id "123456", 15 March 14:25:30 and random 42 this gives "1" + "1234" + "0315142530" +
  // "0042"; an app id shorter than four characters is used whole.
  return "1" + appId.substr(0, 4) + time + platform::format("%04d", random % 10000);
}

std::string TribuPay::getOrderNumber() const {
  // Without a client the app id part is empty; the modulo in orderNumberFor keeps the random part
  // at four digits.
  return orderNumberFor(tribu_ ? tribu_->appId() : "", platform::Date::now(), platform::randomUniform(10000));
}

std::optional<std::string> TribuPay::userIdOfToken(const std::optional<std::string>& accessToken) {
  if (!accessToken) return std::nullopt;
  const size_t dash = accessToken->find('-');
  if (dash == std::string::npos) return std::nullopt;
  const size_t end = accessToken->find('-', dash + 1);
  // Takes the text between the first and second "-", or to the end: "abc-123-xyz" and "abc-123"
  // both give "123"; no dash gives nullopt.
  return accessToken->substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1);
}

std::optional<ROPayOrderInfo> TribuPay::makePayOrderWithOrderNum(const std::optional<std::string>& orderNum,
                                                                 std::uint64_t amount,
                                                                 const std::optional<std::string>& description,
                                                                 const std::optional<std::string>& payment) const {
  // An unset or empty number gives no order at all.
  if (!present(orderNum)) return std::nullopt;
  ROPayOrderInfo order;
  order.appID = tribu_ ? std::optional(tribu_->appId()) : std::nullopt;
  // Amount 1500 becomes "1500"; no separators or decimals.
  order.tradingVolume = std::to_string(amount);
  order.orderNum = orderNum;
  // Whole seconds since 1970, rounded by the format; this text is also folded into app_encode and
  // fix_encode.
  order.orderTime = platform::format("%0.0f", platform::Date::now().timeIntervalSince1970());
  order.userID = userIdOfToken(tribu_ ? tribu_->accessToken() : std::nullopt);
  order.description = description;
  order.localOrderStatus = std::string(kMadeOrderStatus);
  order.payment = payment;
  return order;
}

// ---- Integrity codes ----

std::string TribuPay::makeOrderCheckCode(const ROPayOrderInfo& order) const {
  // User id, app id, number, amount, description and secret concatenated in this order; changing
  // any of them after saving makes tribuRepairOrder reject the order.
  return ROUtility::md5HexDigest(platform::format("%@%@%@%@%@%@", order.userID, order.appID, order.orderNum,
                                                  order.tradingVolume, order.description, appSecret_));
}

std::string TribuPay::getPayResultEncodeWithOrder(const ROPayOrderInfo& order,
                                                  const std::string& appPayPassword) const {
  // The test flag, the text "true", then user id, app id, number, amount and pay password;
  // provesAwaitedOrder compares a result's payEncode against this.
  return ROUtility::md5HexDigest(platform::format("%@true%@%@%@%@%@", order.isTestOrder, order.userID, order.appID,
                                                  order.orderNum, order.tradingVolume, appPayPassword));
}

std::string TribuPay::statusEncode(const std::string& time) const {
  // App id, the "HHmmss" time and the secret, concatenated; an empty app id when there is no
  // client.
  return ROUtility::md5HexDigest((tribu_ ? tribu_->appId() : "") + time + appSecret_);
}

// ---- Page parameters ----

platform::DictionaryRef TribuPay::prepareSubmitUrlParams(const ROPayOrderInfo& order) const {
  auto params = platform::Dictionary::make();
  params->setObject(tribu_ ? tribu_->appId() : "", "app_id");
  // Covers app id, number, order time and secret, so the page's "submitTime" and "order_number"
  // must match these fields.
  params->setObject(ROUtility::md5HexDigest(
                        platform::format("%@%@%@%@", order.appID, order.orderNum, order.orderTime, appSecret_)),
                    "app_encode");
  const auto token = tribu_ ? tribu_->accessToken() : std::nullopt;
  // Without an access token only "app_id" and "app_encode" are sent.
  if (!token) return params;  // the first missing value ends the list
  params->setObject(*token, "access_token");
  addPresent(*params, "amount", order.tradingVolume);
  addPresent(*params, "submitTime", order.orderTime);
  addPresent(*params, "order_number", order.orderNum);
  addPresent(*params, "descr", order.description);
  addPresent(*params, "payment", order.payment);
  return params;
}

platform::DictionaryRef TribuPay::prepareRepairUrlParams(const ROPayOrderInfo& order) const {
  auto params = platform::Dictionary::make();
  params->setObject(tribu_ ? tribu_->appId() : "", "app_id");
  const auto token = tribu_ ? tribu_->accessToken() : std::nullopt;
  if (!token) return params;  // the first missing value ends the list
  params->setObject(*token, "access_token");
  addPresent(*params, "amount", order.tradingVolume);
  addPresent(*params, "order_number", order.orderNum);
  // Unlike app_encode, this digest also covers the user id and amount, and uses the stored order
  // time, sent again as "fix_time".
  params->setObject(ROUtility::md5HexDigest(platform::format("%@%@%@%@%@%@", order.userID, order.appID, order.orderNum,
                                                             order.tradingVolume, order.orderTime, appSecret_)),
                    "fix_encode");
  addPresent(*params, "fix_time", order.orderTime);
  return params;
}

}  // namespace talvenor
