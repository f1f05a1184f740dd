/*
 * Bridges the Pim share page shown in a web view with the replies that come back through a URL
 * scheme. A reply URL is accepted only when its scheme is the reply prefix plus the stored app id
 * and its host is the reply host. Its query pairs, read after kPairsSeparator, then select an
 * action and build a result message. While the web view loads, a request that mentions the
 * application and the reply host and carries action "shareToPim" closes the kit. JSON replies are
 * parsed with IVOSDKRDJSON, and the Pim browsers are detected by asking whether their schemes can
 * be opened.
 */
#include "sdk/PimApi/PimWebViewKit.h"

#include "codec/json/rd_json.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/PimOpenApiUtility.h"

namespace talvenor {

namespace {

using platform::Value;

// A scheme that does not form a URL gives none, which canOpenURL treats as NO.
bool canOpen(const char* scheme) { return PimOpenApiUtility::canOpenURL(platform::URL::URLWithString(scheme)); }

// The result a reply's pairs describe.
std::shared_ptr<PimApiResultObject> resultOf(const platform::DictionaryRef& pairs) {
  auto result = std::make_shared<PimApiResultObject>();
  // "result" decides the outcome; "cancel" and any value other than "complete", including a
  // missing one, get fixed error codes and descriptions.
  const std::string outcome = pairs->stringForKey("result");
  if (outcome == "cancel") {
    result->setError(PimWebViewKit::kCancelledError);
    result->setErrorDescription(PimWebViewKit::kCancelledDescription);
  } else if (outcome == "complete") {
    const std::string* response = pairs->objectForKey("response").asString();
    const platform::DictionaryRef fields =
        PimWebViewKit::JSONValue(response ? std::optional<std::string>(*response) : std::nullopt).asDictionary();
    // The error code is the "ret" field formatted with "%@", whatever its type, while "msg" is
    // used only when it is text.
    result->setError(platform::format("%@", fields ? fields->objectForKey("ret") : Value()));
    const Value message = fields ? fields->objectForKey("msg") : Value();
    if (message.isString()) result->setErrorDescription(*message.asString());
  } else {
    result->setError(PimWebViewKit::kUnknownError);
    result->setErrorDescription(PimWebViewKit::kUnknownDescription);
  }
  return result;
}

// Whether the text names this application and the authorisation host, the
// loose test the share page's own closing uses.
bool mentionsShareReply(const std::string& text) {
  const PimApiDatastore& store = PimApiDatastore::instance();
  const std::string appId = store.appId().value_or(std::string());
  // Either a non-empty app id or a non-empty stored scheme found anywhere in the text names the
  // application; the reply host must appear as well.
  const bool namesApplication =
      (!appId.empty() && (platform::containsString(text, PimWebViewKit::kReplySchemePrefix + appId) ||
                          platform::containsString(text, appId))) ||
      (store.scheme() && !store.scheme()->empty() && platform::containsString(text, *store.scheme()));
  return namesApplication && platform::containsString(text, PimApiSettings::replyHostName());
}

}  // namespace

const std::shared_ptr<PimWebViewKit>& PimWebViewKit::instance() {
  // Held through a heap pointer that is never deleted, so the shared instance outlives static
  // destruction.
  static const auto* kit = new std::shared_ptr<PimWebViewKit>(std::make_shared<PimWebViewKit>());
  return *kit;
}

bool PimWebViewKit::canHanleOpenUrlFromSafari(const std::optional<platform::URL>& url) {
  const auto& appId = PimApiDatastore::instance().appId();
  if (!url || !appId || appId->empty() || !url->scheme() || !url->host()) return false;
  // Scheme and host compare case-insensitively; before that, the URL, app id, scheme and host must
  // all be present and the app id must be non-empty.
  return platform::caseInsensitiveCompare(*url->scheme(), kReplySchemePrefix + *appId) == 0 &&
         platform::caseInsensitiveCompare(*url->host(), PimApiSettings::replyHostName()) == 0;
}

std::shared_ptr<PimApiMessage> PimWebViewKit::messageWithSafariUrl(const std::optional<platform::URL>& url) {
  if (!canHanleOpenUrlFromSafari(url)) return nullptr;
  const platform::DictionaryRef pairs = dictionaryByParseUrlFromSeparator(url->absoluteString(), kPairsSeparator);
  const std::string action = pairs->stringForKey("action");
  // Only "shareToPim" and "share" produce a message; any other action gives none, even after the
  // scheme and host check passed.
  if (action != "shareToPim" && action != "share") return nullptr;
  return PimApiMessage::messageWithObject(resultOf(pairs), PimApiMessage::kTypeResult);
}

Value PimWebViewKit::JSONValue(const std::optional<std::string>& text) {
  if (!text) return {};
  IVOSDKRDJSON json;
  return json.objectWithString(*text);
}

platform::DictionaryRef PimWebViewKit::dictionaryByParseUrlFromSeparator(std::string_view text,
                                                                         std::string_view separator) {
  auto pairs = platform::Dictionary::make(true);
  // An empty separator, or one that is not found, gives an empty dictionary; parsing starts after
  // the separator's first occurrence.
  const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  if (at == std::string_view::npos) return pairs;
  for (const std::string& piece : platform::componentsSeparatedByString(text.substr(at + separator.size()), "&")) {
    const std::vector<std::string> parts = platform::componentsSeparatedByString(piece, "=");
    // Pieces without exactly one "=" or with an empty key are skipped, and so are pairs whose
    // percent-decoding fails.
    if (parts.size() != 2 || parts[0].empty()) continue;
    auto key = platform::removingPercentEscapes(parts[0]);
    auto value = platform::removingPercentEscapes(parts[1]);
    if (key && value) pairs->setObject(Value(std::move(*value)), *key);
  }
  return pairs;
}

void PimWebViewKit::openWebKit() {
  // Any pending timer is cancelled before opening, so it cannot fire later.
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (webViewKit_) webViewKit_->open();
}

bool PimWebViewKit::isNewPimBrowserInstall() const { return canOpen(kNewBrowserScheme); }
bool PimWebViewKit::isOldPimBrowserInstall() const { return canOpen(kOldBrowserScheme); }

std::optional<bool> PimWebViewKit::webViewKitShouldStartLoadWithRequest(IVWebViewKit& kit,
                                                                        const platform::URLRequest& request,
                                                                        platform::WebViewNavigationType) {
  const std::string text = request.url() ? request.url()->absoluteString() : std::string();
  // The mention test runs first; the pairs are parsed only when it passes.
  if (mentionsShareReply(text) &&
      dictionaryByParseUrlFromSeparator(text, kPairsSeparator)->stringForKey("action") == "shareToPim") {
    kit.doClose();
  }
  // Loading is allowed to continue in every case, including after doClose.
  return true;
}

}  // namespace talvenor
