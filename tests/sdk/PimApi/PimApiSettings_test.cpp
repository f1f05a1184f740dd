// The Pim share API's settings as their parsers read them: the form each
// must have, and scheme and host names taken in any case and kept in lower
// case.
#include "sdk/PimApi/PimApiSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvenor {
namespace {

TEST(PimApiSettingsTest, EachParserTakesItsFormAndKeepsSchemesAndHostsInLowerCase) {
  using Parser = std::optional<std::string> (*)(std::string_view);
  struct Case {
    const char* name;
    Parser parse;
    const char* text;
    std::optional<std::string> parsed;
  };
  const Case cases[] = {
      {"a reply host name", PimApiSettings::parseReplyHostName, "auth.pim.example", "auth.pim.example"},
      {"a reply host name in capitals", PimApiSettings::parseReplyHostName, "Auth.PIM.example", "auth.pim.example"},
      {"a reply host name with a scheme", PimApiSettings::parseReplyHostName, "http://auth.pim.example", std::nullopt},
      {"a reply host name with a port", PimApiSettings::parseReplyHostName, "auth.pim.example:80", std::nullopt},
      {"a store page", PimApiSettings::parseStorePageURL, "https://store.example/Pim?id=1",
       "https://store.example/Pim?id=1"},
      {"a store page in capitals", PimApiSettings::parseStorePageURL, "HTTPS://Store.Example:8443/Pim?ID=A",
       "https://store.example:8443/Pim?ID=A"},
      {"a store page with a user part", PimApiSettings::parseStorePageURL, "http://Guest@Store.Example/Pim",
       "http://Guest@store.example/Pim"},
      {"a store page of another scheme", PimApiSettings::parseStorePageURL, "ftp://store.example/pim", std::nullopt},
      {"a store page without a host", PimApiSettings::parseStorePageURL, "not a page", std::nullopt},
      {"a redirect address", PimApiSettings::parseRedirectURI, "www.app.example/Signed-In",
       "www.app.example/Signed-In"},
      {"a redirect address with a query", PimApiSettings::parseRedirectURI, "www.app.example/?x", std::nullopt},
      {"a script host", PimApiSettings::parseScriptHost, "http://scripts.pim.test", "http://scripts.pim.test"},
      {"a script host in capitals", PimApiSettings::parseScriptHost, "HTTP://Scripts.PIM.test/",
       "http://scripts.pim.test"},
      {"an https script host", PimApiSettings::parseScriptHost, "https://scripts.pim.test", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parse(c.text), c.parsed) << c.name;
  }
}

}  // namespace
}  // namespace talvenor
