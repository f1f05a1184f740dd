#include "account/AccountForms.h"

#include "app/shell/ReplyValue.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/notification_center.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

std::string passwordLoginURL() {
  return ServiceHosts::current().bankServiceHost() + "/TkMobileService/MobileUserLogin.ashx";
}

std::string signUpURL() { return ServiceHosts::current().bankServiceHost() + "/app/MobileUserReg.ashx"; }

std::string adminURL(const std::string& path) { return ServiceHosts::current().adminServiceBase() + path; }

std::shared_ptr<WireFormDataRequest> accountFormRequest(const std::string& url,
                                                        const std::vector<std::pair<std::string, std::string>>& fields,
                                                        double timeoutSeconds) {
  auto request = WireFormDataRequest::requestWithURL(platform::URL::URLWithString(url));
  request->setStringEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  request->setRequestMethod("POST");
  request->setTimeOutSeconds(timeoutSeconds);
  for (const auto& [name, value] : fields) request->setPostValue(platform::Value(value), name);
  return request;
}

bool replyStatusIsOne(const platform::Value& reply) { return replyInteger(replyField(reply, "status")) == 1; }

bool replyRunNumberIsOne(const platform::Value& reply) {
  return replyInteger(replyField(replyField(reply, "query"), "run_number")) == 1;
}

std::string replyInfo(const platform::Value& reply) {
  const platform::Value info = replyField(reply, "info");
  return info.asString() ? *info.asString() : std::string();
}

platform::DictionaryRef acceptedUser(const platform::Value& reply, const char* key,
                                     bool (*accepted)(const platform::Value&)) {
  return accepted(reply) ? replyField(reply, key).asDictionary() : nullptr;
}

void becomeUser(const platform::DictionaryRef& user) {
  TalvenorClient::setUserinfo(user);
  switchToUserDatabase();
  postLoginSuccess(user->objectForKey("user_name"));
}

void switchToUserDatabase() {
  TalvenorDB::clearDataBase();
  TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
}

void postLoginSuccess(const platform::Value& name) {
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      "LoginSuccess", {}, platform::Dictionary::make({{"username", name}}));
}

void postLoginSuccess() { platform::NotificationCenter::defaultCenter()->postNotificationName("LoginSuccess"); }

}  // namespace talvenor
