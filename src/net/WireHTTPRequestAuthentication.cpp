// Answering server (401) and proxy (407) challenges: where a request finds
// credentials (its URL, its own fields, the session stores, the persistent
// store, the delegate, the blocks, the dialog), how often it presents them,
// and the class-wide session credential and cookie stores.
#include <mutex>
#include <vector>

#include "net/WireAuthenticationDialog.h"
#include "net/WireCacheDelegate.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireSessionCredentials.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/text.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_credential_storage.h"
#include "platform/net/url_protection_space.h"

namespace talvenor {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::HTTPAuthentication;
using SessionEntry = std::shared_ptr<WireSessionCredentials>;

namespace {

// Guards both the server and the proxy session stores. Because it is recursive, a thread that
// already holds it can take it again.
std::recursive_mutex& sessionCredentialsLock() {
  static std::recursive_mutex lock;
  return lock;
}
// Guards only the session cookie vector. It is separate from the credential lock, so cookie calls
// never wait on credential lookups.
std::mutex& sessionCookiesLock() {
  static std::mutex lock;
  return lock;
}
// One request at a time decides how to answer a challenge, so that a
// request that comes second reuses what the first stored in the session.
std::recursive_mutex& credentialPromptLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The stores are function-local statics, so each is built on first use. New entries go to the
// back, and the finders return the first match, so an older matching entry wins over a newer one.
std::vector<SessionEntry>& serverStore() {
  static std::vector<SessionEntry> entries;
  return entries;
}
// Proxy entries carry a host and port instead of a URL. findSessionProxyAuthenticationCredentials
// matches on those two alone.
std::vector<SessionEntry>& proxyStore() {
  static std::vector<SessionEntry> entries;
  return entries;
}
// These cookies are the ones setSessionCookies later deletes from the shared cookie storage.
std::vector<platform::HTTPCookieRef>& cookieStore() {
  static std::vector<platform::HTTPCookieRef> cookies;
  return cookies;
}

// Removes at most the first entry whose credential map compares equal. The caller must already
// hold sessionCredentialsLock; every caller here takes it before calling.
void removeEntry(std::vector<SessionEntry>& store, const DictionaryRef& credentials) {
  for (auto it = store.begin(); it != store.end(); ++it) {
    if ((*it)->credentials == credentials) {
      store.erase(it);
      return;
    }
  }
}

// A null entry is ignored. An entry with the same credential map is removed before the push, so
// storing again moves the credentials to the back instead of duplicating them.
void storeEntry(std::vector<SessionEntry>& store, SessionEntry entry) {
  if (!entry) return;
  std::lock_guard lock(sessionCredentialsLock());
  removeEntry(store, entry->credentials);
  store.push_back(std::move(entry));
}

bool sameHostPortAndScheme(const platform::URL& a, const platform::URL& b) {
  return platform::lowercaseString(a.host().value_or("")) == platform::lowercaseString(b.host().value_or("")) &&
         a.port() == b.port() &&
         platform::lowercaseString(a.scheme().value_or("")) == platform::lowercaseString(b.scheme().value_or(""));
}

// An absent key yields an empty string instead of failing.
std::string stringFor(const Dictionary& map, std::string_view key) {
  const auto& value = map.objectForKey(key);
  return value.isAbsent() ? std::string() : value.stringValue();
}

// A credential map; the account domain only for schemes that need one,
// taken from `domain` or else from a "DOMAIN\user" user name.
DictionaryRef credentialMap(std::string user, std::string password, const std::string& domain,
                            const HTTPAuthentication* authentication) {
  auto map = Dictionary::make();
  // The account domain key is written only for schemes that need it, and it is written even when
  // it ends up empty.
  if (authentication && authentication->requiresAccountDomain()) {
    std::string accountDomain;
    if (!domain.empty()) {
      accountDomain = domain;
    } else if (const auto slash = user.find('\\');
               slash != std::string::npos && user.find('\\', slash + 1) == std::string::npos) {
      accountDomain = user.substr(0, slash);
      user = user.substr(slash + 1);
    }
    map->setObject(accountDomain, platform::kCFHTTPAuthenticationAccountDomain);
  }
  map->setObject(std::move(user), platform::kCFHTTPAuthenticationUsername);
  map->setObject(std::move(password), platform::kCFHTTPAuthenticationPassword);
  return map;
}

// Only the bad-user-name and bad-password codes count as a rejection. A null error or any other
// code does not.
bool wasRejected(const platform::ErrorRef& why) {
  return why && (why->code() == platform::kCFStreamErrorHTTPAuthenticationBadUserName ||
                 why->code() == platform::kCFStreamErrorHTTPAuthenticationBadPassword);
}

platform::URLProtectionSpace serverSpace(const std::string& host, int port, const std::string& protocol,
                                         const std::string& realm) {
  return platform::URLProtectionSpace(host, port, protocol, realm);
}
// Proxy protection spaces always use the HTTP proxy type, so callers pass no protocol.
platform::URLProtectionSpace proxySpace(const std::string& host, int port, const std::string& realm) {
  return platform::URLProtectionSpace::proxy(host, port, std::string(platform::NSURLProtectionSpaceHTTPProxy), realm);
}

}  // namespace

// ---- Session stores ----

std::vector<SessionEntry> WireHTTPRequest::sessionCredentialsStore() {
  // Returns a copy taken under the lock, so the caller can walk it while other threads change the
  // store.
  std::lock_guard lock(sessionCredentialsLock());
  return serverStore();
}

std::vector<SessionEntry> WireHTTPRequest::sessionProxyCredentialsStore() {
  std::lock_guard lock(sessionCredentialsLock());
  return proxyStore();
}

// storeEntry takes the lock itself.
void WireHTTPRequest::storeAuthenticationCredentialsInSessionStore(SessionEntry entry) {
  storeEntry(serverStore(), std::move(entry));
}

void WireHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(SessionEntry entry) {
  storeEntry(proxyStore(), std::move(entry));
}

void WireHTTPRequest::removeAuthenticationCredentialsFromSessionStore(const DictionaryRef& credentials) {
  std::lock_guard lock(sessionCredentialsLock());
  removeEntry(serverStore(), credentials);
}

void WireHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(const DictionaryRef& credentials) {
  std::lock_guard lock(sessionCredentialsLock());
  removeEntry(proxyStore(), credentials);
}

// Only the server store is emptied; proxy session credentials stay. Session cookies and
// session-duration cached responses are cleared as well.
void WireHTTPRequest::clearSession() {
  {
    std::lock_guard lock(sessionCredentialsLock());
    serverStore().clear();
  }
  setSessionCookies({});
  if (auto cache = defaultCache()) cache->clearCachedResponsesForStoragePolicy(WireCacheForSessionDurationCacheStoragePolicy);
}

std::vector<platform::HTTPCookieRef> WireHTTPRequest::sessionCookies() {
  std::lock_guard lock(sessionCookiesLock());
  return cookieStore();
}

void WireHTTPRequest::setSessionCookies(std::vector<platform::HTTPCookieRef> cookies) {
  std::lock_guard lock(sessionCookiesLock());
  auto& shared = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
  // The old session cookies are deleted from the shared storage before the vector is replaced. The
  // new cookies are only kept in the vector here, not added to the shared storage.
  for (const auto& cookie : cookieStore()) shared.deleteCookie(cookie);
  cookieStore() = std::move(cookies);
}

void WireHTTPRequest::addSessionCookie(const platform::HTTPCookieRef& cookie) {
  if (!cookie) return;
  std::lock_guard lock(sessionCookiesLock());
  auto& cookies = cookieStore();
  for (auto it = cookies.begin(); it != cookies.end(); ++it) {
    // A cookie with the same domain, path and name replaces the existing one, and the new cookie
    // goes to the back.
    if ((*it)->domain() == cookie->domain() && (*it)->path() == cookie->path() && (*it)->name() == cookie->name()) {
      cookies.erase(it);
      break;
    }
  }
  cookies.push_back(cookie);
}

// Looks in two passes: an exact absolute-URL match first, then any entry on the same host, port
// and scheme. That way a credential stored for one page can serve other pages of that site.
SessionEntry WireHTTPRequest::findSessionAuthenticationCredentials() {
  const auto requestURL = url();
  if (!requestURL) return nullptr;
  const std::string realm = authenticationRealm();
  // Before any response the status is 0, so the realm is ignored. After a challenge, an entry
  // matches if it has no realm or the same realm.
  const bool challenged = responseStatusCode() != 0;
  auto realmMatches = [&](const WireSessionCredentials& entry) {
    return !challenged || !entry.authenticationRealm || *entry.authenticationRealm == realm;
  };
  std::lock_guard lock(sessionCredentialsLock());
  for (const auto& entry : serverStore()) {
    if (entry->url && entry->url->absoluteString() == requestURL->absoluteString() && realmMatches(*entry)) {
      return entry;
    }
  }
  for (const auto& entry : serverStore()) {
    if (entry->url && sameHostPortAndScheme(*entry->url, *requestURL) && realmMatches(*entry)) return entry;
  }
  return nullptr;
}

// Realm and scheme play no part in proxy matching.
SessionEntry WireHTTPRequest::findSessionProxyAuthenticationCredentials() {
  const std::string host = proxyHost();
  const int port = proxyPort();
  std::lock_guard lock(sessionCredentialsLock());
  for (const auto& entry : proxyStore()) {
    if (entry->host == host && entry->port == port) return entry;
  }
  return nullptr;
}

// ---- Persistent store ----

void WireHTTPRequest::saveCredentials(const std::shared_ptr<const platform::URLCredential>& credential,
                                      const std::string& host, int port, const std::string& protocol,
                                      const std::string& realm) {
  // Stored as the default credential of the protection space, which savedCredentials reads back.
  platform::URLCredentialStorage::sharedCredentialStorage().setDefaultCredential(
      credential, serverSpace(host, port, protocol, realm));
}

void WireHTTPRequest::saveCredentialsForProxy(const std::shared_ptr<const platform::URLCredential>& credential,
                                              const std::string& host, int port, const std::string& realm) {
  platform::URLCredentialStorage::sharedCredentialStorage().setDefaultCredential(credential,
                                                                                 proxySpace(host, port, realm));
}

std::shared_ptr<const platform::URLCredential> WireHTTPRequest::savedCredentials(const std::string& host, int port,
                                                                                const std::string& protocol,
                                                                                const std::string& realm) {
  return platform::URLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
      serverSpace(host, port, protocol, realm));
}

