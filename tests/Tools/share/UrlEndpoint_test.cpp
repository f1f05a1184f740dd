#include "Tools/share/UrlEndpoint.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(UrlEndpointTest, SameEndpointAndOriginTable) {
  struct Case {
    const char* a;
    const char* b;
    bool sameOrigin;
    bool sameEndpoint;
  };
  const Case cases[] = {
      {"http://app.example/cb", "http://app.example/cb?code=1&state=s", true, true},
      {"http://app.example/cb", "http://app.example/cb#access_token=t", true, true},
      {"http://app.example/cb", "HTTP://App.Example/cb", true, true},
      {"http://app.example/cb", "http://app.example:80/cb", true, true},
      {"https://app.example/cb", "https://app.example:443/cb", true, true},
      {"http://app.example", "http://app.example/?code=1", true, true},
      // A user part is no part of the origin, but an address written with
      // one is not the page the bare address names.
      {"http://user@app.example/cb", "http://app.example/cb", true, false},
      {"http://user@app.example/cb", "http://user@app.example/cb?code=1", true, true},
      {"http://user@app.example/cb", "http://other@app.example/cb", true, false},
      {"http://user@app.example/cb", "http://user:pw@app.example/cb", true, false},
      {"http://user:pw@app.example/cb", "http://user:other@app.example/cb", true, false},
      {"http://app.example/cb", "http://@app.example/cb", true, false},
      {"talvenor://callback/done", "talvenor://evil@callback/done", true, false},
      {"http://app.example/cb", "http://app.example/cbx?code=1", true, false},
      {"http://app.example/cb", "http://app.example/cb/?code=1", true, false},
      {"http://app.example/cb", "http://app.example/CB", true, false},
      {"http://app.example/cb", "http://app.example/c%62", true, false},
      {"http://app.example/cb", "http://app.example.evil/cb?code=1", false, false},
      {"http://app.example/cb", "http://app.example@evil.example/cb", false, false},
      {"http://app.example/cb", "http://app.example:8080/cb", false, false},
      {"http://app.example/cb", "https://app.example/cb", false, false},
      {"https://app.example/cb", "https://app.example:80/cb", false, false},
      {"talvenor://callback/done", "TALVENOR://callback/done?x=1", true, true},
      {"talvenor://callback/done", "talvenor://callback:80/done", false, false},
      {"talvenor:done", "talvenor:done?x=1", true, true},
      {"talvenor:done", "talvenor://done", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const auto a = platform::URL::URLWithString(c.a);
    const auto b = platform::URL::URLWithString(c.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(sameOrigin(*a, *b), c.sameOrigin);
    EXPECT_EQ(sameOrigin(*b, *a), c.sameOrigin);
    EXPECT_EQ(sameEndpoint(*a, *b), c.sameEndpoint);
    EXPECT_EQ(sameEndpoint(c.b, c.a), c.sameEndpoint);
  }
  // Texts that are not URLs with a scheme lead nowhere, not even to themselves.
  for (const char* text : {"", "app.example/cb", "/cb", "http://app example/cb"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(sameEndpoint(text, text));
    EXPECT_FALSE(isEndpointAddress(text));
  }
  for (const auto& c : cases) {
    EXPECT_TRUE(isEndpointAddress(c.a)) << c.a;
    EXPECT_TRUE(sameEndpoint(c.a, c.a)) << c.a;
  }
}

TEST(UrlEndpointTest, APortIsTheWrittenOneOrTheWebSchemesDefault) {
  EXPECT_EQ(portOrSchemeDefault(*platform::URL::URLWithString("http://a.example/")), 80);
  EXPECT_EQ(portOrSchemeDefault(*platform::URL::URLWithString("HTTPS://a.example/")), 443);
  EXPECT_EQ(portOrSchemeDefault(*platform::URL::URLWithString("https://a.example:8443/")), 8443);
  EXPECT_EQ(portOrSchemeDefault(*platform::URL::URLWithString("talvenor://a/")), std::nullopt);
}

}  // namespace
}  // namespace talvenor
