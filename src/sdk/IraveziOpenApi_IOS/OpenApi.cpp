// OpenApi's registration, routing and the reading of answers.
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/pasteboard.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi_state.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor {

namespace open_api {

// A function-local static, so the process has one State, built on the first call and shared by
// every OpenApi entry below.
State& state() {
  static State shared;
  return shared;
}

// Records the save as the one request now waiting, so takeAnswer accepts an answer only from this
// name and medium; a later save replaces an earlier waiting request.
void rememberSave(const std::string& name, bool general) {
  state().lastPasteboard = name;
  state().waiting = WaitingRequest{general, name};
}

// A null dictionary gives none instead of an archive.
std::optional<platform::Data> archiveDictionary(const platform::DictionaryRef& dictionary) {
  if (!dictionary) return std::nullopt;
  return platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(dictionary));
}

// The APIResponse archive class is registered before unarchiving, and the options allow only its
// class name besides the platform's values; the root is then read as a dictionary.
platform::DictionaryRef unarchiveDictionary(const platform::Data& data) {
  APIResponse::registerArchiveClass();
  platform::UnarchiveOptions options;
  options.allowedClasses = {APIResponse::kClassName};
  return platform::KeyedUnarchiver::unarchiveObjectWithData(data, options).asDictionary();
}

}  // namespace open_api