// The protocol argument is ignored because proxy spaces are built without one.
std::shared_ptr<const platform::URLCredential> WireHTTPRequest::savedCredentialsForProxy(
    const std::string& host, int port, const std::string& /*protocol: proxy spaces have none*/,
    const std::string& realm) {
  return platform::URLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
      proxySpace(host, port, realm));
}

void WireHTTPRequest::removeCredentials(const std::string& host, int port, const std::string& protocol,
                                        const std::string& realm) {
  auto& storage = platform::URLCredentialStorage::sharedCredentialStorage();
  const auto space = serverSpace(host, port, protocol, realm);
  // Removes only the default credential of that space, and does nothing if there is none.
  if (auto credential = storage.defaultCredentialForProtectionSpace(space)) storage.removeCredential(credential, space);
}

void WireHTTPRequest::removeCredentialsForProxy(const std::string& host, int port, const std::string& realm) {
  auto& storage = platform::URLCredentialStorage::sharedCredentialStorage();
  const auto space = proxySpace(host, port, realm);
  if (auto credential = storage.defaultCredentialForProtectionSpace(space)) storage.removeCredential(credential, space);
}

// Only the user name and password reach the persistent store; any account domain in the map is
// dropped. A URL without a port saves under port 0, which findCredentials also uses when it reads
// back.
void WireHTTPRequest::saveCredentialsToKeychain(const DictionaryRef& credentials) {
  const auto requestURL = url();
  if (!credentials || !requestURL) return;
  auto credential = platform::URLCredential::credentialWithUser(
      stringFor(*credentials, platform::kCFHTTPAuthenticationUsername),
      stringFor(*credentials, platform::kCFHTTPAuthenticationPassword), platform::URLCredentialPersistence::Permanent);
  saveCredentials(credential, requestURL->host().value_or(""), requestURL->port().value_or(0),
                  requestURL->scheme().value_or(""), authenticationRealm());
}

