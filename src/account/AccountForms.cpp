/*
 * Gathers the steps the account screens share: service addresses built from the current
 * ServiceHosts, UTF-8 POST form requests, readers for a reply's status, info and user fields, and
 * the sign-in sequence. A reply passes through acceptedUser into signedInUserRecord, which builds
 * a record holding only a checked user_id and an optional user_name. becomeUser then stores that
 * record, switches the database to that user's, and posts LoginSuccess, in that order.
 */
#include "account/AccountForms.h"

#include <optional>

#include "shell/ReplyValue.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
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
  // Fields are set in the order given, each value wrapped as a text Value under its field name.
  for (const auto& [name, value] : fields) request->setPostValue(platform::Value(value), name);
  return request;
}

// Only a status that replyInteger reads as 1 counts as acceptance.
bool replyStatusIsOne(const platform::Value& reply) { return replyInteger(replyField(reply, "status")) == 1; }

bool replyRunNumberIsOne(const platform::Value& reply) {
  // run_number is looked up inside the reply's "query" object, not at its top level.
  return replyInteger(replyField(replyField(reply, "query"), "run_number")) == 1;
}

std::string replyInfo(const platform::Value& reply) {
  const platform::Value info = replyField(reply, "info");
  // Info that is not text gives an empty string.
  return info.asString() ? *info.asString() : std::string();
}

platform::DictionaryRef acceptedUser(const platform::Value& reply, const char* key,
                                     bool (*accepted)(const platform::Value&)) {
  // The caller passes the acceptance test, either replyStatusIsOne or replyRunNumberIsOne; a
  // refused reply gives nullptr without the key being read.
  return accepted(reply) ? replyField(reply, key).asDictionary() : nullptr;
}

std::string refusalInfo(const platform::Value& reply) {
  // Also empty for a refusal that carried no text info, so an empty result does not by itself mean
  // acceptance.
  return replyStatusIsOne(reply) ? std::string() : replyInfo(reply);
}

namespace {

// A reply's field as the text the record keeps: text as it is, a number as
// its decimal text; absent for anything else.
std::optional<std::string> recordText(const platform::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  // A number becomes its formatted text; a numeric user_id of 42 is kept as "42".
  if (value.isNumber()) return platform::format("%@", value);
  return std::nullopt;
}

}  // namespace

bool isUsableUserId(std::string_view id) {
  // The id names the user's folders and database: one that cannot would
  // sign in a user whose every bank is refused.
  return id.size() <= kMaxUserIdBytes && TalvenorClient::isSafePathComponent(id);
}

platform::DictionaryRef signedInUserRecord(const platform::Value& reply, const char* key,
                                           bool (*accepted)(const platform::Value&)) {
  const platform::DictionaryRef user = acceptedUser(reply, key, accepted);
  if (!user) return nullptr;
  const std::optional<std::string> userId = recordText(user->objectForKey("user_id"));
  // Without a usable id there is no record at all, so a reply naming an id that fails the checks
  // signs nobody in.
  if (!userId || !isUsableUserId(*userId)) return nullptr;
  auto record = platform::Dictionary::make({{"user_id", platform::Value(*userId)}});
  const platform::Value name = user->objectForKey("user_name");
  // user_name is optional: absent or null leaves it out, but one that is neither text nor a
  // number, or is longer than kMaxUserNameBytes, refuses the whole record.
  if (!name.isNilOrNull()) {
    const std::optional<std::string> text = recordText(name);
    if (!text || text->size() > kMaxUserNameBytes) return nullptr;
    record->setObject(platform::Value(*text), "user_name");
  }
  return record;
}

void becomeUser(const platform::DictionaryRef& record) {
  // switchToUserDatabase takes the id from TalvenorClient::getUserID, which is why the record goes
  // to setUserinfo before it; LoginSuccess goes out last, after the switch.
  TalvenorClient::setUserinfo(record);
  switchToUserDatabase();
  postLoginSuccess(record->objectForKey("user_name"));
}

void switchToUserDatabase() {
  // The current database is cleared before sampleDataBase is called with the signed-in user's id.
  TalvenorDB::clearDataBase();
  TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
}

void postLoginSuccess(const platform::Value& name) {
  // A reply without a name names nobody; the screens then read the record.
  if (name.isNilOrNull()) {
    postLoginSuccess();
    return;
  }
  // The name travels in the notification's user info under "username".
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      "LoginSuccess", {}, platform::Dictionary::make({{"username", name}}));
}

void postLoginSuccess() { platform::NotificationCenter::defaultCenter()->postNotificationName("LoginSuccess"); }

}  // namespace talvenor