namespace {

using open_api::state;

// The components of a URL's path as written: "/" first for an absolute
// path, then each non-empty segment.
std::vector<std::string> pathComponents(const std::string& path) {
  // Example: "/seg/0" gives "/", "seg", "0". Empty segments from "//" or a trailing "/" are
  // skipped because the slash must lie beyond start; the loop ends once start passes the end.
  std::vector<std::string> components;
  if (path.empty()) return components;
  if (path.front() == '/') components.emplace_back("/");
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

// The three parts of an answer's path ("/", the segment, the command): the
// path is split as written and each part unescaped, so an escaped "/"
// makes no part; a part that does not unescape, or that holds a ";"
// (path parameters), is no answer's.
std::optional<std::vector<std::string>> answerParts(const platform::URL& url) {
  std::vector<std::string> components = pathComponents(url.percentEncodedPath());
  // The leading "/" counts as one of the three components, so "/a/b/c" has four and is no answer.
  if (components.size() != 3) return std::nullopt;
  for (std::string& component : components) {
    // The ";" test runs on the escaped text, before unescaping.
    if (component.find(';') != std::string::npos) return std::nullopt;
    auto unescaped = platform::removingPercentEscapes(component);
    // A part whose escapes are broken, or that unescapes to nothing, rejects the whole URL.
    if (!unescaped || unescaped->empty()) return std::nullopt;
    component = std::move(*unescaped);
  }
  return components;
}

// A command is a number when it is the decimal text of its own value.
bool isNumber(const std::string& command) {
  // The value's decimal text must match the command exactly, so "012" or "+5" is not a number. "0"
  // and "1" are taken before this test is reached.
  return std::to_string(platform::Value(command).longLongValue()) == command;
}

// The answer waiting on the medium the URL names, when a request of this
// process waits there; the item is removed once read.
platform::DictionaryRef takeAnswer(bool general) {
  // The waiting request is copied and then cleared before reading, so an answer is read at most
  // once even when reading fails. An answer on the other medium returns nullptr and leaves the
  // request waiting.
  const std::optional<open_api::WaitingRequest> waiting = state().waiting;
  if (!waiting || waiting->general != general) return nullptr;
  state().waiting.reset();
  // On the general pasteboard, the getter clears the pasteboard. A unique pasteboard is removed
  // here by name after reading.
  if (general) return OpenApi::getDictionaryFromGeneralPasteBoard(waiting->name);
  platform::DictionaryRef answer = OpenApi::getDictionaryFromPasteBoard(waiting->name);
  platform::Pasteboard::removePasteboardWithName(waiting->name);
  return answer;
}

std::shared_ptr<APIResponse> responseOf(const platform::DictionaryRef& answer) {
  // A null answer, or a "response_data" that is not data, gives no response.
  const platform::Data* data = answer ? answer->objectForKey("response_data").asData() : nullptr;
  return data != nullptr ? APIResponse::unarchive(*data) : nullptr;
}

std::optional<std::string> textOf(const platform::DictionaryRef& answer, std::string_view key) {
  // The caller must pass a non-null answer. A value that is not a string gives none.
  const std::string* text = answer->objectForKey(key).asString();
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// Command "0". `loginTarget` hears the result (none: no one does).
void loginAnswer(const platform::DictionaryRef& answer, const std::shared_ptr<OpenApiClient>& receiver,
                 const std::shared_ptr<IraveziLoginDelegate>& loginTarget) {
  // Without an answer or a receiver, nothing changes and no one is told.
  if (!answer || !receiver) return;
  // A cancelled login leaves the receiver's token values untouched.
  if (answer->stringForKey("user_cancelled") == "YES") {
    if (loginTarget) loginTarget->iraveziDidNotLogin(true);
    return;
  }
  // Absent keys set none, which clears the values of an earlier login.
  receiver->setOpenId(textOf(answer, "openid"));
  receiver->setAccessToken(textOf(answer, "access_token"));
  const platform::Value& lifetime = answer->objectForKey("expires_in");
  // An absent "expires_in" means now plus 30 days (2592000 s), and 0 means the distant future. Any
  // other value counts from now, so 7200 gives two hours from now.
  if (lifetime.isAbsent()) {
    receiver->setExpirationDate(platform::Date::dateWithTimeIntervalSince1970(
        platform::Date::now().timeIntervalSince1970() + OpenApi::kDefaultLifetimeSeconds));
  } else if (const long long seconds = lifetime.longLongValue(); seconds == 0) {
    receiver->setExpirationDate(platform::Date::distantFuture());
  } else {
    receiver->setExpirationDate(platform::Date::dateWithTimeIntervalSince1970(
        platform::Date::now().timeIntervalSince1970() + static_cast<double>(seconds)));
  }
  // Only a string value is passed on. The result of setEncryToken is not checked.
  if (const auto encrypted = textOf(answer, "encrytoken")) receiver->setEncryToken(*encrypted);
  if (!loginTarget) return;
  // Success is judged on the receiver's values after this update, so every one of the three must
  // be present.
  if (receiver->openId() && receiver->accessToken() && receiver->expirationDate()) {
    loginTarget->iraveziDidLogin();
  } else {
    loginTarget->iraveziDidNotLogin(false);
  }
}

// Command "1" and named APIs: the archived response to the delegate.
void responseAnswer(const platform::DictionaryRef& answer, const std::string& method, const std::string& message) {
  // The delegate is held weakly. If it is gone, or no response was unarchived, nothing is
  // delivered.
  const auto response = responseOf(answer);
  const auto delegate = state().delegate.lock();
  if (!response || !delegate) return;
  // Delivery by method name is tried first, and only if it fails does the delegate get the generic
  // message callback.
  if (!deliverResponseByName(*delegate, method, response)) delegate->responseDidReceivedForMessage(response, message);
}

// Marks a URL as being handled for as long as it lives; `taken()` is
// false when the URL was already being handled (a handling that came back
// to it), which then ends as not handled.
class UrlInHand final {
 public:
  // The URL is added to the list only if it is not already there. Only the instance that added it
  // reports taken.
  explicit UrlInHand(std::string url) : url_(std::move(url)) {
    auto& inHand = state().urlsInHand;
    taken_ = std::find(inHand.begin(), inHand.end(), url_) == inHand.end();
    if (taken_) inHand.push_back(url_);
  }
  // Only the instance that took the URL removes it, and it removes a single entry, so an outer
  // handling of the same URL keeps its mark.
  ~UrlInHand() {
    if (!taken_) return;
    auto& inHand = state().urlsInHand;
    if (const auto at = std::find(inHand.begin(), inHand.end(), url_); at != inHand.end()) inHand.erase(at);
  }
  // Copying is deleted so that one entry is never removed twice.
  UrlInHand(const UrlInHand&) = delete;
  UrlInHand& operator=(const UrlInHand&) = delete;
  bool taken() const { return taken_; }

 private:
  std::string url_;
  bool taken_ = false;
};

// `handBack`: a URL that is no answer goes to the receiver's handleOpenURL.
// The script side's reader does not hand back: the receiver's handling is
// the script that called it.
bool readAnswer(const platform::URL& url, const std::shared_ptr<OpenApiClient>& receiver,
                const std::shared_ptr<IraveziLoginDelegate>& loginTarget, bool handBack) {
  // A client without handleOpenURL gives none, which reads as false.
  const std::optional<std::vector<std::string>> parts = answerParts(url);
  if (!parts) {
    if (receiver && handBack) return receiver->handleOpenURL(url).value_or(false);
    return false;
  }
  const std::vector<std::string>& components = *parts;
  // The query after the first "?" chooses the medium: "generalpastboard=1" means the general
  // pasteboard, anything else a unique one. The dictionary is never null.
  const auto query = OpenApi::dictionaryByParseUrlFromSeparator(url.absoluteString(), "?");
  const platform::DictionaryRef answer = takeAnswer(query->stringForKey("generalpastboard") == "1");
  const std::string& command = components[2];
  // Example: command "AppInvitation" calls "appInvitationResponse:" with message "AppInvitation".
  // A number other than 0 or 1 still takes the answer but delivers nothing.
  if (command == "0") {
    loginAnswer(answer, receiver, loginTarget);
  } else if (command == "1") {
    responseAnswer(answer, "sendStoryResponse", "SendStory");
  } else if (!isNumber(command)) {
    std::string method = command;
    // The command is non-empty here, because answerParts rejects empty parts.
    method[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(method[0])));
    responseAnswer(answer, method + "Response:", command);
  }
  // Every answer path answers true, whether or not anything was delivered.
  return true;
}

}  // namespace

bool OpenApi::registerApp(const std::string& appId) {
  // The app id is not checked. "123" gives "iravezi123", and an empty id gives "iravezi".
  state().registeredScheme = "iravezi" + appId;
  return true;
}

bool OpenApi::registerApp(const std::string& appId, std::weak_ptr<IraveziSessionDelegate> delegate,
                          std::weak_ptr<OpenApiClient> oldApi) {
  state().delegate = std::move(delegate);
  state().oldApi = std::move(oldApi);
  return registerApp(appId);
}

void OpenApi::setLoginDelegate(std::weak_ptr<IraveziLoginDelegate> delegate) {
  state().loginDelegate = std::move(delegate);
}

// The registered scheme is kept.
void OpenApi::clearParam() {
  state().oldApi.reset();
  state().delegate.reset();
  state().loginDelegate.reset();
  // Its answer would have no one to go to.
  state().waiting.reset();
}

std::string OpenApi::registeredScheme() { return state().registeredScheme; }

std::string OpenApi::lastPasteboard() { return state().lastPasteboard; }

bool OpenApi::handleOpenURL(const platform::URL& url) {
  // The mark is held for the whole handling and lifted on return. A nested call for the same URL
  // answers false at once.
  const UrlInHand inHand(url.absoluteString());
  if (!inHand.taken()) return false;
  const auto delegate = state().delegate.lock();
  // The Pim-app message layer gets the first chance at the URL, before the answers of the
  // registered scheme.
  if (IraveziApiInterface::canOpenURL(url, delegate.get())) return IraveziApiInterface::handleOpenURL(url, delegate.get());
  if (url.scheme() == state().registeredScheme && url.host() == kAnswerHost) return processMessage(url);
  const auto oldApi = state().oldApi.lock();
  // The old API object is tried last; without one, or without the method, the answer is false.
  return oldApi ? oldApi->handleOpenURL(url).value_or(false) : false;
}

bool OpenApi::canHandleOpenURL(const platform::URL& url) {
  // Unlike handleOpenURL, this does not ask the Pim-app message layer.
  if (url.scheme() == state().registeredScheme && url.host() == kAnswerHost) return true;
  const auto oldApi = state().oldApi.lock();
  return oldApi ? oldApi->oldCanhandleOpenURL(url).value_or(false) : false;
}

bool OpenApi::processMessage(const platform::URL& url) {
  if (url.scheme() != state().registeredScheme) return false;
  // The old API object and the login delegate are locked here. Either may be null, and loginAnswer
  // allows for that.
  return readAnswer(url, state().oldApi.lock(), state().loginDelegate.lock(), true);
}

bool OpenApi::processMessageCallByOAuth(const std::string& urlText, const std::shared_ptr<OpenApiClient>& handler) {
  // Text that does not parse as a URL answers false before any URL is marked in hand.
  const auto url = platform::URL::URLWithString(urlText);
  if (!url) return false;
  const UrlInHand inHand(url->absoluteString());
  if (!inHand.taken()) return false;
  // The handler serves as both the token receiver and the login target.
  return readAnswer(*url, handler, handler, false);
}

std::string OpenApi::handleOpenUrlJudge(const platform::DictionaryRef& params) {
  // Missing params, or a "urlStr" that is not a string, count as no URL.
  const std::string* text = params ? params->objectForKey("urlStr").asString() : nullptr;
  const auto url = text != nullptr ? platform::URL::URLWithString(*text) : std::nullopt;
  if (!url) return "NO";
  const auto delegate = state().delegate.lock();
  if (IraveziApiInterface::canOpenURL(url, delegate.get())) {
    // The layer's own result is ignored: once it takes the message, the script must not go on.
    IraveziApiInterface::handleOpenURL(url, delegate.get());
    return "NO";
  }
  return "YES";
}

std::string OpenApi::isAppVersion(const platform::DictionaryRef& params) {
  bool any = false;
  if (params) {
    // Every value is visited. Values that are not strings are ignored.
    params->forEach([&any](const std::string&, const platform::Value& value) {
      const std::string* text = value.asString();
      if (text != nullptr && canParseApplicationUrlStr(*text)) any = true;
    });
  }
  return any ? "true" : "false";
}

platform::DictionaryRef OpenApi::dictionaryByParseUrlFromSeparator(const std::optional<std::string>& text,
                                                                   const std::string& separator) {
  const auto pairs = platform::Dictionary::make();
  // With no text, an empty separator or no separator found, the result is an empty dictionary.
  const size_t at = text && !separator.empty() ? text->find(separator) : std::string::npos;
  if (at == std::string::npos) return pairs->copy();
  const std::string query = text->substr(at + separator.size());
  size_t start = 0;
  // Example: "x?a=1&b==2&=3&c" keeps only "a"→"1". "b==2" has two "=", "=3" has an empty key, and
  // "c" has no "=".
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string piece = query.substr(start, end - start);
    start = end + 1;
    const size_t equals = piece.find('=');
    if (equals == std::string::npos || equals == 0 || piece.find('=', equals + 1) != std::string::npos) continue;
    const auto key = platform::removingPercentEscapes(piece.substr(0, equals));
    const auto value = platform::removingPercentEscapes(piece.substr(equals + 1));
    // setObject takes the value first and then the key. A repeated key keeps its last value.
    if (key && value && !key->empty()) pairs->setObject(*value, *key);
  }
  // An immutable copy is returned in every case.
  return pairs->copy();
}

}  // namespace talvenor
