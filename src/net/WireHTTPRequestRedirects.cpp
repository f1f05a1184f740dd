// WireHTTPRequest: deciding whether a response redirects, and to where.
// 301, 302 and 303 are followed as a GET without a body; 307 and 308 (and,
// under RFC 2616 behaviour, everything but 303) keep the method and the
// body. A redirect that changes the origin (scheme, host or port) leaves
// the first origin's credentials and "Authorization" behind, and the
// "Cookie" header is made anew for the new URL. A "Location" the engine
// cannot follow (empty, over-long, not http or https) fails the request.
// Following the redirect itself is the event dispatcher's work.
#include "net/WireHTTPRequest.h"

#include "Tools/share/UrlEndpoint.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/text.h"
#include "platform/foundation/thread.h"

namespace talvenor {

namespace {

// Longer "Location" values are refused rather than followed.
constexpr std::size_t kMaximumLocationLength = 8192;

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const platform::URL& url) {
  const std::string scheme = platform::lowercaseString(url.scheme().value_or(""));
  return scheme == "http" || scheme == "https";
}

// Where a "Location" leads from `current`, or nullopt when it cannot be
// followed.
std::optional<platform::URL> redirectTarget(const std::string& location, const platform::URL& current) {
  if (location.empty() || location.size() > kMaximumLocationLength) return std::nullopt;
  auto target = platform::URL::URLWithString(location, current);
  if (!target) return std::nullopt;
  platform::URL absolute = target->absoluteURL();
  if (!isWebScheme(absolute) || absolute.host().value_or("").empty()) return std::nullopt;
  return absolute;
}

}  // namespace

void WireHTTPRequest::reportRedirected() {
  if (error() || mainRequest()) return;
  auto me = self();
  platform::performOnMainThread(
      [me] {
        auto delegate = me->delegate();
        if (delegate && delegate->respondsToSelector(WireSelector::requestRedirected)) {
          delegate->requestRedirected(*me);
        }
        if (auto block = me->blockOf(&Blocks::redirected)) block();
      },
      platform::Thread::isMainThread());
}

void WireHTTPRequest::decideRedirect(int status, const platform::DictionaryRef& headers) {
  if (!shouldRedirect() || !headers || !isRedirectStatus(status)) return;
  const platform::Value location = headers->objectForKey("Location");
  if (!location.isString()) return;
  const auto current = url();
  if (!current) return;
  const auto target = redirectTarget(platform::stringByTrimmingCharactersInSet(location.stringValue(), platform::CharacterSet::WhitespaceAndNewline), *current);
  if (!target) {
    failWithError(WireUnableToCreateRequestError());
    return;
  }

  reportRedirected();
  const bool keepsMethodAndBody =
      status == 307 || status == 308 || (shouldUseRFC2616RedirectBehaviour() && status != 303);
  if (keepsMethodAndBody) {
    // Same method, same body, same headers but the cookies, which are made
    // for the new URL when it is set.
    if (auto kept = requestHeaders()) kept->removeObjectForKey("Cookie");
  } else {
    setRequestMethod("GET");
    dropBody();
    auto kept = platform::Dictionary::make();
    if (auto previous = requestHeaders()) {
      for (const char* name : {"User-Agent", "Accept"}) {
        if (previous->containsKey(name)) kept->setObject(previous->objectForKey(name), name);
      }
    }
    setRequestHeaders(kept);
    setHaveBuiltRequestHeaders(false);
  }
  if (!sameOrigin(*current, *target)) forgetCredentialsForOrigin();
  redirectURL_ = target;
  needsRedirect_ = true;
  setRequestCookies(platform::Array::make());
}

void WireHTTPRequest::dropBody() {
  setPostBody(nullptr);
  compressedPostBody_.reset();
  postLength_ = 0;
  closePostBodyWriteStream();
  // A body file the request made goes now; one the caller gave stays
  // theirs, but is no longer sent.
  removeTemporaryUploadFiles();
  setPostBodyFilePath("");
  setShouldStreamPostDataFromDisk(false);
}

void WireHTTPRequest::forgetCredentialsForOrigin() {
  if (auto headers = requestHeaders()) headers->removeObjectForKey("Authorization");
  setUsername("");
  setPassword("");
  setDomain("");
  setAuthenticationScheme("");
  authenticationRealm_.store("");
  requestCredentials_.store(nullptr);
}

}  // namespace talvenor
