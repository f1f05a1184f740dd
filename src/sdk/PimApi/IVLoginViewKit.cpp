/*
 * Implements the sign-in page, which has two ways to open. The in-page open and the browser open
 * share authorizeParams and send a fresh state_ each time. Every navigation passes through
 * webViewKitShouldStartLoadWithRequest, which sorts the URL into the page's own reload, a token
 * redirect, a reply-scheme reply, the cancel link or the browser request. A token redirect only
 * records fields through takeInPageToken; the report comes later, from
 * webViewKitDidFinishedWithError, once the page has closed. A browser open stores a PendingLogin
 * under serial_ in loginDict_, and handleOpenURL consumes that entry and reports directly. The
 * flags isUseSafari_, isUserCancel_ and isReplyRefused_ carry what the navigation watch saw to
 * that close report.
 */
#include "sdk/PimApi/IVLoginViewKit.h"

#include <cctype>
#include <charconv>

#include "Tools/share/UrlEndpoint.h"
#include "codec/json/rd_json_writer.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "platform/foundation/thread.h"
#include "platform/security/random.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/IraveziRequest.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/PimWebViewKit.h"
#include "sdk/PimApi/TcApiTool.h"
#include "sdk/PimApi/URLExtend.h"

namespace talvenor {

namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

constexpr const char* kReplySchemePrefix = PimWebViewKit::kReplySchemePrefix;
constexpr const char* kTokenRedirectScheme = "auth";
constexpr const char* kBrowserRequestHost = "browser";

// A missing scheme never matches, and case is ignored, so "AUTH" equals "auth".
bool sameScheme(const std::optional<std::string>& scheme, const std::string& expected) {
  return scheme && platform::caseInsensitiveCompare(*scheme, expected) == 0;
}

// The text after the first "://", or the text itself without one.
std::string withoutScheme(const std::string& address) {
  const std::size_t at = address.find("://");
  return at == std::string::npos ? address : address.substr(at + 3);
}

// The redirect address under `scheme` in place of its own.
std::string redirectAddressIn(const std::string& scheme, const std::string& redirect) {
  return scheme + "://" + withoutScheme(redirect);
}

// Whether `url` is the page at `address`, the same endpoint
// (Tools/share/UrlEndpoint.h); what follows the path carries the answer.
bool leadsTo(const platform::URL& url, const std::string& address) {
  // An address that does not parse matches nothing.
  const auto expected = platform::URL::URLWithString(address);
  return expected && sameEndpoint(url, *expected);
}

// A whole decimal number of seconds above zero; none otherwise.
std::optional<long long> positiveSeconds(const std::string& text) {
  long long value = 0;
  // from_chars takes no "+" or spaces. The end check refuses trailing text such as "3600s", "0"
  // and "-5" fail the value check, and an out-of-range number sets an error and fails too.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// An empty text counts as hex.
bool isHexText(const std::string& text) {
  for (unsigned char c : text) {
    if (!std::isxdigit(c)) return false;
  }
  return true;
}

constexpr std::size_t kStateBytes = 16;

// A fresh authorisation state: 128 random bits as lower-case hex.
std::string newState() { return platform::randomHexToken(kStateBytes); }

// This is reported at close when takeInPageToken refused a redirect, as opposed to a null error,
// which means a cancel.
platform::ErrorRef refusedReplyError() {
  return platform::Error::make(IVLoginViewKit::kRefusedReplyErrorDomain, IVLoginViewKit::kRefusedReplyErrorCode,
                               "the sign-in reply was refused");
}

// Replaces any value already stored under `key`.
void setText(const DictionaryRef& params, const std::string& key, std::string value) {
  params->setObject(Value(std::move(value)), key);
}

// A null `more` adds nothing. Its keys overwrite equal keys already in `params`.
void addAll(const DictionaryRef& params, const DictionaryRef& more) {
  if (!more) return;
  more->forEach([&](const std::string& key, const Value& value) { params->setObject(value, key); });
}

}  // namespace

// A default page has no app id, so openWithExtraParams returns false until one is set.
IVLoginViewKit::IVLoginViewKit() : IVWebViewKit({}, {}, {}) {}

IVLoginViewKit::IVLoginViewKit(std::optional<std::string> appId, std::optional<std::string> redirectURI,
                               std::vector<std::string> permissions, std::weak_ptr<IVLoginViewDelegate> loginDelegate)
    : IVWebViewKit({}, {}, {}),
      appId_(std::move(appId)),
      redirectURI_(std::move(redirectURI)),
      permissions_(std::move(permissions)),
      loginDelegate_(std::move(loginDelegate)) {}

IVLoginViewKit::~IVLoginViewKit() = default;

// shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the page.
std::weak_ptr<IVWebViewKitDelegate> IVLoginViewKit::selfAsDelegate() {
  return std::static_pointer_cast<IVLoginViewKit>(shared_from_this());
}

// ---- Signing in ------------------------------------------------------------------

bool IVLoginViewKit::openWithAppId(std::optional<std::string> appId, std::optional<std::string> redirectURI,
                                   std::vector<std::string> permissions,
                                   std::weak_ptr<IVLoginViewDelegate> loginDelegate) {
  // Replaces all four settings, then starts the in-page flow.
  setAuthorData(std::move(appId), std::move(redirectURI), std::move(permissions));
  loginDelegate_ = std::move(loginDelegate);
  return openLogin();
}

void IVLoginViewKit::settleRedirectURI() {
  if (!redirectURI_ || redirectURI_->empty()) redirectURI_ = PimApiSettings::redirectURI();
  redirectURI_ = withoutScheme(*redirectURI_);
}

DictionaryRef IVLoginViewKit::authorizeParams(const std::string& redirect, const DictionaryRef& own,
                                              const DictionaryRef& extraParams) const {
  auto params = Dictionary::make(true);
  setText(params, "response_type", "token");
  setText(params, "client_id", *appId_);
  setText(params, "redirect_uri", redirect);
  setText(params, "display", "mobile");
  setText(params, "state", state_);
  setText(params, "switch", "1");
  // Each later group may overwrite earlier keys: fixed pairs, then the flow's own pairs, the SDK
  // info, and finally the extras.
  addAll(params, own);
  addAll(params, TcApiTool::SDKInfo());
  addAll(params, extraParams);
  // The page's state is ours whatever the extra parameters hold.
  setText(params, "state", state_);
  // With no permissions, any "scope" the extras gave stays; otherwise the permissions overwrite
  // it, joined as "a,b".
  if (!permissions_.empty()) setText(params, "scope", platform::componentsJoinedByString(permissions_, ","));
  return params;
}

bool IVLoginViewKit::openWithExtraParams(const DictionaryRef& extraParams) {
  // This open is not a browser sign-in, and a leftover flag would suppress every report when the
  // page closes.
  isUseSafari_ = false;
  if (!appId_ || appId_->empty()) {
    // Cleared so a failed open does not pass the fallback flag on to a later one.
    isBrowserError_ = false;
    return false;
  }
  settleRedirectURI();
  // Each open gets a new state, so a redirect answering an earlier page fails the check in
  // takeInPageToken.
  state_ = newState();
  // Clears a refusal left by the previous page.
  isReplyRefused_ = false;
  auto params = authorizeParams(std::string(kTokenRedirectScheme) + "://" + *redirectURI_, nullptr, extraParams);
  // Set only when the browser request's "fall_to_wv" reply sent the sign-in back to the page.
  if (isBrowserError_) setText(params, "browser_error", "1");
  const std::string url = generateUrlString(PeerHosts::current().pimOAuthBase() + "m_authorize", params);
  loadURL(url, "", selfAsDelegate());
  // The fallback flag is used by one open only.
  isBrowserError_ = false;
  return true;
}

bool IVLoginViewKit::openWithSafariAndExtraParams(const DictionaryRef& extraParams) {
  // The pending entry is keyed by serial_, and the reply must carry that serial back, so an empty
  // serial cannot open.
  if (!appId_ || appId_->empty() || serial_.empty()) return false;
  if (!TcApiTool::isRegistSchemeInfoPlistFile(kReplySchemePrefix + *appId_) ||
      !platform::Device::currentDevice().isMultitaskingSupported()) {
    return false;
  }
  settleRedirectURI();
  state_ = newState();
  // loginDict_ is created on the first browser open. A second open with the same serial replaces
  // the earlier entry and its token key.
  if (!loginDict_) loginDict_.emplace();
  const std::string tokenKey = TcApiTool::random16Str();
  (*loginDict_)[serial_] = PendingLogin{tokenKey, newloginDelegate_};

  auto own = Dictionary::make(true);
  setText(own, "browser", "1");
  // Milliseconds since 1970 at the time of the open.
  setText(own, "b_time", std::to_string(static_cast<unsigned long long>(platform::Date::now().timeIntervalSince1970() * 1000)));
  setText(own, kTokenKey, tokenKey);
  setText(own, "serial", serial_);
  // Here redirect_uri is the reply-scheme address from getOwnBaseUrl, which isOwnBaseReply accepts
  // on the way back.
  auto params = authorizeParams(getOwnBaseUrl(), own, extraParams);
  const std::string url =
      IraveziRequest::serializeURL(PeerHosts::current().pimOAuthBase() + "m_authorize", params);

  platform::Application& application = *platform::Application::sharedApplication();
  const auto openInBrowser = [&](const char* scheme) {
    // The browser scheme is followed by "url=" and the whole authorisation URL as it is.
    auto browserURL = platform::URL::URLWithString(std::string(scheme) + "url=" + url);
    isUseSafari_ = browserURL && application.openURL(*browserURL);
  };
  // A flag left from an earlier sign-in must not pass for this open.
  isUseSafari_ = false;
  // The new Pim browser is tried first. The old one is tried only when the new one did not open
  // and the version check passes.
  if (isNewPimBrowserInstall()) openInBrowser(kNewBrowserScheme);
  if (!isUseSafari_ && isOldPimBrowserInstall() && TcApiTool::systemVersion() >= 6) openInBrowser(kOldBrowserScheme);
  if (isUseSafari_) return true;
  auto systemURL = platform::URL::URLWithString(url);
  // The system browser is the last resort.
  isUseSafari_ = systemURL && application.canOpenURL(*systemURL) && application.openURL(*systemURL);
  // When nothing opened, the entry goes, so its serial and key cannot match a later reply.
  if (!isUseSafari_) loginDict_->erase(serial_);
  return isUseSafari_;
}

bool IVLoginViewKit::openLoginWithUrl(std::string url, std::string webTitle) {
  // Without this, a token from an earlier page would be reported as this page's success when it
  // closes.
  cleanUp();
  return openWithUrl(std::move(url), std::move(webTitle), selfAsDelegate());
}

// ---- Recognising URLs ------------------------------------------------------------

bool IVLoginViewKit::isTokenRedirect(const platform::URL& url) const {
  return redirectURI_ && leadsTo(url, redirectAddressIn(kTokenRedirectScheme, *redirectURI_));
}

// The reply scheme's address is the authorisation host's root, with the
// reply's pairs after it.
bool IVLoginViewKit::isReplySchemeReply(const platform::URL& url) const {
  return appId_ && leadsTo(url, kReplySchemePrefix + *appId_ + "://" + PimApiSettings::replyHostName() + "/");
}

bool IVLoginViewKit::isOwnBaseReply(const platform::URL& url) const {
  return appId_ && redirectURI_ && leadsTo(url, redirectAddressIn(kReplySchemePrefix + *appId_, *redirectURI_));
}

bool IVLoginViewKit::canHandleOpenURL(const std::optional<platform::URL>& url) const {
  return url && (isReplySchemeReply(*url) || isOwnBaseReply(*url));
}

std::string IVLoginViewKit::getOwnBaseUrl() const {
  return kReplySchemePrefix + appId_.value_or("(null)") + "://" + redirectURI_.value_or("(null)");
}

bool IVLoginViewKit::isNewPimBrowserInstall() { return PimWebViewKit::instance()->isNewPimBrowserInstall(); }

bool IVLoginViewKit::isOldPimBrowserInstall() { return PimWebViewKit::instance()->isOldPimBrowserInstall(); }

// ---- The navigation watch ---------------------------------------------------------

void IVLoginViewKit::takeInPageToken(const std::string& url) {
  // Fragment pairs are read first; the query is used only when the fragment gave none.
  DictionaryRef pairs = URLExtend::dictionaryByParseUrlFromSeparator(url, "#");
  if (pairs->count() == 0) pairs = URLExtend::dictionaryByParseUrlFromSeparator(url, "?");
  // Without a token the redirect answers nothing; the close reports it as
  // the page ended.
  if (!pairs->objectForKey("access_token").isString()) return;
  // Only the reply to the page we opened: a redirect with another state
  // (or none) was not asked for and signs no one in. Nor does a token
  // without a usable expiry. Either is a failure, not the user's cancel.
  const auto seconds = positiveSeconds(pairs->stringForKey("expires_in"));
  if (state_.empty() || pairs->stringForKey("state") != state_ || !seconds) {
    isReplyRefused_ = true;
    return;
  }
  accessToken_ = pairs->stringForKey("access_token");
  // Without "openid", openId_ keeps its earlier value.
  if (pairs->objectForKey("openid").isString()) openId_ = pairs->stringForKey("openid");
  // The expiry counts from now, e.g. "3600" gives one hour ahead.
  expirationDate_ = platform::Date::now().dateByAddingTimeInterval(static_cast<double>(*seconds));
}

std::optional<bool> IVLoginViewKit::webViewKitShouldStartLoadWithRequest(IVWebViewKit&,
                                                                         const platform::URLRequest& request,
                                                                         platform::WebViewNavigationType) {
  // Only page reloads, the fallback and the error page raise the count. Past kMaxNavigations, the
  // next navigation is refused and the count starts again.
  if (loginCount_ > kMaxNavigations) {
    loginCount_ = 0;
    return false;
  }
  const std::optional<platform::URL>& url = request.url();
  if (!url || url->absoluteString().empty()) return false;
  const std::string& text = url->absoluteString();
  // The page's own request loads and counts toward the limit.
  if (text == requestUrl()) {
    ++loginCount_;
    return true;
  }
  if (isTokenRedirect(*url)) {
    takeInPageToken(text);
    // The redirect itself never loads. Closing the page leads to webViewKitDidFinishedWithError,
    // which reports what takeInPageToken recorded.
    closePage();
    loginCount_ = 0;
    return false;
  }
  // A reply-scheme URL reached inside the page is handled like a browser reply.
  if (isReplySchemeReply(*url)) {
    handleOpenURL(url);
    loginCount_ = 0;
    return false;
  }
  // The cancel link must match this text exactly.
  if (appId_ && text == kReplySchemePrefix + *appId_ + "://cancel") {
    isUseSafari_ = false;
    isUserCancel_ = true;
    loginCount_ = 0;
    closePage();
    return false;
  }
  // Anything that is not the browser request loads normally.
  if (!sameScheme(url->scheme(), kTokenRedirectScheme) || url->host() != kBrowserRequestHost) return true;

  const DictionaryRef pairs = URLExtend::dictionaryByParseUrlFromSeparator(text, "?");
  // The "redir" address is kept as the page to show if no browser opens.
  if (pairs->objectForKey("redir").isString()) errorUrl_ = pairs->stringForKey("redir");
  // extraParams_ is used rather than the last open's argument. When a browser opened, the
  // navigation goes ahead and the count resets.
  if (openWithSafariAndExtraParams(extraParams_)) {
    loginCount_ = 0;
    return true;
  }
  if (pairs->stringForKey("fall_to_wv") == "1") {
    isBrowserError_ = true;
    ++loginCount_;
    // The page is rebuilt with "browser_error"; the current request is refused because a new one
    // loads.
    openWithExtraParams(extraParams_);
    return false;
  }
  // With no error page known, the request loads as it is.
  if (!errorUrl_ || errorUrl_->empty()) return true;
  ++loginCount_;
  loadURL(*errorUrl_, kErrorPageTitle, selfAsDelegate());
  return false;
}

// ---- Reports -----------------------------------------------------------------------

void IVLoginViewKit::closePage() {
  // Closes through the controller when one is shown, and otherwise through the kit itself.
  if (webViewController()) {
    webViewController()->doClose();
  } else {
    doClose();
  }
}

void IVLoginViewKit::reportSuccess(const std::string& serial) {
  // The delegate is weak; once it is gone, nothing is reported.
  if (auto delegate = loginDelegate_.lock()) delegate->loginViewKitDidSucceedLogin(*this, serial);
}

void IVLoginViewKit::reportFailure(const platform::ErrorRef& error, const std::string& serial) {
  if (auto delegate = loginDelegate_.lock()) delegate->loginViewKitDidFailuredWithError(*this, error, serial);
}

void IVLoginViewKit::webViewKitDidFinishedWithError(IVWebViewKit&, const platform::ErrorRef& error) {
  if (accessToken_ && !accessToken_->empty() && expirationDate_) {
    // After a browser sign-in, handleOpenURL has already reported and then closed the page, so
    // this close only clears the flag, which avoids a second success.
    if (isUseSafari_) {
      isUseSafari_ = false;
      return;
    }
    reportSuccess(serial_);
  } else if (!isUseSafari_) {
    if (isUserCancel_) {
      isUserCancel_ = false;
      reportFailure(nullptr, serial_);
    } else if (isReplyRefused_) {
      isReplyRefused_ = false;
      reportFailure(refusedReplyError(), serial_);
    } else {
      reportFailure(error, serial_);
    }
  }
}

void IVLoginViewKit::webViewKitDidLoadWithNetworkError(IVWebViewKit&, const platform::ErrorRef& error) {
  // A network error during the browser flow is not reported.
  if (!isUseSafari_) reportFailure(error, serial_);
}

// ---- Browser replies -----------------------------------------------------------------

bool IVLoginViewKit::isCallbackName(std::string_view name) {
  // "app.onLogin" passes; "a..b" fails on its empty part, "1a" fails on its leading digit, and any
  // name longer than 64 characters fails.
  if (name.empty() || name.size() > kMaxCallbackLength) return false;
  for (const std::string& part : platform::componentsSeparatedByString(name, ".")) {
    if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0]))) return false;
    for (unsigned char c : part) {
      if (!(std::isalnum(c) || c == '_' || c == '$')) return false;
    }
  }
  return true;
}