void WireHTTPRequest::saveProxyCredentialsToKeychain(const DictionaryRef& credentials) {
  if (!credentials) return;
  auto credential = platform::URLCredential::credentialWithUser(
      stringFor(*credentials, platform::kCFHTTPAuthenticationUsername),
      stringFor(*credentials, platform::kCFHTTPAuthenticationPassword), platform::URLCredentialPersistence::Permanent);
  saveCredentialsForProxy(credential, proxyHost(), proxyPort(), proxyAuthenticationRealm());
}

// ---- Finding and applying credentials ----

DictionaryRef WireHTTPRequest::findCredentials() {
  // Searches sources in this order: the URL's user info, the main request's fields, this request's
  // own fields, then the persistent store. A source counts only if it supplies both a user and a
  // secret. A URL that has a user but no password is therefore replaced as a pair.
  std::string user, secret;
  if (const auto requestURL = url()) {
    user = requestURL->user().value_or("");
    secret = requestURL->password().value_or("");
  }
  if (user.empty() || secret.empty()) {
    auto main = mainRequest();
    // The main request's fields take precedence over this request's own.
    if (main && !main->username().empty() && !main->password().empty()) {
      user = main->username();
      secret = main->password();
    } else if (!username().empty() && !password().empty()) {
      user = username();
      secret = password();
    }
  }
  // The persistent store is read here only when useKeychainPersistence is on.
  if ((user.empty() || secret.empty()) && useKeychainPersistence()) {
    if (const auto requestURL = url()) {
      auto saved = savedCredentials(requestURL->host().value_or(""), requestURL->port().value_or(0),
                                    requestURL->scheme().value_or(""), authenticationRealm());
      if (saved && saved->user() && saved->password()) {
        user = *saved->user();
        secret = *saved->password();
      }
    }
  }
  if (user.empty() || secret.empty()) return nullptr;
  // Returns null when no source gave a full pair, which makes answerChallenge ask the delegate or
  // the dialog.
  return credentialMap(std::move(user), std::move(secret), domain(), requestAuthentication_.get());
}

