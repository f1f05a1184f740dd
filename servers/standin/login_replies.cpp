// What the login services answer: the question-bank service's password
// login and the administration service's "Login/index" check the same
// accounts the same way; "login/login_three" signs in by a social
// platform's user id.
#include "platform/foundation/collections.h"
#include "standin/accounts.h"
#include "standin/routes.h"

namespace talvenor::standin {

platform::DictionaryRef accountRecord(const Account& account) {
  return platform::Dictionary::make({{"user_id", platform::Value(account.id)},
                                     {"user_name", platform::Value(account.userName)},
                                     {"email", platform::Value(account.email)}});
}

namespace {

// {"status": 1, "info", "data": the account's record}, or {"status": 0,
// "info": refusal} without an account.
Reply signInReply(const std::optional<Account>& account, const char* refusal, const Exchange& exchange) {
  if (!account) {
    return jsonReply(
        platform::Dictionary::make({{"status", platform::Value(0)}, {"info", platform::Value(refusal)}}), exchange);
  }
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(1)},
                                               {"info", platform::Value("登录成功")},
                                               {"data", accountRecord(*account)}}),
                   exchange);
}

}  // namespace

Reply loginReply(const Accounts& accounts, const Exchange& exchange) {
  const std::string userName = exchange.request.field("username").value_or("");
  const std::string digest = exchange.request.field("password").value_or("");
  return signInReply(accounts.login(userName, digest), "用户名或密码错误", exchange);
}

Reply threeLoginReply(Accounts& accounts, const Exchange& exchange) {
  const auto account = accounts.signInWithKey(exchange.request.field("key").value_or(""),
                                              exchange.request.field("username").value_or(""));
  return signInReply(account, "缺少第三方账号标识", exchange);
}

}  // namespace talvenor::standin
