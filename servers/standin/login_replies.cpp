// What the two login services answer: the question-bank service's password
// login and the administration service's "Login/index" check the same
// accounts the same way.
#include "platform/foundation/collections.h"
#include "standin/accounts.h"
#include "standin/routes.h"

namespace talvenor::standin {

platform::DictionaryRef accountRecord(const Account& account) {
  return platform::Dictionary::make({{"user_id", platform::Value(account.id)},
                                     {"user_name", platform::Value(account.userName)},
                                     {"email", platform::Value(account.email)}});
}

Reply loginReply(const Accounts& accounts, const Exchange& exchange) {
  const std::string userName = exchange.request.field("username").value_or("");
  const std::string digest = exchange.request.field("password").value_or("");
  const auto account = accounts.login(userName, digest);
  if (!account) {
    return jsonReply(platform::Dictionary::make({{"status", platform::Value(0)},
                                                 {"info", platform::Value("用户名或密码错误")}}),
                     exchange);
  }
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(1)},
                                               {"info", platform::Value("登录成功")},
                                               {"data", accountRecord(*account)}}),
                   exchange);
}

}  // namespace talvenor::standin
