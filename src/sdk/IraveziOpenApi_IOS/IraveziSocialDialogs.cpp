/*
 * Builds the parameter sets for the social web dialogs (story share, app invitation, challenge and
 * gift) and reads the result URLs those pages open. Each builder returns a `Dialog` holding an
 * interface, a threshold, a title, and two dictionaries. The two dictionaries carry the same
 * values under different keys, such as "msg" against "sendmsg" and "img" against "picurl".
 * `readPageResult` sorts a navigation: foreign schemes only decide whether to load, while the
 * "iravezi" plus app-id scheme closes the page and maps its path to an `APIResponse` carrying the
 * query pairs from `resultQuery`.
 */
#include "sdk/IraveziOpenApi_IOS/IraveziSocialDialogs.h"

#include "platform/foundation/collections.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "sdk/IraveziOpenApi_IOS/IVOpenSDKErrorUtil.h"
#include "sdk/IraveziOpenApi_IOS/URLTools.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/SdkResourceBundle.h"

namespace talvenor::iravezi_social {

namespace {

constexpr const char* kPlatform = "iosza";
constexpr const char* kKeyType = "0x80";
constexpr int kStoryThreshold = 3;
constexpr int kAppThreshold = 4;

using Entries = std::initializer_list<std::pair<std::string, platform::Value>>;

// `setObject` overwrites, so an entry appended later replaces an earlier one with the same key.
void append(const platform::DictionaryRef& dictionary, Entries entries) {
  for (const auto& [key, value] : entries) dictionary->setObject(value, key);
}

// None becomes empty text.
std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

// The page's leading entries every app dialog shares.
platform::DictionaryRef appPageParameters(const char* interface, const Session& session) {
  return platform::Dictionary::make({{"iface", interface},
                                     {"platform", kPlatform},
                                     {"oauth_consumer_key", session.appId},
                                     {"openid", session.openId},
                                     {"access_token", session.accessToken},
                                     {"encrytoken", session.encryToken}});
}

// The command's leading entries every app dialog shares.
platform::DictionaryRef appCommandParameters(const Session& session) {
  return platform::Dictionary::make({{"appid", session.appId},
                                     {"hopenid", session.openId},
                                     {"keytype", kKeyType},
                                     {"keystr", session.accessToken},
                                     {"platform", kPlatform}});
}

struct Kind {
  const char* type;
  const char* typeId;
  const char* title;
};

// A none type never matches. The match is exact and case-sensitive, and the first kind listed
// wins.
std::optional<Kind> findKind(const std::optional<std::string>& type, std::initializer_list<Kind> kinds) {
  for (const Kind& kind : kinds) {
    if (type && *type == kind.type) return kind;
  }
  return std::nullopt;
}

// The same `code` builds the error response and becomes its detail code, while `retCode` is set
// apart. For example, cancel uses code 2 and ret code 1.
std::shared_ptr<APIResponse> resultResponse(long code, std::int32_t retCode) {
  auto response = IVOpenSDKErrorUtil::apiResponseFromErrorCode(code);
  response->setRetCode(retCode);
  response->setDetailRetCode(static_cast<std::int32_t>(code));
  return response;
}

}  // namespace

std::string trimmed(const std::optional<std::string>& value) {
  return platform::stringByTrimmingCharactersInSet(text(value), platform::CharacterSet::WhitespaceAndNewline);
}

std::optional<Dialog> storyDialog(const Session& session, const platform::DictionaryRef& story,
                                  const platform::ArrayRef& friends) {
  // A null story gives no dialog.
  if (!story) return std::nullopt;
  auto cleaned = story->mutableCopy();
  for (const char* key : {"title", "summary", "description"}) {
    // Only those three keys, and only when they hold text, are trimmed. Every other entry is
    // copied unchanged.
    if (const std::string* value = story->objectForKey(key).asString()) cleaned->setObject(trimmed(*value), key);
  }
  const std::string* title = cleaned->objectForKey("title").asString();
  // A title that is missing or blank after trimming gives no dialog. For example, "  " trims to
  // "".
  if (!title || title->empty()) return std::nullopt;
  std::vector<std::string> receivers;
  if (friends) {
    // The page gets the receiver ids as comma-joined text, so ids 1 and 2 become "1,2". The
    // command gets the original array (see below).
    for (const platform::Value& id : *friends) receivers.push_back(id.stringValue());
  }

  Dialog dialog{kStoryInterface, kStoryThreshold, "分享", platform::Dictionary::make(true),
                platform::Dictionary::make(true)};
  // Every story entry goes into both dictionaries first, so the session entries appended next
  // replace any story keys of the same name.
  cleaned->forEach([&](const std::string& key, const platform::Value& value) {
    dialog.pageParameters->setObject(value, key);
    dialog.commandParameters->setObject(value, key);
  });
  append(dialog.pageParameters, {{"source", "4"},
                                 {"iface", kStoryInterface},
                                 {"platform", kPlatform},
                                 {"access_token", session.accessToken},
                                 {"keytype", "21"},
                                 {"openid", session.openId},
                                 {"oauth_consumer_key", session.appId},
                                 {"receiver", platform::componentsJoinedByString(receivers, ",")}});
  append(dialog.commandParameters, {{"keystr", session.accessToken},
                                    {"keytype", kKeyType},
                                    {"hopenid", session.openId},
                                    {"platform", kPlatform},
                                    {"appid", session.appId},
                                    {"type", "21"}});
  if (friends) dialog.commandParameters->setObject(friends, "receiver");
  return dialog;
}

Dialog invitationDialog(const Session& session, const std::optional<std::string>& description,
                        const std::optional<std::string>& imageURL, const std::optional<std::string>& source) {
  // An invitation is always built. The description is trimmed, and `source` goes under "source" on
  // the page and under "app_custom" in the command.
  Dialog dialog{kInvitationInterface, kAppThreshold, "应用邀请", appPageParameters(kInvitationInterface, session),
                appCommandParameters(session)};
  append(dialog.pageParameters, {{"desc", trimmed(description)}, {"picurl", text(imageURL)}, {"source", text(source)}});
  append(dialog.commandParameters,
         {{"desc", trimmed(description)}, {"picurl", text(imageURL)}, {"app_custom", text(source)}});
  return dialog;
}

std::optional<Dialog> challengeDialog(const Session& session, const std::optional<std::string>& receiver,
                                      const std::optional<std::string>& type,
                                      const std::optional<std::string>& imageURL,
                                      const std::optional<std::string>& message,
                                      const std::optional<std::string>& source) {
  // Only "pk" and "brag" are accepted, each with its own type id and title.
  const std::optional<Kind> kind = findKind(type, {{"pk", "53", "发送挑战"}, {"brag", "52", "向TA炫耀"}});
  // An empty or missing receiver, or an unknown type, gives no dialog.
  if (text(receiver).empty() || !kind) return std::nullopt;
  Dialog dialog{kChallengeInterface, kAppThreshold, kind->title, appPageParameters(kChallengeInterface, session),
                appCommandParameters(session)};
  append(dialog.pageParameters, {{"receiver", text(receiver)},
                                 {"type", kind->type},
                                 {"img", text(imageURL)},
                                 {"msg", trimmed(message)},
                                 {"source", text(source)}});
  append(dialog.commandParameters, {{"receiver", text(receiver)},
                                    {"typeid", kind->typeId},
                                    {"picurl", text(imageURL)},
                                    {"sendmsg", trimmed(message)},
                                    {"app_custom", text(source)}});
  return dialog;
}

std::optional<Dialog> giftDialog(const Session& session, const std::optional<std::string>& receiver,
                                 const std::optional<std::string>& exclude,
                                 const std::optional<std::string>& specified, long only,
                                 const std::optional<std::string>& type, const std::optional<std::string>& title,
                                 const std::optional<std::string>& message,
                                 const std::optional<std::string>& imageURL,
                                 const std::optional<std::string>& source) {
  const std::optional<Kind> kind = findKind(type, {{"request", "50", "请求礼物"}, {"freegift", "1", "赠送礼物"}});
  // Unlike a challenge, a gift needs only a known type; the receiver may be empty.
  if (!kind) return std::nullopt;
  // "only" travels as decimal text, so 0 becomes "0".
  const std::string onlyText = std::to_string(only);
  Dialog dialog{kGiftInterface, kAppThreshold, kind->title, appPageParameters(kGiftInterface, session),
                appCommandParameters(session)};
  append(dialog.pageParameters, {{"receiver", text(receiver)},
                                 {"type", kind->type},
                                 {"title", trimmed(title)},
                                 {"img", text(imageURL)},
                                 {"msg", trimmed(message)},
                                 {"source", text(source)},
                                 {"exclude", text(exclude)},
                                 {"specified", text(specified)},
                                 {"only", onlyText}});
  append(dialog.commandParameters, {{"receiver", text(receiver)},
                                    {"typeid", kind->typeId},
                                    {"title", trimmed(title)},
                                    {"picurl", text(imageURL)},
                                    {"sendmsg", trimmed(message)},
                                    {"app_custom", text(source)},
                                    {"exclude", text(exclude)},
                                    {"specified", text(specified)},
                                    {"only", onlyText}});
  return dialog;
}

std::optional<std::string> localPageURL(const platform::DictionaryRef& parameters) {
  const std::optional<std::string> path = sdkResourcePath(kLocalPageName, kLocalPageType);
  // No local page resource means no URL.
  if (!path) return std::nullopt;
  return URLTools::GetURLWithParam("http://localhost" + platform::addingPercentEscapes(*path, {}, "?#%"), parameters);
}

platform::DictionaryRef resultQuery(const std::optional<std::string>& query) {
  auto result = platform::Dictionary::make(true);
  // No query gives an empty dictionary.
  if (!query) return result;
  for (const std::string& piece : platform::componentsSeparatedByString(*query, "&")) {
    const std::vector<std::string> parts = platform::componentsSeparatedByString(piece, "=");
    // Pieces without exactly one "=" are skipped, such as "flag" or "a=b=c". So are values whose
    // percent escapes fail to decode. A repeated key keeps its last value.
    if (parts.size() != 2) continue;
    if (std::optional<std::string> value = platform::removingPercentEscapes(parts[1])) {
      result->setObject(std::move(*value), parts[0]);
    }
  }
  return result;
}

PageResult readPageResult(const platform::URL& url, const std::string& appId) {
  PageResult result;
  const std::string scheme = platform::lowercaseString(url.scheme().value_or(""));
  // Both sides are lowercased, so app id "ABC" matches the scheme "IraveziAbc".
  if (scheme != platform::lowercaseString("iravezi" + appId)) {
    // A foreign scheme never closes the page, and only http or https may load.
    result.mayLoad = scheme == "http" || scheme == "https";
    return result;
  }
  result.closesPage = true;
  // The app scheme with no host closes the page but gives no host or response.
  if (!url.host() || url.host()->empty()) return result;
  result.host = url.host();
  const std::string path = url.path();
  // "/success" maps to 0/0, "/cancel" to 2/1 and "/fail" to 12/1 (error code and ret code). Any
  // other path closes the page with the host set but no response.
  if (path == "/success") {
    result.response = resultResponse(0, 0);
  } else if (path == "/cancel") {
    result.response = resultResponse(2, 1);
  } else if (path == "/fail") {
    result.response = resultResponse(12, 1);
  }
  // Only a mapped path attaches the decoded query pairs as the response's JSON.
  if (result.response) result.response->setJsonResponse(resultQuery(url.query()));
  return result;
}

}  // namespace talvenor::iravezi_social
