// WireHTTPRequest: deciding whether a response redirects, and to where.
// 301, 302 and 303 are followed as a GET without a body; 307 (and, under
// RFC 2616 behaviour, everything but 303) keeps the method and the body.
// Following the redirect itself is the event dispatcher's work.
#include "net/WireHTTPRequest.h"
#include "platform/foundation/thread.h"

namespace talvenor {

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
  if (!shouldRedirect() || !headers) return;
  if (status != 301 && status != 302 && status != 303 && status != 307) return;
  const platform::Value location = headers->objectForKey("Location");
  if (!location.isString()) return;
  const auto current = url();
  if (!current) return;

  reportRedirected();
  if (status == 307 || (shouldUseRFC2616RedirectBehaviour() && status != 303)) {
    // Same method, same body; the cookies for the new place are added when
    // the headers are built again.
    applyCookieHeader();
  } else {
    setRequestMethod("GET");
    setPostBody(nullptr);
    postLength_ = 0;
    auto kept = platform::Dictionary::make();
    if (auto previous = requestHeaders()) {
      for (const char* name : {"User-Agent", "Accept"}) {
        if (previous->containsKey(name)) kept->setObject(previous->objectForKey(name), name);
      }
    }
    setRequestHeaders(kept);
    setHaveBuiltRequestHeaders(false);
  }
  auto target = platform::URL::URLWithString(location.stringValue(), *current);
  redirectURL_ = target ? std::optional<platform::URL>(target->absoluteURL()) : std::nullopt;
  needsRedirect_ = redirectURL_.has_value();
  setRequestCookies(platform::Array::make());
}

}  // namespace talvenor
