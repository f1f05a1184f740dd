// The four social dialogs of the Pim client (story, invitation, challenge,
// gift) as data: the parameters each sends, the ZAver API version from
// which the ZAver application takes it (below it our own bundle page
// "local.html" shows it), the page's title, the parameter checks with
// their alerts, and how a page's result URL reads.
//
// A result is read only from the reply scheme ("iravezi" + the app id);
// any other address a dialog page asks for may load only over http or
// https.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class APIResponse;

namespace iravezi_social {

// The client's values a dialog carries.
struct Session {
  std::string appId;
  std::string accessToken;
  std::string openId;
  std::string encryToken;  // the token digest
};

struct Dialog {
  std::string interface;  // "SendStory", "AppInvitation", "AppChallenge", "AppGiftRequest"
  int threshold = 0;      // the ZAver API version from which ZAver takes it
  std::string pageTitle;
  platform::DictionaryRef pageParameters;
  platform::DictionaryRef commandParameters;
};

inline constexpr const char* kStoryInterface = "SendStory";
inline constexpr const char* kInvitationInterface = "AppInvitation";
inline constexpr const char* kChallengeInterface = "AppChallenge";
inline constexpr const char* kGiftInterface = "AppGiftRequest";

// The bundle page that shows a dialog below its threshold.
inline constexpr const char* kLocalPageName = "local";
inline constexpr const char* kLocalPageType = "html";

struct Alert {
  const char* title;
  const char* message;
  const char* button;
};
inline constexpr Alert kStoryTitleAlert{"分享失败", "标题不能为空", "我知道啦"};
inline constexpr Alert kChallengeAlert{
    "挑战炫耀",
    "参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"]))", "OK"};
inline constexpr Alert kGiftAlert{
    "请求/赠送礼物", "参数错误: (([type isEqualToString:@\"request\"] || [type isEqualToString:@\"freegift\"]))", "OK"};

// The text without white space and line ends at either end.
std::string trimmed(const std::optional<std::string>& text);

// Whether the dialog goes to the page (ZAver older than its threshold).
inline bool showsPage(const Dialog& dialog, int zaverVersion) { return zaverVersion < dialog.threshold; }

// The story with "title", "summary" and "description" trimmed; none when
// the trimmed title is empty. `friends` holds the receivers' open ids.
std::optional<Dialog> storyDialog(const Session& session, const platform::DictionaryRef& story,
                                  const platform::ArrayRef& friends);
Dialog invitationDialog(const Session& session, const std::optional<std::string>& description,
                        const std::optional<std::string>& imageURL, const std::optional<std::string>& source);
// None unless the receiver is non-empty and the type "pk" or "brag".
std::optional<Dialog> challengeDialog(const Session& session, const std::optional<std::string>& receiver,
                                      const std::optional<std::string>& type,
                                      const std::optional<std::string>& imageURL,
                                      const std::optional<std::string>& message,
                                      const std::optional<std::string>& source);
// None unless the type is "request" or "freegift".
std::optional<Dialog> giftDialog(const Session& session, const std::optional<std::string>& receiver,
                                 const std::optional<std::string>& exclude,
                                 const std::optional<std::string>& specified, long only,
                                 const std::optional<std::string>& type, const std::optional<std::string>& title,
                                 const std::optional<std::string>& message,
                                 const std::optional<std::string>& imageURL,
                                 const std::optional<std::string>& source);

// The bundle page's address with the parameters as its query; none when
// the bundle has no page.
std::optional<std::string> localPageURL(const platform::DictionaryRef& parameters);

// What a navigation of a dialog page means.
struct PageResult {
  // The reply scheme: the page closes and the address is not loaded.
  bool closesPage = false;
  // Another address: whether it may load (http and https only).
  bool mayLoad = false;
  // The result's name (the URL's host), none without one.
  std::optional<std::string> host;
  // "/success", "/cancel" and "/fail" give a response whose jsonResponse is
  // the query; other paths none.
  std::shared_ptr<APIResponse> response;
};
PageResult readPageResult(const platform::URL& url, const std::string& appId);

// A result query as a dictionary: pieces split on "&", each with exactly
// two parts around "=" giving key and value (unescaped as UTF-8; a piece
// whose value cannot be unescaped is left out).
platform::DictionaryRef resultQuery(const std::optional<std::string>& query);

}  // namespace iravezi_social
}  // namespace talvenor