// Searches the main request's proxy fields, then this request's own, then the persistent proxy
// store. The store lookup here does not depend on useKeychainPersistence.
DictionaryRef WireHTTPRequest::findProxyCredentials() {
  std::string user, secret;
  auto main = mainRequest();
  if (main && !main->proxyUsername().empty() && !main->proxyPassword().empty()) {
    user = main->proxyUsername();
    secret = main->proxyPassword();
  } else if (!proxyUsername().empty() && !proxyPassword().empty()) {
    user = proxyUsername();
    secret = proxyPassword();
  }
  if (user.empty() || secret.empty()) {
    const auto requestURL = url();
    auto saved = savedCredentialsForProxy(proxyHost(), proxyPort(), requestURL ? requestURL->scheme().value_or("") : "",
                                          proxyAuthenticationRealm());
    if (saved && saved->user() && saved->password()) {
      user = *saved->user();
      secret = *saved->password();
    }
  }
  if (user.empty() || secret.empty()) return nullptr;
  return credentialMap(std::move(user), std::move(secret), proxyDomain(), proxyAuthentication_.get());
}

bool WireHTTPRequest::applyCredentials(const DictionaryRef& credentials) {
  // The count rises on every attempt, including failed ones. answerChallenge reads it to stop NTLM
  // from retrying forever.
  ++authenticationRetryCount_;
  if (!credentials || !requestAuthentication_ || !request_) return false;
  // Credentials the authentication object refuses are removed from the session store, so the next
  // lookup does not pick them again.
  if (!requestAuthentication_->applyCredentials(*request_, *credentials)) {
    removeAuthenticationCredentialsFromSessionStore(credentials);
    return false;
  }
  if (useKeychainPersistence()) saveCredentialsToKeychain(credentials);
  if (useSessionPersistence()) {
    auto entry = std::make_shared<WireSessionCredentials>();
    entry->authentication = requestAuthentication_;
    entry->credentials = credentials;
    entry->url = url();
    entry->authenticationScheme = authenticationScheme();
    // An empty realm is left unset, so the entry later matches a challenge in any realm.
    if (const std::string realm = authenticationRealm(); !realm.empty()) entry->authenticationRealm = realm;
    storeAuthenticationCredentialsInSessionStore(std::move(entry));
  }
  // Recording what was presented lets answerChallenge re-present it, or remove it from the session
  // store once the server rejects it.
  requestCredentials_.store(credentials);
  return true;
}

