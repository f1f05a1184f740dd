// The launch's check of the settings: each malformed value gives one line
// naming the variable, what it holds (a secret's value never) and what it
// must be; accepted, unset and empty values give none, and what the check
// accepts is what the reading code then uses.
#include "app/LaunchSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/ServiceHosts.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/SdkResourceBundle.h"
#include "support/http_server/test_certificate.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

ServiceHosts::Lookup lookupFrom(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(std::string(name));
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

// What the lines say a value must be.
const std::string kOrigin = "it must be an http:// or https:// origin (a host and an optional port, nothing after them)";
const std::string kByteCount = "it must be a whole number of bytes above 0, in decimal digits only, below 2^63";
const std::string kAnchorsFile =
    "it must be the path of a readable file holding root certificates (PEM, or one DER certificate)";
const std::string kScriptCertificateFile =
    "it must be the path of a readable file holding one DER certificate with an RSA key of 1024 bits or more";
const std::string kNotShown = " (its value is secret and not shown)";

// Files the file settings name, in the test's own sandbox.
class LaunchSettingsTest : public SandboxTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = sandbox().temporary() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(LaunchSettingsTest, AMalformedSettingGivesOneLineNamingTheVariableItsValueAndItsForm) {
  const std::string missing = sandbox().temporary() + "/missing.pem";
  const std::string folder = sandbox().temporary();
  const std::string noCertificate = write("junk.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");
  const std::string pemCertificate = write("root.pem", test::TestCertificate::makeAuthority("Root")->certificatePEM());
  const std::string longValue = "ftp://" + std::string(300, 'x');
  struct Case {
    const char* name;
    const char* variable;
    std::string value;
    std::string line;
  };
  const Case cases[] = {
      {"another scheme", "TALVENOR_SERVICE_HOST", "ftp://x.example",
       "talvenor: TALVENOR_SERVICE_HOST is \"ftp://x.example\"; " + kOrigin},
      {"a path after the origin", "TALVENOR_SERVICE_HOST", "http://127.0.0.1:1/api",
       "talvenor: TALVENOR_SERVICE_HOST is \"http://127.0.0.1:1/api\"; " + kOrigin},
      {"no scheme", "TALVENOR_PEER_HOST", "127.0.0.1:18931",
       "talvenor: TALVENOR_PEER_HOST is \"127.0.0.1:18931\"; " + kOrigin},
      {"a user part", "TALVENOR_PIM_OAUTH_HOST", "https://guest@oauth.example",
       "talvenor: TALVENOR_PIM_OAUTH_HOST is \"https://***@oauth.example\"; " + kOrigin},
      {"a user part with a password, which is never shown", "TALVENOR_PEER_HOST",
       "http://guest:hunter-two@peers.example:8443/x@y",
       "talvenor: TALVENOR_PEER_HOST is \"http://***@peers.example:8443/x@y\"; " + kOrigin},
      {"a collector host that is no origin", "TALVENOR_PIM_COLLECTOR_HOST", "collector.example",
       "talvenor: TALVENOR_PIM_COLLECTOR_HOST is \"collector.example\"; " + kOrigin},
      {"an https script host", "TALVENOR_PIM_SCRIPT_HOST", "https://scripts.example",
       "talvenor: TALVENOR_PIM_SCRIPT_HOST is \"https://scripts.example\"; it must be an http:// origin (a host and "
       "an optional port, nothing after them)"},
      {"anchors that do not exist", "TALVENOR_TRUST_ANCHORS", missing,
       "talvenor: TALVENOR_TRUST_ANCHORS is \"" + missing + "\"; " + kAnchorsFile},
      {"anchors that are a folder", "TALVENOR_TRUST_ANCHORS", folder,
       "talvenor: TALVENOR_TRUST_ANCHORS is \"" + folder + "\"; " + kAnchorsFile},
      {"anchors without a certificate", "TALVENOR_TRUST_ANCHORS", noCertificate,
       "talvenor: TALVENOR_TRUST_ANCHORS is \"" + noCertificate + "\"; " + kAnchorsFile},
      {"a script certificate that is no DER", "TALVENOR_PIM_SCRIPT_CERT", pemCertificate,
       "talvenor: TALVENOR_PIM_SCRIPT_CERT is \"" + pemCertificate + "\"; " + kScriptCertificateFile},
      {"a script certificate that does not exist", "TALVENOR_PIM_SCRIPT_CERT", missing,
       "talvenor: TALVENOR_PIM_SCRIPT_CERT is \"" + missing + "\"; " + kScriptCertificateFile},
      {"bytes that are no number", "TALVENOR_PIM_PACKAGE_MAX_BYTES", "abc",
       "talvenor: TALVENOR_PIM_PACKAGE_MAX_BYTES is \"abc\"; " + kByteCount},
      {"no bytes", "TALVENOR_PIM_PACKAGE_MAX_BYTES", "0",
       "talvenor: TALVENOR_PIM_PACKAGE_MAX_BYTES is \"0\"; " + kByteCount},
      {"more bytes than 63 bits hold", "TALVENOR_PIM_PACKAGE_MAX_BYTES", "9223372036854775808",
       "talvenor: TALVENOR_PIM_PACKAGE_MAX_BYTES is \"9223372036854775808\"; " + kByteCount},
      {"bytes with a blank", "TALVENOR_PIM_PACKAGE_MAX_BYTES", " 5",
       "talvenor: TALVENOR_PIM_PACKAGE_MAX_BYTES is \" 5\"; " + kByteCount},
      {"negative bytes", "TALVENOR_PIM_ANALYTICS_STORE_BYTES", "-5",
       "talvenor: TALVENOR_PIM_ANALYTICS_STORE_BYTES is \"-5\"; " + kByteCount},
      {"a stream address that is no number", "TALVENOR_VIDEO_STREAM_ADDRESS", "bad",
       "talvenor: TALVENOR_VIDEO_STREAM_ADDRESS is \"bad\"; it must be a numeric address: dotted digits and an "
       "optional \":port\" of 1 to 65535 (as 127.0.0.1:18930)"},
      {"a reply host name with a scheme", "TALVENOR_PIM_REPLY_HOST_NAME", "http://auth.pim.example",
       "talvenor: TALVENOR_PIM_REPLY_HOST_NAME is \"http://auth.pim.example\"; it must be a host name: letters, "
       "digits, \"-\" and \".\" only (no scheme, port or path)"},
      {"a store page that is no URL", "TALVENOR_PIM_STORE_PAGE_URL", "not a page",
       "talvenor: TALVENOR_PIM_STORE_PAGE_URL is \"not a page\"; it must be an http:// or https:// URL with a host"},
      {"a redirect address with a blank", "TALVENOR_PIM_REDIRECT_URI", "a b",
       "talvenor: TALVENOR_PIM_REDIRECT_URI is \"a b\"; it must be printable ASCII without blanks, \"?\" or \"#\""},
      {"a redirect address without a scheme", "TALVENOR_CHIRP_REDIRECT_URI", "app.example/callback",
       "talvenor: TALVENOR_CHIRP_REDIRECT_URI is \"app.example/callback\"; it must be a URL with a scheme (as "
       "https://app.example/callback)"},
      {"a redirect address that is no URL", "TALVENOR_IRAVEZI_CHIRP_REDIRECT_URI", "call back",
       "talvenor: TALVENOR_IRAVEZI_CHIRP_REDIRECT_URI is \"call back\"; it must be a URL with a scheme (as "
       "https://app.example/callback)"},
      {"a prefix without its dot", "TALVENOR_PIM_PASTEBOARD_PREFIX", "com.iravezi",
       "talvenor: TALVENOR_PIM_PASTEBOARD_PREFIX is \"com.iravezi\"; it must be a reverse-DNS prefix ending in a dot "
       "(as com.iravezi.)"},
      {"a keychain key that is too short", "TALVENOR_KEYCHAIN_KEY", "zz",
       "talvenor: TALVENOR_KEYCHAIN_KEY is not 64 hexadecimal digits" + kNotShown},
      {"a keychain key with a letter past f", "TALVENOR_KEYCHAIN_KEY", std::string(63, 'a') + "g",
       "talvenor: TALVENOR_KEYCHAIN_KEY is not 64 hexadecimal digits" + kNotShown},
      {"an empty keychain key, which the keychain refuses", "TALVENOR_KEYCHAIN_KEY", "",
       "talvenor: TALVENOR_KEYCHAIN_KEY is not 64 hexadecimal digits" + kNotShown},
      {"a salt with a value left out", "TALVENOR_PIM_LOGIN_SALT", "secret-salt-%@-%@",
       "talvenor: TALVENOR_PIM_LOGIN_SALT is not a format with three \"%@\", for the access token, the app id and "
       "the open id in turn" + kNotShown},
      {"a salt with a fourth placeholder", "TALVENOR_PIM_LOGIN_SALT", "secret-salt-%@%@%@%@",
       "talvenor: TALVENOR_PIM_LOGIN_SALT is not a format with three \"%@\", for the access token, the app id and "
       "the open id in turn" + kNotShown},
      {"an analytics key RC4 cannot take", "TALVENOR_PIM_ANALYTICS_KEY", "secret-key-" + std::string(502, 'k'),
       "talvenor: TALVENOR_PIM_ANALYTICS_KEY is not a key of at most 512 bytes, the most RC4 takes" + kNotShown},
      {"a newline, a terminal escape and a line separator stay on the line", "TALVENOR_WEB_SITE_HOST",
       "http://a.example\nhttp://b.example\x1b[2J\u2028",
       "talvenor: TALVENOR_WEB_SITE_HOST is \"http://a.example\\nhttp://b.example\\x1b[2J\\u2028\"; " + kOrigin},
      {"quotes, a backslash and bytes that are no UTF-8", "TALVENOR_ADMIN_HOST", "\"C:\\admin\" \xff\xfe",
       "talvenor: TALVENOR_ADMIN_HOST is \"\\\"C:\\\\admin\\\" \\xff\\xfe\"; " + kOrigin},
      {"a host name no resolver takes", "TALVENOR_BANK_SERVICE_HOST", "http://" + std::string(64, 'h') + ".test",
       "talvenor: TALVENOR_BANK_SERVICE_HOST is \"http://" + std::string(64, 'h') + ".test\"; " + kOrigin},
      {"a long value is cut", "TALVENOR_PACKAGE_HOST", longValue,
       "talvenor: TALVENOR_PACKAGE_HOST is \"" + longValue.substr(0, 200) + "…\"; " + kOrigin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> problems = LaunchSettings::problems(lookupFrom({{c.variable, c.value}}));
    ASSERT_EQ(problems, std::vector<std::string>{c.line});
    EXPECT_EQ(problems[0].find('\n'), std::string::npos);
    if (c.line.ends_with(kNotShown) && !c.value.empty()) {
      EXPECT_EQ(problems[0].find(c.value), std::string::npos) << "the secret was shown";
      EXPECT_EQ(problems[0].find("secret-"), std::string::npos) << "part of the secret was shown";
    }
  }
}

TEST_F(LaunchSettingsTest, UsableValuesGiveNoLine) {
  const auto authority = test::TestCertificate::makeAuthority("Root");
  const std::string pemAnchors = write("roots.pem", authority->certificatePEM());
  const std::string derAnchors =
      write("root.der", std::string(authority->certificateDER().begin(), authority->certificateDER().end()));
  const std::optional<std::string> scriptCertificate = sdkResourcePath("public_key", "der");
  ASSERT_TRUE(scriptCertificate);
  const std::map<std::string, std::string> usable = {
      {"TALVENOR_SERVICE_HOST", "HTTP://127.0.0.1:1"},
      {"TALVENOR_PEER_HOST", "http://127.0.0.1:18931/"},
      {"TALVENOR_PIM_OAUTH_HOST", "HTTPS://LocalHost:8443"},
      {"TALVENOR_PIM_COLLECTOR_HOST", "https://collector.example:8443"},
      {"TALVENOR_PIM_SCRIPT_HOST", "Http://Scripts.example"},
      {"TALVENOR_VIDEO_STREAM_ADDRESS", "10.1.2.3:1935"},
      {"TALVENOR_TRUST_ANCHORS", pemAnchors},
      {"TALVENOR_PIM_SCRIPT_CERT", *scriptCertificate},
      {"TALVENOR_PIM_PACKAGE_MAX_BYTES", "9223372036854775807"},
      {"TALVENOR_PIM_ANALYTICS_STORE_BYTES", "65536"},
      {"TALVENOR_PIM_REPLY_HOST_NAME", "Auth.Pim.example"},
      {"TALVENOR_PIM_STORE_PAGE_URL", "HTTPS://store.example/pim"},
      {"TALVENOR_PIM_REDIRECT_URI", "www.app.example/signed-in"},
      {"TALVENOR_CHIRP_REDIRECT_URI", "https://app.example/callback"},
      {"TALVENOR_IRAVEZI_CHIRP_REDIRECT_URI", "talvenor:done"},
      {"TALVENOR_PIM_PASTEBOARD_PREFIX", "com.example."},
      {"TALVENOR_KEYCHAIN_KEY", std::string(32, 'a') + std::string(32, 'F')},
      {"TALVENOR_PIM_LOGIN_SALT", "own%@salt%@%%%@"},
      {"TALVENOR_PIM_ANALYTICS_KEY", std::string(512, 'k')},
      // Free text is used as it stands.
      {"TALVENOR_STORE_APP_ID", "any id"},
      {"TALVENOR_ACCOUNT_MAIL_DOMAIN", "mail.example"},
      {"TALVENOR_TEMPORARY_ACCOUNT_PASSWORD", "any password"},
      {"TALVENOR_TRIBU_PAY_PASSWORD", "x"},
      {"TALVENOR_TRIBU_WIDGET_UA", "ua token"},
  };
  EXPECT_EQ(LaunchSettings::problems(lookupFrom(usable)), std::vector<std::string>{});
  EXPECT_EQ(LaunchSettings::problems(lookupFrom({{"TALVENOR_TRUST_ANCHORS", derAnchors}})), std::vector<std::string>{});
}

TEST(LaunchSettingsDefaultsTest, AnUnsetOrEmptySettingKeepsItsDefault) {
  EXPECT_EQ(LaunchSettings::problems([](std::string_view) { return std::nullopt; }), std::vector<std::string>{});
  // Every setting empty: only the keychain refuses an empty key.
  EXPECT_EQ(LaunchSettings::problems([](std::string_view) { return std::optional<std::string>(""); }),
            std::vector<std::string>{"talvenor: TALVENOR_KEYCHAIN_KEY is not 64 hexadecimal digits" + kNotShown});
}

TEST(LaunchSettingsReadersTest, AHostTheCheckAcceptsIsTheHostTheReadersUse) {
  const auto lookup = lookupFrom({{"TALVENOR_SERVICE_HOST", "HTTP://127.0.0.1:1"},
                                  {"TALVENOR_PEER_HOST", "http://127.0.0.1:18931"},
                                  {"TALVENOR_PIM_OAUTH_HOST", "HTTPS://LocalHost:8443"}});
  ASSERT_EQ(LaunchSettings::problems(lookup), std::vector<std::string>{});
  const ServiceHosts services = ServiceHosts::fromLookup(lookup);
  EXPECT_EQ(services.bankServiceHost(), "http://127.0.0.1:1");
  EXPECT_EQ(services.videoStreamAddress(), "127.0.0.1:1");
  const PeerHosts peers = PeerHosts::fromLookup(lookup);
  EXPECT_EQ(peers.pimOAuthBase(), "https://localhost:8443/oauth2.0/") << "the OAuth host, not the peer host";
  EXPECT_EQ(peers.pimOpenApiHost(), "http://127.0.0.1:18931");
}

}  // namespace
}  // namespace talvenor::testing
