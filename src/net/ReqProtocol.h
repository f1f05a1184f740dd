// The form builders of the service requests: for each operation of the
// maker's services, the form fields its request carries, set on a form
// request in the order the operation sends them. The older "v1" API and
// the e-book service's sign-in and registration also take the block of
// common device fields (PostPublicData).
//
// Three rules recur: an optional text is sent only when present and not
// empty ("if set"); a count is sent only when it is zero or more ("if
// >= 0"); a number marked always-sent is written in decimal whatever it is.
//
// Replies are judged by the senders; the two conventions they share are
// here too: "query"."run_number" == 1 (web site and bank service lists) and
// "status" == 1 (online exercise menu and administration service).
//
// Thread safety: stateless class operations. PostPublicData reads the
// current locale, the main screen and the network status; call it where
// those may be read (the main thread in the application).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

class WireFormDataRequest;

class ReqProtocol final {
 public:
  using Text = std::optional<std::string>;

  ReqProtocol() = delete;

  // ---- Common device fields ----
  // "cv", "macaddr", "imsi", "imei", "lan", "os", "ua", "app", "appid",
  // "ws", "phonetype", "networktype", in this order.
  static void PostPublicData(WireFormDataRequest& request);
  // "gprs" when the general internet connection is reachable over the
  // cellular network, else "wifi" (not reachable included). Read afresh.
  static std::string isExistenceNetwork();

  // ---- Requests the screens send ----
  static void PostHelpData(WireFormDataRequest& request);
  static void PostBook_DetailData(WireFormDataRequest& request, const Text& book_Id, const Text& userKey);
  static void PostTopicData(WireFormDataRequest& request, int type, int terrace);
  static void PostFreeBooks(WireFormDataRequest& request, int type, int terrace, int todayOrTommorow);
  // `attentionClasses` is the followed-categories list (dictionaries with
  // an "id"), as the followed-categories file holds it; their ids are sent
  // joined with "," as "ids" when there is at least one.
  static void PostPlomiBooksListData(WireFormDataRequest& request, const std::string& order, int everyCnt,
                                     int itemStart, const Text& keyWord,
                                     const platform::ArrayRef& attentionClasses);
  static void PostClassDetailListData(WireFormDataRequest& request, const std::string& classId, int everyCnt,
                                      int itemStart);
  static void PostCooperateBooks(WireFormDataRequest& request, const std::string& bookId);
  // The same single "id" field; no sender uses it.
  static void PostCorrelationBooks(WireFormDataRequest& request, const std::string& bookId);
  static void PostUserOrderList(WireFormDataRequest& request, const std::string& userId);
  static void PostNewOnlineDoExcercise(WireFormDataRequest& request, const std::string& questionId);
  static void postPushNotifys(WireFormDataRequest& request, const std::string& token);
  static void postTellSeverIssueIsReaded(WireFormDataRequest& request, const std::string& issueId,
                                         const std::string& token);
  static void postDetailIssueInfo(WireFormDataRequest& request, const std::string& issueId);
  static void postCheckUpdateURL(WireFormDataRequest& request, const std::string& appId);

  // ---- Requests nothing sends yet ----
  static void PostUser_LoginData(WireFormDataRequest& request, const Text& userName, const Text& password);
  static void PostUser_RegData(WireFormDataRequest& request, const Text& userName, const Text& password,
                               const Text& mail);
  static void PostUser_ServiceData(WireFormDataRequest& request);
  static void PostUser_LoginOutData(WireFormDataRequest& request, const Text& userKey);
  static void PostUser_OtherLoginData(WireFormDataRequest& request, const Text& tokenKey, const Text& nkName,
                                      const Text& type);
  static void PostBook_ClassData(WireFormDataRequest& request, const Text& main, const Text& level);
  static void PostBook_ListData(WireFormDataRequest& request, const Text& book_Class_Id, const Text& keyWord,
                                const Text& order, int itemStart, int itemCount, const Text& userKey);
  static void PostStartImgData(WireFormDataRequest& request);
  static void PostAdvData(WireFormDataRequest& request, const Text& newDate);
  static void PostCheck_VersionData(WireFormDataRequest& request);
  // "user_key", "content", "page", "book_id", each if set, in this order.
  static void PostFeedBackData(WireFormDataRequest& request, const Text& userKey, const Text& content,
                               const Text& bookID, const Text& page);
  static void PostAboutData(WireFormDataRequest& request);
  static void PostFullSetBooksInfo(WireFormDataRequest& request, const Text& bookId);
  static void postGetFullSetBooksCunt(WireFormDataRequest& request, const Text& bookId);
  static void PostDownloadedBook_UserInfo(WireFormDataRequest& request, const Text& userName, const Text& bookId,
                                          const Text& bookName, const Text& platNum, const Text& client);

  // ---- Reply conventions ----
  // The reply's "query"."run_number" read as an integer is 1.
  static bool isRunNumberSuccess(const platform::Value& reply);
  // The reply's "status" read as an integer is 1.
  static bool isStatusSuccess(const platform::Value& reply);
};

}  // namespace talvenor