// Works like applyCredentials, but the session entry records the proxy host and port, and no realm
// is kept.
bool WireHTTPRequest::applyProxyCredentials(const DictionaryRef& credentials) {
  ++proxyAuthenticationRetryCount_;
  if (!credentials || !proxyAuthentication_ || !request_) return false;
  if (!proxyAuthentication_->applyCredentials(*request_, *credentials)) {
    removeProxyAuthenticationCredentialsFromSessionStore(credentials);
    return false;
  }
  if (useKeychainPersistence()) saveProxyCredentialsToKeychain(credentials);
  if (useSessionPersistence()) {
    auto entry = std::make_shared<WireSessionCredentials>();
    entry->authentication = proxyAuthentication_;
    entry->credentials = credentials;
    entry->host = proxyHost();
    entry->port = proxyPort();
    entry->authenticationScheme = proxyAuthenticationScheme();
    storeProxyAuthenticationCredentialsInSessionStore(std::move(entry));
  }
  proxyCredentials_.store(credentials);
  return true;
}

bool WireHTTPRequest::applySessionCredentials(bool proxy) {
  auto entry = proxy ? findSessionProxyAuthenticationCredentials() : findSessionAuthenticationCredentials();
  if (!entry) return false;
  // Goes through applyCredentials or applyProxyCredentials, so a session hit also counts as a
  // retry and is saved again.
  return proxy ? applyProxyCredentials(entry->credentials) : applyCredentials(entry->credentials);
}

void WireHTTPRequest::storeBasicCredentialsAfterExchange() {
  const auto requestURL = url();
  const std::string user = username();
  const std::string secret = password();
  // Stores only when credentials were sent without any challenge object and session persistence is
  // on. Such entries have no authentication object, so applyAuthorizationHeader sends them as a
  // Basic header.
  if (!requestURL || user.empty() || secret.empty() || requestAuthentication_ || !useSessionPersistence()) return;
  {
    // Every such exchange would otherwise add the same entry once more.
    std::lock_guard lock(sessionCredentialsLock());
    // Matches on an exact URL plus the same user and password, among entries without an
    // authentication object.
    for (const auto& entry : serverStore()) {
      if (!entry->authentication && entry->url && entry->url->absoluteString() == requestURL->absoluteString() &&
          stringFor(*entry->credentials, platform::kCFHTTPAuthenticationUsername) == user &&
          stringFor(*entry->credentials, platform::kCFHTTPAuthenticationPassword) == secret) {
        return;
      }
    }
  }
  auto entry = std::make_shared<WireSessionCredentials>();
  // With no authentication object and no domain, the map holds only the user name and password.
  entry->credentials = credentialMap(user, secret, "", nullptr);
  entry->url = requestURL;
  entry->authenticationScheme = std::string(platform::kCFHTTPAuthenticationSchemeBasic);
  storeAuthenticationCredentialsInSessionStore(std::move(entry));
}

