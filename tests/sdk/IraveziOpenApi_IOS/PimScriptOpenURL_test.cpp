// The script package's answers about URLs in the real script bridge: URLs
// the application was opened with (URL-encoded by the client) go to the
// client route that reads them only when they are of the application's Pim
// reply scheme, and pages the package opened load web pages only.
#include <gtest/gtest.h>

#include "pim_script_fixture.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"

namespace talvenor::testing {
namespace {

class PimScriptOpenURLTest : public PimScriptTest {
 protected:
  PimScriptOpenURLTest() { init(); }

  // As the client hands an opened URL to the package.
  std::string handle(const std::string& url) { return handleEncoded(IraveziOAuthText::urlencode(url)); }
  std::string handleEncoded(const std::string& encoded) {
    return run("iravezi.localresult.handleAuthorizeResult(" + literal(encoded) + ")");
  }
};

TEST_F(PimScriptOpenURLTest, OnlyTheReplySchemesURLsGoToTheirRoute) {
  client_.answer("jsCallHandleOpenUrlByOpenApi", platform::Value("YES"));
  client_.answer("jsCallHandleOpenURLByOAuth", platform::Value("NO"));
  struct Case {
    const char* name;
    const char* url;
    const char* route;  // nullptr: none
    const char* answer;
  };
  const Case cases[] = {
      {"an application's answer", "iravezi107364825://zvapp/oauth/0?generalpastboard=1", "jsCallHandleOpenUrlByOpenApi",
       "YES"},
      {"scheme in capitals", "IRAVEZI107364825://ZVAPP/oauth/0?generalpastboard=0", "jsCallHandleOpenUrlByOpenApi",
       "YES"},
      {"a browser sign-in's reply", "iravezi107364825://oauth.reply/?serial=1001&access_token=a%2Bb",
       "jsCallHandleOpenURLByOAuth", "YES"},
      {"another application's scheme", "mpim://zvapp/oauth/0", nullptr, "NO"},
      {"a web page", "https://iravezi107364825.example/", nullptr, "NO"},
      {"another app id's scheme", "iravezi1073648250://zvapp/oauth/0", nullptr, "NO"},
      {"no URL", "just text", nullptr, "NO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_.calls.clear();
    EXPECT_EQ(handle(c.url), c.answer);
    if (c.route == nullptr) {
      EXPECT_TRUE(client_.calls.empty());
      continue;
    }
    // The route gets the text as the client gave it and decodes it itself,
    // so an escaped "+" survives.
    EXPECT_EQ(client_.callsTo(c.route),
              std::vector<std::string>{R"({"urlStr":")" + IraveziOAuthText::urlencode(c.url) + R"("})"});
  }
}

TEST_F(PimScriptOpenURLTest, TheSignOnReadersAnswerIsPassedOn) {
  client_.answer("jsCallHandleOpenUrlByOpenApi", platform::Value("NO"));
  EXPECT_EQ(handle("iravezi107364825://zvapp/oauth/0?generalpastboard=1"), "NO");
}

TEST_F(PimScriptOpenURLTest, TextThatDoesNotDecodeIsNoURL) {
  EXPECT_EQ(handleEncoded("iravezi107364825%3A%2F%2Fzvapp%2F%E0%A4%A"), "NO");
  EXPECT_EQ(handleEncoded(""), "NO");
  EXPECT_TRUE(client_.calls.empty());
}

TEST_F(PimScriptOpenURLTest, OpenedPagesLoadWebPagesOnly) {
  struct Case {
    const char* url;
    const char* answer;
  };
  const Case cases[] = {
      {"https://pim.example/story", "true"}, {"http://pim.example/", "true"},    {"HTTPS://pim.example/", "true"},
      {"about:blank", "true"},               {"iravezi107364825://close", "false"}, {"mpim://zvapp", "false"},
      {"javascript:steal()", "false"},       {"file:///etc/passwd", "false"},    {"", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(run("appUtils.nativeWebViewCallback(" + literal(c.url) + ")"), c.answer);
  }
}

}  // namespace
}  // namespace talvenor::testing
