// The sign-in client's text rules: URL encoding, nickname unescaping, the
// statistics digest and the unwrapping of the services' replies.
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

// Letters, digits and "~._-" are kept, a space becomes "+" and every other byte becomes %XX in
// upper-case hexadecimal, so a two-byte UTF-8 character gives two escapes.
TEST(IraveziOAuthTextTest, UrlencodeKeepsTheUnreservedAndEncodesEachByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b", "a+b"},
      {"x/y", "x%2Fy"},
      {"~._-AZaz09", "~._-AZaz09"},
      {"a+b", "a%2Bb"},
      {"\xC3\xA9", "%C3%A9"},
      {"iravezi107364825://zvapp/x?a=1&b='", "iravezi107364825%3A%2F%2Fzvapp%2Fx%3Fa%3D1%26b%3D%27"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(IraveziOAuthText::urlencode(text), encoded) << text;
}

// The backslash-n pair, two characters, becomes a newline. "&amp;" is not among the escapes
// replaced, so "&amp;lt;" stays as it is; absent text gives an absent result.
TEST(IraveziOAuthTextTest, HtmlEscapesAreReplacedInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"&lt;b&gt;", "<b>"},
      {"a\\nb", "a\nb"},
      // The backslash of "&#92;" is made after the "\n" step, so "&#92;n"
      // stays a backslash and an n.
      {"&#92;n", "\\n"},
      {"it&#39;s &quot;x&quot;", "it's \"x\""},
      {"&amp;lt;", "&amp;lt;"},
  };
  for (const auto& [text, unescaped] : cases) {
    EXPECT_EQ(IraveziOAuthText::stringByIVOSDKReplacingHtmlEscapes(text), unescaped) << text;
  }
  EXPECT_FALSE(IraveziOAuthText::stringByIVOSDKReplacingHtmlEscapes(std::nullopt));
}

// fillSalt puts token, app id and openid into the first three "%@" in that order and turns "%%"
// into "%". A missing value becomes "(null)", and any further "%@" or "%d" stays as text. Setting
// the salt variable replaces the salt, so the digest of the same inputs changes.
TEST(IraveziOAuthTextTest, TheDigestOfFixedInputsAndTheSaltSetting) {
  EXPECT_EQ(IraveziOAuthText::fillSalt(IraveziOAuthText::kDefaultLoginSalt, "TOKEN", "107364825", "OPENID"),
            "plumvex&kit&wrtyu***58203%%TOKEN107364825OPENIDvexra7.1");
  EXPECT_EQ(IraveziOAuthText::loginDigest("TOKEN", "107364825", "OPENID"), "d2711ebab5c7d8725fbd5efb934976ff");
  EXPECT_EQ(IraveziOAuthText::fillSalt("%@-%@-%@-%@%d", "t", std::nullopt, "o"), "t-(null)-o-%@%d");

  ScopedEnvironment environment;
  environment.set(IraveziOAuthText::kLoginSaltVariable, "%@%@%@");
  EXPECT_EQ(IraveziOAuthText::loginSalt(), "%@%@%@");
  EXPECT_NE(IraveziOAuthText::loginDigest("TOKEN", "107364825", "OPENID"), "d2711ebab5c7d8725fbd5efb934976ff");
}

// A usable format has exactly three "%@" once each "%%" is read as a literal percent. In "%@%@%%@"
// the "%%" takes the percent before the last "@", leaving only two.
TEST(IraveziOAuthTextTest, ASaltFormatHasOnePlaceholderForEachValue) {
  const std::pair<const char*, bool> cases[] = {
      {IraveziOAuthText::kDefaultLoginSalt, true},
      {"%@%@%@", true},
      {"own%@salt%@%%%@", true},
      {"%%@%@%@%@", true},  // "%%" is one "%": three placeholders follow
      {"%@%@", false},
      {"no placeholder", false},
      {"%@%@%@%@", false},
      {"%@%@%%@", false},
  };
  for (const auto& [format, usable] : cases) EXPECT_EQ(IraveziOAuthText::isSaltFormat(format), usable) << format;
}

// statisReply drops a "_Callback(…);" wrapper when present and parses the rest. isStatisSuccess
// holds only for "ret" as the number 0 or the exact text "0", so "00", an array or a missing "ret"
// fail.
TEST(IraveziOAuthTextTest, StatisticsRepliesAreUnwrappedAndReadByRet) {
  struct Case {
    const char* reply;
    bool parsed;
    bool success;
  };
  const Case cases[] = {
      {R"(_Callback({"ret":0});)", true, true},
      {R"(_Callback({"ret":"0","msg":"ok"});)", true, true},
      {R"({"ret":0})", true, true},
      {R"(_Callback({"ret":1});)", true, false},
      {R"(_Callback({"ret":"00"});)", true, false},
      {R"(_Callback({"msg":"no ret"});)", true, false},
      {R"(_Callback({"ret":[0]});)", true, false},
      {"_Callback(not json);", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    const platform::Value reply = IraveziOAuthText::statisReply(c.reply);
    EXPECT_EQ(!reply.isAbsent(), c.parsed) << c.reply;
    EXPECT_EQ(IraveziOAuthText::isStatisSuccess(reply), c.success) << c.reply;
  }
}

// The "callback(" prefix and ");" ending are removed along with the blanks inside the parentheses,
// and bare JSON is read as well. A cut-off wrapper or non-JSON inside gives an absent value.
TEST(IraveziOAuthTextTest, OpenIdRepliesLoseTheirCallbackWrapper) {
  const platform::Value wrapped = IraveziOAuthText::openIdReply(R"(callback( {"client_id":"1","openid":"OID"} );)");
  ASSERT_TRUE(wrapped.asDictionary());
  EXPECT_EQ(wrapped.asDictionary()->objectForKey("openid").stringValue(), "OID");
  EXPECT_TRUE(IraveziOAuthText::openIdReply(R"({"openid":"OID"})").asDictionary());
  for (const char* odd : {"callback", "callback(", "callback( x );", "nothing"}) {
    EXPECT_TRUE(IraveziOAuthText::openIdReply(odd).isAbsent()) << odd;
  }
}

// "+" becomes a space before percent-escapes are undone, so "%2B" ends up as a literal "+". A
// broken escape gives no text, and the empty text comes back empty.
TEST(IraveziOAuthTextTest, ScriptURLTextsTurnPlusIntoSpaceBeforeUnescaping) {
  struct Case {
    const char* given;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"iravezi1://zvapp/a?x=1+2", "iravezi1://zvapp/a?x=1 2"},
      {"iravezi1://zvapp/a?x=1%2B2", "iravezi1://zvapp/a?x=1+2"},
      {"a%2B+b%20c", "a+ b c"},
      {"%E4%BD%A0", "\xE4\xBD\xA0"},
      {"broken%zz", std::nullopt},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IraveziOAuthText::scriptURLText(c.given), c.read) << c.given;
}

}  // namespace
}  // namespace talvenor::testing