// Sends the base64 of "user:password", so user "a" with password "b" gives "Basic YTpi".
void WireHTTPRequest::addBasicAuthenticationHeader(const std::string& user, const std::string& password) {
  const std::string pair = user + ":" + password;
  addRequestHeader("Authorization", "Basic " + base64forData(platform::Data(pair.begin(), pair.end())));
}

void WireHTTPRequest::applyAuthorizationHeader() {
  // Presents credentials before any challenge, and only when the request allows it.
  if (!shouldPresentCredentialsBeforeChallenge() || !request_) return;
  SessionEntry session;
  if (useSessionPersistence()) session = findSessionAuthenticationCredentials();

  // The request's own Basic credentials are added first, and only when no domain is set and the
  // scheme is Basic.
  if (!username().empty() && !password().empty() && domain().empty() &&
      authenticationScheme() == platform::kCFHTTPAuthenticationSchemeBasic) {
    addBasicAuthenticationHeader(username(), password());
  }
  const auto headers = requestHeaders();
  // Headers are read after that step, so the request's own Basic header takes precedence over a
  // session entry.
  const bool hasAuthorization = headers && headers->containsKey("Authorization");
  if (session && !hasAuthorization) {
    // An entry with an authentication object applies through it and is dropped on failure. An
    // entry without one is sent as plain Basic.
    if (session->authentication) {
      if (!session->authentication->applyCredentials(*request_, *session->credentials)) {
        removeAuthenticationCredentialsFromSessionStore(session->credentials);
      }
    } else {
      addBasicAuthenticationHeader(stringFor(*session->credentials, platform::kCFHTTPAuthenticationUsername),
                                   stringFor(*session->credentials, platform::kCFHTTPAuthenticationPassword));
    }
  }
  if (useSessionPersistence()) {
    if (auto proxySession = findSessionProxyAuthenticationCredentials()) {
      // A proxy entry without an authentication object is removed instead of applied.
      if (!proxySession->authentication ||
          !proxySession->authentication->applyCredentials(*request_, *proxySession->credentials)) {
        removeProxyAuthenticationCredentialsFromSessionStore(proxySession->credentials);
      }
    }
  }
}

// ---- Asking for credentials ----

namespace {

// Prefers the receiver's selector and falls back to the block. Each is posted to the main thread,
// and true means an ask was posted. keepAlive is captured so the receiver outlives the raw pointer
// until the call runs.
bool askReceiver(const std::shared_ptr<WireHTTPRequest>& request, WireHTTPRequestDelegate* receiver,
                 const std::shared_ptr<WireHTTPRequestDelegate>& keepAlive, WireSelector selector,
                 const std::function<void()>& block) {
  if (receiver && receiver->respondsToSelector(selector)) {
    platform::performOnMainThread(
        [request, receiver, keepAlive, selector] {
          (void)keepAlive;
          if (selector == WireSelector::proxyAuthenticationNeededForRequest) {
            receiver->proxyAuthenticationNeededForRequest(*request);
          } else {
            receiver->authenticationNeededForRequest(*request);
          }
        },
        false);
    return true;
  }
  if (block) {
    platform::performOnMainThread([request, block] { block(); }, false);
    return true;
  }
  return false;
}

}  // namespace

bool WireHTTPRequest::willAskDelegateForCredentials() {
  auto delegate = this->delegate();
  auto queue = this->queue();
  std::shared_ptr<WireHTTPRequestDelegate> receiver =
      delegate ? delegate : std::shared_ptr<WireHTTPRequestDelegate>(queue, queue.get());
  return askReceiver(self(), receiver.get(), receiver, WireSelector::authenticationNeededForRequest,
                     blockOf(&Blocks::authenticationNeeded));
}

