#include <map>
#include <mutex>

#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "peers/tribu_pages.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/security/digest.h"

namespace talvenor::peers {

namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using serving::Exchange;
using serving::RecordedRequest;
using serving::Reply;

std::string md5(const std::string& text) {
  return platform::digestHex(platform::DigestAlgorithm::MD5, text, platform::HexCase::Lower);
}

// The pay service's view of the older Tribu data: the registered app, its
// secret and the accounts' tokens; and the payment text of each order its
// submit page has shown, which a repair gives back.
class PayService {
 public:
  explicit PayService(DictionaryRef rest) : rest_(std::move(rest)) {}

  std::string appId() const { return rest_->stringForKey("app_id"); }
  std::string secret() const { return pay()->stringForKey("app_secret"); }
  std::string text(const char* key) const { return pay()->stringForKey(key); }

  // The uid of the account a token belongs to, "" for none.
  std::string uidOfToken(const std::optional<std::string>& token) const {
    const auto accounts = rest_->objectForKey("accounts").asArray();
    if (!token || !accounts) return "";
    for (const auto& each : *accounts) {
      const auto account = each.asDictionary();
      if (account && account->objectForKey("access_token").stringValue() == *token) {
        return account->objectForKey("uid").description();
      }
    }
    return "";
  }

  void rememberPayment(const std::string& orderNumber, const std::string& payment) {
    std::lock_guard lock(mutex_);
    payments_[orderNumber] = payment;
  }
  std::string paymentOf(const std::string& orderNumber) const {
    std::lock_guard lock(mutex_);
    const auto found = payments_.find(orderNumber);
    return found == payments_.end() ? "" : found->second;
  }

 private:
  DictionaryRef pay() const {
    const auto pay = rest_->objectForKey("pay").asDictionary();
    return pay ? pay : Dictionary::make();
  }

  DictionaryRef rest_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> payments_;
};

std::string field(const RecordedRequest& request, const char* name) { return request.field(name).value_or(""); }

// The origin over plain http: the pay site's deposit page is linked so
// whether or not the pay page came over https.
std::string plainOrigin(const std::string& origin) {
  constexpr std::string_view kSecure = "https://";
  return origin.rfind(kSecure, 0) == 0 ? "http://" + origin.substr(kSecure.size()) : origin;
}

Reply htmlPage(const std::string& title, const std::string& body) {
  return Reply{200, "text/html; charset=utf-8", tribuPage(title, body), false};
}

std::string errorLink(const char* scheme, const std::string& code, const std::string& description,
                      const std::string& text) {
  return tribuLink("error", std::string(scheme) + "?code=" + code + "&description=" + tribuEscaped(description), text);
}

// The result values a paid or repaired order's redirect carries after "#".
// Its check code is made as the application checks it: the order's test
// flag (the service's own "test_flag": it treats the application as live
// or as testing), "true", the user, the app, the order number, the amount
// and the application's pay password.
std::string resultFragment(const PayService& service, const RecordedRequest& request, const std::string& uid,
                           const std::string& orderTime, const std::string& serverStatus, bool withPayStatus) {
  const std::string payment = request.field("payment").value_or(service.paymentOf(field(request, "order_number")));
  const std::string number = field(request, "order_number");
  const std::string amount = field(request, "amount");
  const long long milliseconds = platform::lenientLongLong(orderTime) * 1000;
  std::string fragment = "amount=" + tribuEscaped(amount) + "&order_number=" + tribuEscaped(number) +
                         "&orderedTime=" + std::to_string(milliseconds);
  if (withPayStatus) fragment += "&payStatusCode=100";
  fragment += "&bid=B" + number + "&serverStatus=" + tribuEscaped(serverStatus) +
              "&payment=" + tribuEscaped(payment) + "&payResultEncode=" +
              md5(service.text("test_flag") + "true" + uid + service.appId() + number + amount +
                  service.text("pay_password"));
  return fragment;
}

}  // namespace

void addTribuPayEndpoints(serving::Routes& routes, const PeerData& data) {
  auto service = std::make_shared<PayService>(data.tribuRest());

  routes.add("POST", "/spay/appStatus", [service](const Exchange& exchange) {
    const RecordedRequest& request = exchange.request;
    const std::string expected = md5(service->appId() + field(request, "time") + service->secret());
    if (field(request, "app_id") != service->appId() || field(request, "app_encode") != expected) {
      return serving::jsonReply(Dictionary::make({{"error_code", 401}, {"error_msg", "应用校验失败"}}), exchange);
    }
    return serving::jsonReply(Dictionary::make({{"payStatusCodes", platform::Array::make({platform::Value(100)})}}), exchange);
  });

  // The pages answer GET and POST alike: the pay pages are asked for with a
  // POST whose parameters are all in the query.
  const auto addPage = [&routes](const std::string& path, const serving::Endpoint& endpoint) {
    routes.add("GET", path, endpoint);
    routes.add("POST", path, endpoint);
  };

  addPage("/spay/iphone/test/submitOrder", [service](const Exchange& exchange) {
    const RecordedRequest& request = exchange.request;
    const std::string uid = service->uidOfToken(request.field("access_token"));
    const std::string expected =
        md5(service->appId() + field(request, "order_number") + field(request, "submitTime") + service->secret());
    if (uid.empty() || field(request, "app_id") != service->appId() || field(request, "app_encode") != expected) {
      return htmlPage("部落豆支付", errorLink("rrpay://error", "401", "订单校验失败", "返回"));
    }
    service->rememberPayment(field(request, "order_number"), field(request, "payment"));
    const std::string body =
        "<p>" + field(request, "descr") + " " + field(request, "amount") + "部落豆</p>\n" +
        tribuLink("pay", "rrpay://success#" + resultFragment(*service, request, uid, field(request, "submitTime"),
                                                             service->text("paid_status"), true),
                  "确认支付") +
        errorLink("rrpay://error", "201", "用户取消支付", "取消支付") +
        tribuLink("deposit", plainOrigin(exchange.origin) + "/pay/main/ui/entry/deposit/payment.do", "充值部落豆") +
        tribuLink("unknown", "rrpay://error", "稍后再说");
    return htmlPage("部落豆支付", body);
  });

  addPage("/spay/iphone/test/fixOrder", [service](const Exchange& exchange) {
    const RecordedRequest& request = exchange.request;
    const std::string uid = service->uidOfToken(request.field("access_token"));
    const std::string expected = md5(uid + service->appId() + field(request, "order_number") +
                                     field(request, "amount") + field(request, "fix_time") + service->secret());
    if (uid.empty() || field(request, "app_id") != service->appId() || field(request, "fix_encode") != expected) {
      return htmlPage("订单修复", errorLink("rrpay://repairerror", "401", "订单校验失败", "返回"));
    }
    const std::string body =
        tribuLink("repair", "rrpay://repairsuccess#" + resultFragment(*service, request, uid, field(request, "fix_time"),
                                                                      service->text("repaired_status"), false),
                  "修复订单") +
        errorLink("rrpay://repairerror", "202", "放弃修复", "放弃");
    return htmlPage("订单修复", body);
  });

  addPage("/pay/main/ui/entry/deposit/payment.do", [](const Exchange&) {
    return htmlPage("充值部落豆", "<p>请选择充值金额</p>\n");
  });
}

}  // namespace talvenor::peers