void IVLoginViewKit::runCallback(const std::string& name, const DictionaryRef& pairs) {
  RDJsonWriter writer;
  const std::optional<std::string> json = writer.stringWithObject(Value(pairs));
  // When the pairs do not serialise, no script runs and the page stays open.
  if (!json) return;
  // For example, name "cb" gives "cb(" followed by the JSON as script and ")".
  const std::string script = name + "(" + iravezi_js_values::jsonAsScript(*json) + ")";
  // Weak, so a page freed before the main thread runs this does nothing.
  std::weak_ptr<IVWebViewKit> weakSelf = weak_from_this();
  platform::performOnMainThread(
      [weakSelf, script] {
        if (auto self = std::static_pointer_cast<IVLoginViewKit>(weakSelf.lock())) self->doJsFun(script);
      },
      false);
}

void IVLoginViewKit::doJsFun(const std::string& script) {
  // The script runs only when a web view is shown; the page closes either way.
  if (webViewController() && webViewController()->webview()) {
    webViewController()->webview()->stringByEvaluatingJavaScriptFromString(script);
  }
  closePage();
}

bool IVLoginViewKit::handleOpenURL(const std::optional<platform::URL>& url) {
  // A URL is handled only when it is recognised and a browser sign-in is pending.
  if (!canHandleOpenURL(url) || !loginDict_ || loginDict_->empty()) return false;
  // The fragment is preferred over the query.
  const DictionaryRef pairs = parseURLParams(url->fragment() ? url->fragment() : url->query());
  if (!pairs) return false;

  const std::string serial = pairs->stringForKey("serial");
  const auto entry = loginDict_->find(serial);
  if (serial.empty() || entry == loginDict_->end()) return false;
  const std::string tokenKey = entry->second.tokenKey;
  // The entry is removed before any result, so the same reply cannot be used twice.
  loginDict_->erase(entry);

  const std::string callback = pairs->stringForKey("cb");
  // A missing or unacceptable "cb" only closes the page.
  if (isCallbackName(callback)) {
    runCallback(callback, pairs);
  } else {
    closePage();
  }

  if (pairs->objectForKey("access_token").isString()) {
    const std::string encoded = pairs->stringForKey("access_token");
    // Only a hex token is decoded, with the key stored for this serial. Any other token, or a
    // missing expiry, is reported as a failure with an error.
    const auto token = isHexText(encoded) ? TcApiTool::decodeAccessToken(encoded, tokenKey) : std::nullopt;
    const auto seconds = positiveSeconds(pairs->stringForKey("expires_in"));
    if (token && !token->empty() && seconds) {
      accessToken_ = token;
      if (pairs->objectForKey("openid").isString()) openId_ = pairs->stringForKey("openid");
      expirationDate_ = platform::Date::now().dateByAddingTimeInterval(static_cast<double>(*seconds));
      reportSuccess(serial);
    } else {
      reportFailure(platform::Error::make("", 0), serial);
    }
    return true;
  }

  const std::string error = pairs->stringForKey("error");
  // This reopens the browser sign-in with no extras and reports nothing yet.
  if (error == "service_disabled_use_browser") {
    openWithSafari();
  } else if (!pairs->objectForKey("error_code").isString() && (error.empty() || error == "access_denied")) {
    reportFailure(nullptr, serial);
  } else {
    reportFailure(platform::Error::make("", 0), serial);
  }
  // A recognised reply returns true whether it succeeded or failed.
  return true;
}

