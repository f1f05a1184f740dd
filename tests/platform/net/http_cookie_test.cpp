// Cookies read from response fields and chosen for a request.
#include "platform/net/http_cookie.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/net/http_cookie_storage.h"

namespace talvenor::platform {
namespace {

URL url(const char* text) { return *URL::URLWithString(text); }

// Each case parses one Set-Cookie value against the URL it came from; a rejected field yields null
// and the rest of the checks are skipped. Without a Path attribute the path is the request path up
// to its last slash, so /dir/page gives /dir. A Domain attribute is stored with a leading dot, and
// a domain the request host does not belong to rejects the cookie.
TEST(HTTPCookieTest, ReadsSetCookieFields) {
  struct Case {
    const char* name;
    const char* field;
    const char* url;
    bool valid;
    std::string domain;
    std::string path;
    bool session;
    bool secure;
  };
  const Case cases[] = {
      {"plain", "a=1", "http://www.site.com/dir/page", true, "www.site.com", "/dir", true, false},
      {"domain", "a=1; Domain=site.com; Path=/", "http://www.site.com/", true, ".site.com", "/", true, false},
      {"foreign domain", "a=1; Domain=other.com", "http://www.site.com/", false, "", "", true, false},
      {"expires", "a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT", "http://site.com/", true, "site.com", "/", false, false},
      {"max-age", "a=1; Max-Age=60; Secure; HttpOnly", "http://site.com/", true, "site.com", "/", false, true},
      {"no value pair", "justtext", "http://site.com/", false, "", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Date::now() is the time the parse treats as now; a cookie with neither Expires nor Max-Age
    // stays session-only, and Secure is the only case that sets isSecure.
    auto cookie = HTTPCookie::parseSetCookie(c.field, url(c.url), Date::now());
    ASSERT_EQ(cookie != nullptr, c.valid);
    if (!cookie) continue;
    EXPECT_EQ(cookie->domain(), c.domain);
    EXPECT_EQ(cookie->path(), c.path);
    EXPECT_EQ(cookie->isSessionOnly(), c.session);
    EXPECT_EQ(cookie->isSecure(), c.secure);
  }
}

// The comma inside the Expires date must not split the field, while the comma before b=2 must,
// giving exactly two cookies. The request side then folds both into one Cookie field joined with a
// semicolon and a space.
TEST(HTTPCookieTest, SplitsJoinedFieldsButNotDates) {
  auto fields = Dictionary::make();
  fields->setObject("a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT, b=2; Path=/", "Set-Cookie");
  auto cookies = HTTPCookie::cookiesWithResponseHeaderFields(*fields, url("http://site.com/"));
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0]->name(), "a");
  EXPECT_FALSE(cookies[0]->isSessionOnly());
  EXPECT_EQ(cookies[1]->name(), "b");
  EXPECT_EQ(HTTPCookie::requestHeaderFieldsWithCookies(cookies),
            (std::vector<std::pair<std::string, std::string>>{{"Cookie", "a=1; b=2"}}));
}

TEST(HTTPCookieTest, TheStoreMatchesDomainPathAndSecurity) {
  HTTPCookieStorage storage;
  Date now = Date::now();
  storage.setCookie(HTTPCookie::parseSetCookie("wide=1; Domain=site.com; Path=/", url("http://www.site.com/"), now));
  storage.setCookie(HTTPCookie::parseSetCookie("deep=2; Path=/a/b", url("http://www.site.com/"), now));
  storage.setCookie(HTTPCookie::parseSetCookie("safe=3; Secure", url("https://www.site.com/"), now));
  auto names = [&](const char* text) {
    std::string out;
    for (const auto& cookie : storage.cookiesForURL(url(text))) out += cookie->name() + " ";
    return out;
  };
  // Paths match on whole segments: /a/b covers /a/b/c but not /a/bc. Where two cookies match, the
  // longer path, deep, comes first.
  EXPECT_EQ(names("http://www.site.com/a/b/c"), "deep wide ");
  EXPECT_EQ(names("http://api.site.com/"), "wide ");
  EXPECT_EQ(names("https://www.site.com/"), "wide safe ");
  EXPECT_EQ(names("http://www.site.com/a/bc"), "wide ");
  EXPECT_EQ(names("http://other.com/"), "");

  // The same name, domain and path replaces; an expired one deletes.
  storage.setCookie(HTTPCookie::parseSetCookie("wide=9; Domain=site.com; Path=/", url("http://www.site.com/"), now));
  EXPECT_EQ(storage.cookiesForURL(url("http://api.site.com/"))[0]->value(), "9");
  storage.setCookie(HTTPCookie::parseSetCookie("wide=0; Domain=site.com; Path=/; Max-Age=0", url("http://www.site.com/"), now));
  EXPECT_EQ(names("http://api.site.com/"), "");
  // With wide deleted and safe needing https, the one cookie for /a/b is deep, so only safe is
  // left in the store.
  storage.deleteCookie(storage.cookiesForURL(url("http://www.site.com/a/b"))[0]);
  EXPECT_EQ(storage.cookies().size(), 1u);

  storage.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Never);
  // Under the Never policy the new cookie is dropped, so the count stays at the one cookie left
  // above.
  storage.setCookies({HTTPCookie::parseSetCookie("x=1", url("http://x.com/"), now)}, url("http://x.com/"), std::nullopt);
  EXPECT_EQ(storage.cookies().size(), 1u);
}

}  // namespace
}  // namespace talvenor::platform