bool WireHTTPRequest::willAskDelegateForProxyCredentials() {
  auto delegate = this->delegate();
  auto queue = this->queue();
  std::shared_ptr<WireHTTPRequestDelegate> receiver =
      delegate ? delegate : std::shared_ptr<WireHTTPRequestDelegate>(queue, queue.get());
  return askReceiver(self(), receiver.get(), receiver, WireSelector::proxyAuthenticationNeededForRequest,
                     blockOf(&Blocks::proxyAuthenticationNeeded));
}

// Returns false without posting anything when the request does not allow a dialog. Both dialog
// methods use the same presenter, which is handed the request itself.
bool WireHTTPRequest::showAuthenticationDialog() {
  if (!shouldPresentAuthenticationDialog()) return false;
  auto me = self();
  platform::performOnMainThread([me] { WireAuthenticationDialog::presentAuthenticationDialogForRequest(me); }, false);
  return true;
}

bool WireHTTPRequest::showProxyAuthenticationDialog() {
  if (!shouldPresentProxyAuthenticationDialog()) return false;
  auto me = self();
  platform::performOnMainThread([me] { WireAuthenticationDialog::presentAuthenticationDialogForRequest(me); }, false);
  return true;
}

// Runs on the request's own thread. With no underlying request yet, main() starts the load;
// otherwise the pending challenge is answered with whatever credentials are now set.
void WireHTTPRequest::retryUsingSuppliedCredentials() {
  auto me = self();
  platform::performOnThread(threadForRequest(me), [me] {
    if (!me->request_) {
      me->main();
      return;
    }
    me->attemptToApplyCredentialsAndResume();
  }, false);
}

void WireHTTPRequest::cancelAuthentication() {
  auto me = self();
  // The failure runs on the request's thread, like the retry.
  platform::performOnThread(threadForRequest(me), [me] { me->failAuthentication(); }, false);
}

void WireHTTPRequest::failAuthentication() {
  // The load is cancelled before the authentication error is reported.
  cancelLoad();
  failWithError(WireAuthenticationError());
}

// ---- Answering a challenge ----

void WireHTTPRequest::attemptToApplyCredentialsAndResume() {
  if (error() || isCancelled()) return;
  // A value of 2 takes the proxy path; any other value takes the server path.
  answerChallenge(authenticationNeeded_ == 2);
}

void WireHTTPRequest::attemptToApplyProxyCredentialsAndResume() {
  if (error() || isCancelled()) return;
  answerChallenge(true);
}

