/*
 * Fills the form fields of a WireFormDataRequest for each request the server takes. Helpers leave
 * out unset or empty text and negative numbers, and some requests first add the common device
 * fields from PostPublicData. The two reply checks test whether an integer under a given key is
 * exactly 1.
 */
#include "net/ReqProtocol.h"

#include "net/PKReachability.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale.h"
#include "platform/ui/device.h"

namespace talvenor {

using platform::Value;

namespace {

// Every value, numbers included, is sent as text.
void setText(WireFormDataRequest& request, const std::string& key, const std::string& value) {
  request.setPostValue(Value(value), key);
}

// Unset or empty text leaves the field out altogether.
void setIfSet(WireFormDataRequest& request, const std::string& key, const ReqProtocol::Text& value) {
  if (value && !value->empty()) setText(request, key, *value);
}

void setDecimal(WireFormDataRequest& request, const std::string& key, int value) {
  setText(request, key, platform::format("%d", value));
}

// A negative number leaves the field out; -1 as a page size sends no PageSize.
void setIfNotNegative(WireFormDataRequest& request, const std::string& key, int value) {
  if (value >= 0) setDecimal(request, key, value);
}

// The "id" of each followed category in order, joined with ",".
std::string joinedCategoryIds(const platform::ArrayRef& classes) {
  std::string ids;
  if (!classes) return ids;
  for (const Value& entry : *classes) {
    const platform::DictionaryRef category = entry.asDictionary();
    const Value id = category ? category->objectForKey("id") : Value();
    // Every entry adds one item, even one that is not a dictionary; ids 3 and 7 give "3,7".
    ids += ids.empty() ? platform::format("%@", id) : platform::format(",%@", id);
  }
  return ids;
}

bool integerUnderKeyIsOne(const platform::DictionaryRef& dictionary, const char* key) {
  // A null dictionary gives false; only the integer value 1 counts.
  return dictionary && dictionary->objectForKey(key).integerValue() == 1;
}

}  // namespace

// ---- Common device fields ----

void ReqProtocol::PostPublicData(WireFormDataRequest& request) {
  // Fixed values are sent exactly as written here.
  setText(request, "cv", "1.0.1");
  setText(request, "macaddr", "");
  setText(request, "imsi", "NO");
  setText(request, "imei", "");
  setText(request, "lan", platform::Locale::currentLocale().languageCode());
  setText(request, "os", "ios");
  setText(request, "ua", "");
  setText(request, "app", "ZUdIduz");
  setText(request, "appid", "NO");
  // The bounds are truncated to integers, so 375.0 by 667.0 gives "375X667".
  const platform::Rect bounds = platform::Screen::mainScreen().bounds();
  setText(request, "ws",
          platform::format("%dX%d", static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)));
  setText(request, "phonetype", "ios");
  // Read from reachability at the moment the fields are filled.
  setText(request, "networktype", isExistenceNetwork());
}

std::string ReqProtocol::isExistenceNetwork() {
  // A new reachability object is made on each call and no notifier is started.
  std::shared_ptr<PKReachability> internet = PKReachability::reachabilityForInternetConnection();
  const NetworkStatus status = internet ? internet->currentReachabilityStatus() : NotReachable;
  // Anything but cellular, including NotReachable or a null object, is reported as "wifi".
  return status == ReachableViaWWAN ? "gprs" : "wifi";
}

// ---- Requests the screens send ----

void ReqProtocol::PostHelpData(WireFormDataRequest& request) { PostPublicData(request); }

void ReqProtocol::PostBook_DetailData(WireFormDataRequest& request, const Text& book_Id, const Text& userKey) {
  PostPublicData(request);
  setIfSet(request, "book_id", book_Id);
  setIfSet(request, "user_key", userKey);
}

// Only the two numbers are sent, without the common device fields.
void ReqProtocol::PostTopicData(WireFormDataRequest& request, int type, int terrace) {
  setDecimal(request, "SpecialType", type);
  setDecimal(request, "Terrace", terrace);
}

void ReqProtocol::PostFreeBooks(WireFormDataRequest& request, int type, int terrace, int todayOrTommorow) {
  setDecimal(request, "SpecialType", type);
  setDecimal(request, "Terrace", terrace);
  // The third number goes under "time".
  setDecimal(request, "time", todayOrTommorow);
}

void ReqProtocol::PostPlomiBooksListData(WireFormDataRequest& request, const std::string& order, int everyCnt,
                                         int itemStart, const Text& keyWord,
                                         const platform::ArrayRef& attentionClasses) {
  // The order is always sent, even when empty.
  setText(request, "order", order);
  setIfNotNegative(request, "PageSize", everyCnt);
  setIfNotNegative(request, "itemstart", itemStart);
  // Sent whenever set, even when empty, unlike the fields that go through setIfSet.
  if (keyWord) setText(request, "KeyWord", *keyWord);
  const std::string ids = joinedCategoryIds(attentionClasses);
  // Left out when there are no followed categories.
  if (!ids.empty()) setText(request, "ids", ids);
}

void ReqProtocol::PostClassDetailListData(WireFormDataRequest& request, const std::string& classId, int everyCnt,
                                          int itemStart) {
  setText(request, "typeId", classId);
  // Unlike PostPlomiBooksListData, the page fields are always sent here, negative values included.
  setDecimal(request, "PageSize", everyCnt);
  setDecimal(request, "itemstart", itemStart);
}

void ReqProtocol::PostCooperateBooks(WireFormDataRequest& request, const std::string& bookId) {
  setText(request, "id", bookId);
}

void ReqProtocol::PostCorrelationBooks(WireFormDataRequest& request, const std::string& bookId) {
  setText(request, "id", bookId);
}