platform::DictionaryRef IVLoginViewKit::parseURLParams(const std::optional<std::string>& query) {
  if (!query || query->empty()) return nullptr;
  auto pairs = Dictionary::make(true);
  for (const std::string& piece : platform::componentsSeparatedByString(*query, "&")) {
    const std::vector<std::string> parts = platform::componentsSeparatedByString(piece, "=");
    // A piece without "=" is skipped. A key that appears twice keeps its later value.
    if (parts.size() < 2) continue;
    if (auto value = platform::removingPercentEscapes(parts[1])) pairs->setObject(Value(std::move(*value)), parts[0]);
  }
  return pairs;
}

// ---- Data ------------------------------------------------------------------------------

std::string IVLoginViewKit::generateUrlString(const std::string& baseURL, const DictionaryRef& params) {
  if (!params) return baseURL;
  std::vector<std::string> pairs;
  params->forEach([&](const std::string& key, const Value& value) {
    // Each value is written as its description text, then URL-encoded.
    pairs.push_back(key + "=" + URLExtend::stringByEncodeUrl(value.description()));
  });
  return baseURL + "?" + platform::componentsJoinedByString(pairs, "&");
}

void IVLoginViewKit::setAuthorData(std::optional<std::string> appId, std::optional<std::string> redirectURI,
                                   std::vector<std::string> permissions) {
  appId_ = std::move(appId);
  redirectURI_ = std::move(redirectURI);
  permissions_ = std::move(permissions);
}

void IVLoginViewKit::clearData() {
  // clearData leaves appId_, loginDelegate_, serial_, state_ and loginDict_ as they are.
  cleanUp();
  errorUrl_.reset();
  newloginDelegate_.reset();
  permissions_.clear();
  redirectURI_.reset();
}

void IVLoginViewKit::cleanUp() {
  accessToken_.reset();
  openId_.reset();
  expirationDate_.reset();
  // The cancel, browser and fallback flags are left unchanged.
  isReplyRefused_ = false;
}

}  // namespace talvenor