// Binds references to either the proxy or the server members, so one body answers both kinds of
// challenge. The lambdas below route to the matching method.
void WireHTTPRequest::answerChallenge(bool proxy) {
  auto& authentication = proxy ? proxyAuthentication_ : requestAuthentication_;
  auto& scheme = proxy ? proxyAuthenticationScheme_ : authenticationScheme_;
  auto& realm = proxy ? proxyAuthenticationRealm_ : authenticationRealm_;
  auto& presented = proxy ? proxyCredentials_ : requestCredentials_;
  // The count is read once, before any apply in this call raises it.
  const int retryCount = proxy ? proxyAuthenticationRetryCount_.load() : authenticationRetryCount_.load();
  auto apply = [&](const DictionaryRef& credentials) {
    return proxy ? applyProxyCredentials(credentials) : applyCredentials(credentials);
  };
  auto removeFromSession = [&](const DictionaryRef& credentials) {
    if (proxy) {
      removeProxyAuthenticationCredentialsFromSessionStore(credentials);
    } else {
      removeAuthenticationCredentialsFromSessionStore(credentials);
    }
  };
  auto askDelegate = [&] { return proxy ? willAskDelegateForProxyCredentials() : willAskDelegateForCredentials(); };
  auto showDialog = [&] { return proxy ? showProxyAuthenticationDialog() : showAuthenticationDialog(); };
  const auto failedToApply = [&] {
    cancelLoad();
    failWithError(wireError(WireInternalErrorWhileApplyingCredentialsType,
                            proxy ? wire_messages::kFailedToApplyProxyCredentials
                                  : wire_messages::kFailedToApplyCredentials));
  };

  // Without an authentication object, one is built from the stream's last response header, and its
  // method becomes the recorded scheme.
  if (!authentication) {
    auto response = readStream_ ? readStream_->responseHeader() : nullptr;
    if (response) authentication = HTTPAuthentication::createFromResponse(*response);
    if (!authentication) {
      cancelLoad();
      failWithError(wireError(WireInternalErrorWhileApplyingCredentialsType, wire_messages::kNoAuthenticationObject));
      return;
    }
    scheme.store(authentication->method());
  }
  // Schemes that need an account domain get an empty realm, so their session entries match any
  // realm.
  realm.store(authentication->requiresAccountDomain() ? std::string() : authentication->realm());

  platform::ErrorRef why;
  // The challenge did not accept what was presented. Only a rejection of the user name or password
  // leads to another try; every other invalid state fails the request.
  if (!authentication->isValid(&why)) {
    authentication.reset();
    if (wasRejected(why)) {
      // The rejected credentials are dropped under the prompt lock, so a waiting request cannot
      // pick them up from the session.
      std::unique_lock lock(credentialPromptLock());
      removeFromSession(presented.load());
      presented.store(nullptr);
      if (error() || isCancelled()) return;
      // The stream keeps the latest challenge; the next answer makes a new
      // authentication object from it.
      if (useSessionPersistence()) {
        auto response = readStream_ ? readStream_->responseHeader() : nullptr;
        authentication = response ? HTTPAuthentication::createFromResponse(*response) : nullptr;
        // Another session entry can still answer, using a new object built from the newest
        // challenge.
        if (authentication && applySessionCredentials(proxy)) {
          lock.unlock();
          startRequest();
          return;
        }
        authentication.reset();
      }
      // Nobody times out while a person or the delegate is asked.
      lastActivityTime_.reset();
      // The lock stays held until this function returns, even after the ask is posted.
      if (askDelegate() || showDialog()) return;
    }
    cancelLoad();
    failWithError(WireAuthenticationError());
    return;
  }

  cancelLoad();  // the challenge's body is of no use

  // Credentials already presented are re-presented. For NTLM that happens only while the count is
  // 0 or 1; at 2 the request fails with an authentication error. Above 2, or when applying fails,
  // it fails as an internal error. For example, the first NTLM apply raises the count 0 to 1, the
  // second 1 to 2, and a third challenge fails.
  if (presented.load()) {
    const bool isNTLM = scheme.load() == platform::kCFHTTPAuthenticationSchemeNTLM;
    if ((!isNTLM || retryCount <= 1) && apply(presented.load())) {
      startRequest();
    } else if (isNTLM && retryCount == 2) {
      failWithError(WireAuthenticationError());
    } else {
      failedToApply();
    }
    return;
  }

  // A scheme that needs no user name and password cannot be answered from any store, so the
  // request ends.
  if (!authentication->requiresUserNameAndPassword()) {
    // A scheme this engine cannot answer must still end the request.
    failWithError(WireAuthenticationError());
    return;
  }

  // A second request waits here, then finds in the session whatever the first one stored.
  std::unique_lock lock(credentialPromptLock());
  if (error() || isCancelled()) return;
  // Session credentials are tried before any other source.
  if (useSessionPersistence() && applySessionCredentials(proxy)) {
    lock.unlock();
    startRequest();
    return;
  }
  const DictionaryRef credentials = proxy ? findProxyCredentials() : findCredentials();
  if (!credentials) {
    lastActivityTime_.reset();
    // The delegate is asked while the lock is held. The dialog is shown only after the lock is
    // released.
    if (askDelegate()) return;
    lock.unlock();
    if (showDialog()) return;
    failWithError(WireAuthenticationError());
    return;
  }
  // Applying while still locked means the session entry exists before the next waiting request
  // looks.
  const bool applied = apply(credentials);
  lock.unlock();
  if (applied) {
    startRequest();
  } else {
    failedToApply();
  }
}

}  // namespace talvenor
