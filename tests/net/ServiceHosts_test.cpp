// The configuration of service hosts: precedence of the settings, the
// origin rule (scheme and host in any case, kept in lower case) and the
// defaults that point at the local stand-in.
#include "net/ServiceHosts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvenor {
namespace {

ServiceHosts::Lookup lookupFrom(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ServiceHostsTest, DefaultsPointEveryBaseAtTheLocalStandin) {
  ServiceHosts hosts = ServiceHosts::fromLookup(lookupFrom({}));
  for (const std::string& origin :
       {hosts.ebookApiHost(), hosts.ebookServiceHost(), hosts.webSiteHost(), hosts.bankServiceHost(),
        hosts.secondSiteHost(), hosts.storeLookupHost(), hosts.adminHost(), hosts.packageHost(),
        hosts.videoHost()}) {
    EXPECT_EQ(origin, "http://127.0.0.1:18930");
  }
  EXPECT_EQ(hosts.storeAppId(), ServiceHosts::kDefaultStoreAppId);
  EXPECT_EQ(hosts.accountMailDomain(), ServiceHosts::kDefaultAccountMailDomain);
  EXPECT_EQ(hosts.temporaryAccountPassword(), "740592");
  EXPECT_EQ(hosts.adminServiceBase(), "http://127.0.0.1:18930/index.php/Admin/");
  EXPECT_EQ(hosts.packageBase(), "http://127.0.0.1:18930/");
}

TEST(ServiceHostsTest, ASpecificHostWinsOverTheCommonOne) {
  ServiceHosts hosts = ServiceHosts::fromLookup(lookupFrom({
      {ServiceHosts::kServiceHostVariable, "http://common.test:8080"},
      {ServiceHosts::kPackageHostVariable, "http://packages.test/"},
      {ServiceHosts::kAdminHostVariable, "https://admin.test"},
      {ServiceHosts::kStoreAppIdVariable, "987654"},
      {ServiceHosts::kAccountMailDomainVariable, "mail.test"},
      {ServiceHosts::kTemporaryAccountPasswordVariable, "s3cret"},
  }));
  EXPECT_EQ(hosts.bankServiceHost(), "http://common.test:8080");
  EXPECT_EQ(hosts.webSiteHost(), "http://common.test:8080");
  EXPECT_EQ(hosts.packageHost(), "http://packages.test");
  EXPECT_EQ(hosts.packageBase(), "http://packages.test/");
  EXPECT_EQ(hosts.adminServiceBase(), "https://admin.test/index.php/Admin/");
  EXPECT_EQ(hosts.storeAppId(), "987654");
  EXPECT_EQ(hosts.accountMailDomain(), "mail.test");
  EXPECT_EQ(hosts.temporaryAccountPassword(), "s3cret");
}

TEST(ServiceHostsTest, OnlyPlainOriginsAreTakenAsHosts) {
  struct Case {
    std::string text;
    std::optional<std::string> origin;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:18930", "http://127.0.0.1:18930"},
      {"http://example.test/", "http://example.test"},
      {"https://example.test", "https://example.test"},
      // Scheme and host mean the same in any case: kept in lower case.
      {"HTTP://127.0.0.1:1", "http://127.0.0.1:1"},
      {"HTTPS://LocalHost:8443/", "https://localhost:8443"},
      {"Http://[::1]:18930", "http://[::1]:18930"},
      {"", std::nullopt},
      {"example.test", std::nullopt},
      {"ftp://example.test", std::nullopt},
      {"http://example.test/api", std::nullopt},
      {"http://example.test?x=1", std::nullopt},
      {"http://exa mple.test", std::nullopt},
      {"http://", std::nullopt},
      // A user part would be read as part of the host.
      {"http://user@example.test", std::nullopt},
      {"http://user:pass@example.test:8080", std::nullopt},
      {"http://@example.test", std::nullopt},
      // Names no resolver takes: over 253 characters, a label over 63, an
      // empty label.
      {"http://" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(61, 'd'),
       "http://" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(61, 'd')},
      {"http://" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(62, 'd'),
       std::nullopt},
      {"http://" + std::string(64, 'a') + ".test", std::nullopt},
      {"http://" + std::string(100000, 'a'), std::nullopt},
      {"http://a..test", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ServiceHosts::normalizedOrigin(c.text), c.origin);
  }
}

TEST(ServiceHostsTest, AMalformedSettingFallsBackInsteadOfBeingUsed) {
  ServiceHosts hosts = ServiceHosts::fromLookup(lookupFrom({
      {ServiceHosts::kServiceHostVariable, "not a host"},
      {ServiceHosts::kWebSiteHostVariable, "http://web.test/path"},
      {ServiceHosts::kStoreAppIdVariable, ""},
  }));
  EXPECT_EQ(hosts.webSiteHost(), ServiceHosts::kDefaultOrigin);
  EXPECT_EQ(hosts.bankServiceHost(), ServiceHosts::kDefaultOrigin);
  EXPECT_EQ(hosts.storeAppId(), ServiceHosts::kDefaultStoreAppId);
}

TEST(ServiceHostsTest, VideoAddressesFollowTheVideoHostAndTheStreamServer) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    const char* hostStream;
    const char* numericPrefix;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, "rtmpt://127.0.0.1:18930/xxv/mp4:streams", "rtmpt://127.0.0.1:18930/xxv/mp4:streams/"},
      {"common host with a numeric address",
       {{ServiceHosts::kServiceHostVariable, "http://10.0.0.7:9000"}},
       "rtmpt://10.0.0.7:9000/xxv/mp4:streams",
       "rtmpt://10.0.0.7:9000/xxv/mp4:streams/"},
      {"named video host keeps the default stream server",
       {{ServiceHosts::kVideoHostVariable, "http://video.test"}},
       "rtmpt://video.test/xxv/mp4:streams",
       "rtmpt://127.0.0.1:18930/xxv/mp4:streams/"},
      {"stream address set",
       {{ServiceHosts::kVideoStreamAddressVariable, "192.168.1.20"}},
       "rtmpt://127.0.0.1:18930/xxv/mp4:streams",
       "rtmpt://192.168.1.20/xxv/mp4:streams/"},
      {"stream address that is no number is ignored",
       {{ServiceHosts::kVideoStreamAddressVariable, "evil.test/../x"}},
       "rtmpt://127.0.0.1:18930/xxv/mp4:streams",
       "rtmpt://127.0.0.1:18930/xxv/mp4:streams/"},
  };
  for (const auto& c : cases) {
    ServiceHosts hosts = ServiceHosts::fromLookup(lookupFrom(c.settings));
    EXPECT_EQ(hosts.videoHostStreamAddress(), c.hostStream) << c.name;
    EXPECT_EQ(hosts.videoNumericStreamPrefix(), c.numericPrefix) << c.name;
  }
}

TEST(ServiceHostsTest, NumericAddressesAreDottedDigitsWithAnOptionalPort) {
  for (const char* good : {"127.0.0.1", "10.1.2.3:1935", "8", "127.0.0.1:65535"}) {
    EXPECT_TRUE(ServiceHosts::numericAddress(good)) << good;
  }
  for (const char* bad : {"", ".1", "1.", "host", "1.2.3.4:", "1.2.3.4:80/x", "1.2.3.4:123456", "1.2.3.4:99999", "1.2.3.4:0", "1.2.3.4:8a"}) {
    EXPECT_FALSE(ServiceHosts::numericAddress(bad)) << bad;
  }
}

}  // namespace
}  // namespace talvenor