// The user id is sent as given, with no common device fields.
void ReqProtocol::PostUserOrderList(WireFormDataRequest& request, const std::string& userId) {
  setText(request, "user_id", userId);
}

void ReqProtocol::PostNewOnlineDoExcercise(WireFormDataRequest& request, const std::string& questionId) {
  setText(request, "questionID", questionId);
}

void ReqProtocol::postPushNotifys(WireFormDataRequest& request, const std::string& token) {
  setText(request, "token", token);
}

void ReqProtocol::postTellSeverIssueIsReaded(WireFormDataRequest& request, const std::string& issueId,
                                             const std::string& token) {
  // The issue and the token go in one form, without the common fields.
  setText(request, "id", issueId);
  setText(request, "token", token);
}

void ReqProtocol::postDetailIssueInfo(WireFormDataRequest& request, const std::string& issueId) {
  setText(request, "id", issueId);
}

void ReqProtocol::postCheckUpdateURL(WireFormDataRequest& request, const std::string& appId) {
  setText(request, "id", appId);
}

// ---- Requests nothing sends yet ----

void ReqProtocol::PostUser_LoginData(WireFormDataRequest& request, const Text& userName, const Text& password) {
  // The common device fields come first, then the credentials when set.
  PostPublicData(request);
  setIfSet(request, "username", userName);
  setIfSet(request, "password", password);
}

void ReqProtocol::PostUser_RegData(WireFormDataRequest& request, const Text& userName, const Text& password,
                                   const Text& mail) {
  PostPublicData(request);
  setIfSet(request, "username", userName);
  setIfSet(request, "password", password);
  setIfSet(request, "email", mail);
}

void ReqProtocol::PostUser_ServiceData(WireFormDataRequest& request) { PostPublicData(request); }

void ReqProtocol::PostUser_LoginOutData(WireFormDataRequest& request, const Text& userKey) {
  PostPublicData(request);
  setIfSet(request, "user_key", userKey);
}

void ReqProtocol::PostUser_OtherLoginData(WireFormDataRequest& request, const Text& tokenKey, const Text& nkName,
                                          const Text& type) {
  PostPublicData(request);
  setIfSet(request, "tokenkey", tokenKey);
  setIfSet(request, "nkname", nkName);
  setIfSet(request, "type", type);
}

void ReqProtocol::PostBook_ClassData(WireFormDataRequest& request, const Text& main, const Text& level) {
  PostPublicData(request);
  setIfSet(request, "main", main);
  setIfSet(request, "level", level);
}

void ReqProtocol::PostBook_ListData(WireFormDataRequest& request, const Text& book_Class_Id, const Text& keyWord,
                                    const Text& order, int itemStart, int itemCount, const Text& userKey) {
  PostPublicData(request);
  setIfSet(request, "book_class_id", book_Class_Id);
  setIfSet(request, "key_word", keyWord);
  setIfSet(request, "order", order);
  // Negative start or count leaves the field out.
  setIfNotNegative(request, "item_start", itemStart);
  setIfNotNegative(request, "item_count", itemCount);
  setIfSet(request, "user_key", userKey);
}

void ReqProtocol::PostStartImgData(WireFormDataRequest& request) { PostPublicData(request); }

void ReqProtocol::PostAdvData(WireFormDataRequest& request, const Text& newDate) {
  PostPublicData(request);
  // The date is sent under "add_date".
  setIfSet(request, "add_date", newDate);
}

void ReqProtocol::PostCheck_VersionData(WireFormDataRequest& request) { PostPublicData(request); }

void ReqProtocol::PostFeedBackData(WireFormDataRequest& request, const Text& userKey, const Text& content,
                                   const Text& bookID, const Text& page) {
  // Common device fields first; each optional field is added only when set and non-empty.
  PostPublicData(request);
  setIfSet(request, "user_key", userKey);
  setIfSet(request, "content", content);
  setIfSet(request, "page", page);
  setIfSet(request, "book_id", bookID);
}

void ReqProtocol::PostAboutData(WireFormDataRequest& request) { PostPublicData(request); }

void ReqProtocol::PostFullSetBooksInfo(WireFormDataRequest& request, const Text& bookId) {
  // Only the book id, without the common device fields.
  setIfSet(request, "book_id", bookId);
}

void ReqProtocol::postGetFullSetBooksCunt(WireFormDataRequest& request, const Text& bookId) {
  setIfSet(request, "book_id", bookId);
  // "type" is always "count" for this request.
  setText(request, "type", "count");
}

void ReqProtocol::PostDownloadedBook_UserInfo(WireFormDataRequest& request, const Text& userName,
                                              const Text& bookId, const Text& bookName, const Text& platNum,
                                              const Text& client) {
  // None of the common device fields are sent; each field is added only when set and non-empty.
  setIfSet(request, "UserName", userName);
  setIfSet(request, "BookId", bookId);
  setIfSet(request, "BookName", bookName);
  setIfSet(request, "PlatNum", platNum);
  setIfSet(request, "Client", client);
}

// ---- Reply conventions ----

bool ReqProtocol::isRunNumberSuccess(const Value& reply) {
  // The reply must be a dictionary whose "query" dictionary holds run_number 1; any other shape
  // counts as failure.
  const platform::DictionaryRef object = reply.asDictionary();
  return object && integerUnderKeyIsOne(object->objectForKey("query").asDictionary(), "run_number");
}

// A top-level "status" of exactly 1 counts as success; a reply that is not a dictionary fails.
bool ReqProtocol::isStatusSuccess(const Value& reply) { return integerUnderKeyIsOne(reply.asDictionary(), "status"); }

}  // namespace talvenor
