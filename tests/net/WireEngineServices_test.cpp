// The request engine's stateless services (User-Agent, MIME types, HTTP
// dates, Content-Type parsing, Base64), the error table, the bandwidth
// throttling arithmetic and the network thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

#include <unistd.h>

#include "net/WireBandwidthThrottle.h"
#include "net/WireContentType.h"
#include "net/WireHTTPDates.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireInputStream.h"
#include "net/WireMimeTypes.h"
#include "net/WireUserAgent.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/net/network_errors.h"
#include "platform/net/network_reachability.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Date;
using platform::Encoding;

// ---- User-Agent ----

TEST(WireUserAgentTest, TextFromBundleInformationAndDevice) {
  // Builds the User-Agent from bundle info keys and a fixed device, or gives no text when no name
  // is found.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> info;
    std::optional<std::string> expected;
  };
  // The device fields appear in the parentheses in this order, separated by "; ".
  const WireUserAgentDevice device{"iPhone", "iPhone OS", "7.0", "en_US"};
  // Traced rules: the display name wins over the bundle name. The short version comes first, with
  // CFBundleVersion as fallback ("77"). " rv:" and the build are added only when the build differs
  // from the short version. Without any name, the result is nullopt.
  const std::vector<Case> cases{
      {"build differs from the short version",
       {{"CFBundleDisplayName", "Talvenor"}, {"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "1.0.1"}},
       "Talvenor 1.0 rv:1.0.1 (iPhone; iPhone OS 7.0; en_US)"},
      {"build equals the short version",
       {{"CFBundleDisplayName", "Talvenor"}, {"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "1.0"}},
       "Talvenor 1.0 (iPhone; iPhone OS 7.0; en_US)"},
      {"bundle name without a display name",
       {{"CFBundleName", "Bank"}, {"CFBundleShortVersionString", "2.1"}},
       "Bank 2.1 (iPhone; iPhone OS 7.0; en_US)"},
      {"display name before bundle name",
       {{"CFBundleName", "Bank"}, {"CFBundleDisplayName", "Shown"}, {"CFBundleVersion", "77"}},
       "Shown 77 (iPhone; iPhone OS 7.0; en_US)"},
      {"no name at all", {{"CFBundleShortVersionString", "1.0"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = platform::Dictionary::make();
    for (const auto& [key, value] : c.info) info->setObject(value, key);
    EXPECT_EQ(userAgentString(*info, device), c.expected);
  }
}

TEST(WireUserAgentTest, TheDefaultComesFromTheMainBundleAndTheDevice) {
  // Uses the process's main bundle and device, so the exact text depends on the test host's
  // configuration.
  const auto text = defaultUserAgentString();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "Talvenor 1.0 rv:1.0.0 (iPhone; iPhone OS 7.0; en_US)");
}

// ---- MIME types ----

TEST(WireMimeTypesTest, TypesByExtensionOfExistingFiles) {
  // The pid in the folder name keeps parallel test processes from sharing the folder.
  const std::string folder = platform::stringByAppendingPathComponent(
      platform::temporaryDirectory(), "wire-mime-" + std::to_string(::getpid()));
  platform::FileManager::defaultManager().createDirectoryAtPath(folder, true);
  struct Case {
    const char* file;
    const char* expected;
  };
  // The extension match ignores case (".JPG"). An unknown extension or none at all falls back to
  // application/octet-stream.
  const std::vector<Case> cases{
      {"picture.png", "image/png"},       {"photo.JPG", "image/jpeg"},  {"notes.txt", "text/plain"},
      {"reply.json", "application/json"}, {"bank.zip", "application/zip"}, {"page.html", "text/html"},
      {"data.unknownext", "application/octet-stream"}, {"no-extension", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = platform::stringByAppendingPathComponent(folder, c.file);
    // The file is created before asking, because a path that does not exist gives nullopt even
    // with a known extension like ".png".
    std::ofstream(path) << "x";
    EXPECT_EQ(mimeTypeForFileAtPath(path), c.expected);
  }
  EXPECT_EQ(mimeTypeForFileAtPath(platform::stringByAppendingPathComponent(folder, "missing.png")), std::nullopt);
  platform::FileManager::defaultManager().removeItemAtPath(folder);
}

// ---- HTTP dates ----

TEST(WireHTTPDatesTest, RFC1123DatesWithAndWithoutWeekdayAndSeconds) {
  struct Case {
    const char* text;
    std::optional<double> secondsSince1970;
  };
  // Weekday and seconds are both optional; without seconds the time is read as :00, hence 37
  // seconds less. The two-digit-year form with dashes, the form with year last and unparseable
  // text are all rejected.
  const std::vector<Case> cases{
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sun, 06 Nov 1994 08:49 GMT", 784111740},
      {"06 Nov 1994 08:49 GMT", 784111740},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"Sun Nov  6 08:49:37 1994", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = dateFromRFC1123String(c.text);
    ASSERT_EQ(date.has_value(), c.secondsSince1970.has_value());
    if (date) {
      EXPECT_EQ(date->timeIntervalSince1970(), *c.secondsSince1970);
    }
  }
}

// ---- Content-Type ----

TEST(WireContentTypeTest, MimeTypeAndCharset) {
  struct Case {
    const char* name;
    std::optional<std::string> contentType;
    std::string expectedMime;
    Encoding expectedEncoding;
  };
  // A sentinel encoding: every case that cannot name a known charset must leave it exactly as the
  // caller had it.
  const Encoding before = Encoding::MacOSRoman;  // what the caller had
  // The parameter name and charset value are matched without regard to case. The MIME type is cut
  // at the first ';' and trimmed. Unknown or empty charsets, other parameters and a missing header
  // leave the encoding alone. With no header, the MIME string stays "unchanged" too.
  const std::vector<Case> cases{
      {"charset named", "text/html; charset=UTF-8", "text/html", Encoding::UTF8},
      {"no parameters", "text/plain", "text/plain", before},
      {"no space, other charset", "application/json;charset=gb18030", "application/json", Encoding::GB18030},
      {"upper-case parameter name", "text/html; CHARSET=iso-8859-1", "text/html", Encoding::ISOLatin1},
      {"unknown charset", "text/html; charset=klingon", "text/html", before},
      {"empty charset at the end", "text/html; charset=", "text/html", before},
      {"later parameters", "text/plain; charset=utf-8; format=flowed", "text/plain", Encoding::UTF8},
      {"other parameter only", "multipart/form-data; boundary=x", "multipart/form-data", before},
      {"white space trimmed", "  image/png  ", "image/png", before},
      {"no content type", std::nullopt, "unchanged", before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mime = "unchanged";
    // The encoding goes in and out as a raw 32-bit number, so the enum is cast both ways.
    auto encoding = static_cast<std::uint32_t>(before);
    parseMimeType(&mime, &encoding, c.contentType);
    EXPECT_EQ(mime, c.expectedMime);
    EXPECT_EQ(encoding, static_cast<std::uint32_t>(c.expectedEncoding));
  }
}

// ---- Base64 ----

TEST(WireBase64Test, StandardPaddedText) {
  // Padding follows the input length: 0 bytes give empty text. 1 byte gives two characters and
  // "==". 5 bytes give one full 4-character group, then 3 characters and "=".
  EXPECT_EQ(WireHTTPRequest::base64forData({}), "");
  EXPECT_EQ(WireHTTPRequest::base64forData({'a'}), "YQ==");
  EXPECT_EQ(WireHTTPRequest::base64forData({'u', 's', 'e', 'r', ':'}), "dXNlcjo=");
  const std::string text = "Aladdin:open sesame";
  EXPECT_EQ(WireHTTPRequest::base64forData(platform::Data(text.begin(), text.end())), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

// ---- Error table ----

TEST(WireHTTPRequestErrorsTest, EveryMessageWithItsCode) {
  using namespace wire_messages;
  struct Case {
    platform::ErrorRef error;
    long code;
    std::string message;
  };
  // A file-system error used as the underlying cause of the code 8 file errors.
  auto fsError = platform::Error::make("NSCocoaErrorDomain", 4, "No such file");
  // Codes 1 to 10 each have a fixed message. Among these connection failures, only the -9807
  // status adds the SSL note; -1004 and -9819 give the plain text.
  const std::vector<Case> cases{
      {wireConnectionFailure(platform::Error::make(std::string(platform::kCFErrorDomainCFNetwork), -1004)), 1,
       "A connection failure occurred"},
      {wireConnectionFailure(platform::Error::make(std::string(platform::NSOSStatusErrorDomain), -9807)), 1,
       "A connection failure occurred: SSL problem (possibly a bad/expired/self-signed certificate)"},
      {wireConnectionFailure(platform::Error::make(std::string(platform::NSOSStatusErrorDomain), -9819)), 1,
       "A connection failure occurred"},
      {WireRequestTimedOutError(), 2, "The request timed out"},
      {WireAuthenticationError(), 3, "Authentication needed"},
      {WireRequestCancelledError(), 4, "The request was cancelled"},
      {WireUnableToCreateRequestError(), 5, "Unable to create request (bad url?)"},
      {wireError(WireInternalErrorWhileBuildingRequestType, kUnableToCreateReadStream), 6,
       "Unable to create read stream"},
      {wireError(WireInternalErrorWhileBuildingRequestType, kUnableToStartConnection), 6,
       "Unable to start HTTP connection"},
      {wireError(WireInternalErrorWhileBuildingRequestType, kNoProxyInformation), 6,
       "Unable to obtain information on proxy servers needed for request"},
      {wireError(WireInternalErrorWhileApplyingCredentialsType, kNoAuthenticationObject), 7,
       "Failed to get authentication object from response headers"},
      {wireError(WireInternalErrorWhileApplyingCredentialsType, kFailedToApplyCredentials), 7,
       "Failed to apply credentials to request"},
      {wireError(WireInternalErrorWhileApplyingCredentialsType, kFailedToApplyProxyCredentials), 7,
       "Failed to apply proxy credentials to request"},
      {wireFileError(platform::format(kFileAttributesFormat, "/tmp/a"), fsError), 8,
       "Failed to get attributes for file at path '/tmp/a'"},
      {wireFileError(platform::format(kFileMoveFormat, "/tmp/a", "/tmp/b"), fsError), 8,
       "Failed to move file from '/tmp/a' to '/tmp/b'"},
      {wireFileError(platform::format(kFileDeleteFormat, "/tmp/a"), fsError), 8,
       "Failed to delete file at path '/tmp/a'"},
      {WireTooMuchRedirectionError(), 9, "The request failed because it redirected too many times"},
      {wireExceptionError("NSRangeException", "index 3 beyond bounds"), 10, "NSRangeException"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->domain(), "WireHTTPRequestErrorDomain");
    EXPECT_EQ(c.error->code(), c.code);
    EXPECT_EQ(c.error->localizedDescription(), c.message);
    // Connection and file errors (codes 1 and 8) must wrap the error they were given.
    if (c.code == 1 || c.code == 8) {
      EXPECT_TRUE(c.error->underlyingError());
    }
  }
  // For an exception error, the description is the exception name and the failure reason is its
  // text. The underlying error carries WireUnhandledExceptionError.
  auto exception = wireExceptionError("NSRangeException", "index 3 beyond bounds");
  EXPECT_EQ(exception->localizedFailureReason(), "index 3 beyond bounds");
  ASSERT_TRUE(exception->underlyingError());
  EXPECT_EQ(exception->underlyingError()->code(), WireUnhandledExceptionError);
}

// ---- Bandwidth throttling ----

class WireBandwidthThrottleTest : public ::testing::Test {
 protected:
  // A fixed starting time, so every window and wake-up time below is exact and independent of the
  // clock.
  const Date t0 = Date::dateWithTimeIntervalSince1970(1000000);
  Date at(double seconds) const { return t0.dateByAddingTimeInterval(seconds); }
  WireBandwidthThrottle throttle;
};

TEST_F(WireBandwidthThrottleTest, WhetherThrottlingIsInForce) {
  struct Case {
    std::uint32_t limit;
    bool wwanOnly, wwanActive, throttled;
  };
  // Throttling is on with a general limit, or with a WWAN-only limit while WWAN is active. With
  // WWAN active, it reports throttled even when the general limit is 0.
  const std::vector<Case> cases{
      {0, false, false, false}, {1000, false, false, true}, {1000, true, false, false},
      {1000, true, true, true}, {0, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.limit << " " << c.wwanOnly << " " << c.wwanActive);
    WireBandwidthThrottle t;
    if (c.wwanOnly) {
      t.setWWANOnlyLimit(c.limit);
    } else {
      t.setMaxBandwidthPerSecond(c.limit);
    }
    t.setWWANActive(c.wwanActive);
    EXPECT_EQ(t.isBandwidthThrottled(), c.throttled);
  }
}

// The window runs from t0 to t0+1. 1500 bytes against 1000/s overdraw it by 500 bytes, which is
// half a second at that rate, so the wake-up time is t0+1.5.
TEST_F(WireBandwidthThrottleTest, AnOverdrawnWindowSetsTheWakeUpTime) {
  throttle.setMaxBandwidthPerSecond(1000);
  throttle.measureBandwidthUsage(t0);  // opens the window ending at t0 + 1
  ASSERT_EQ(throttle.windowEnd(), at(1));
  throttle.incrementBandwidthUsedInLastSecond(1500);
  throttle.measureBandwidthUsage(at(0.2));
  ASSERT_TRUE(throttle.wakeUpTime());
  EXPECT_DOUBLE_EQ(throttle.wakeUpTime()->timeIntervalSince1970(), at(1.5).timeIntervalSince1970());
  EXPECT_TRUE(throttle.isWaitingToWake(at(1.4)));
  EXPECT_FALSE(throttle.isWaitingToWake(at(1.6)));
}

TEST_F(WireBandwidthThrottleTest, UploadAllowance) {
  struct Case {
    std::uint32_t used;
    std::uint32_t allowance;
    bool setsWakeUp;
  };
  // At t0+0.5 with a 1000 limit, the allowance follows min(1000 - used, 250): 0 used gives 250,
  // 700 gives 250, 900 gives 100. At 1000 or more, it is 0 and the wake-up is set to the window
  // end, t0+1.
  const std::vector<Case> cases{
      {0, 250, false}, {700, 250, false}, {900, 100, false}, {1000, 0, true}, {1500, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    WireBandwidthThrottle t;
    t.setMaxBandwidthPerSecond(1000);
    t.measureBandwidthUsage(t0);
    t.incrementBandwidthUsedInLastSecond(c.used);
    EXPECT_EQ(t.maxUploadReadLength(at(0.5)), c.allowance);
    EXPECT_EQ(t.hasWakeUpTime(), c.setsWakeUp);
    if (c.setsWakeUp) {
      EXPECT_EQ(t.wakeUpTime(), at(1));
    }
  }
}

// The first record leaves {0, 500}. A roll after a window with nothing used leaves just {0}, so
// the average drops to 0.
TEST_F(WireBandwidthThrottleTest, ARollAfterAnIdleWindowLeavesASingleZero) {
  throttle.measureBandwidthUsage(t0);
  throttle.incrementBandwidthUsedInLastSecond(500);
  throttle.recordBandwidthUsage(at(0.5));
  EXPECT_EQ(throttle.usageHistory(), (std::vector<std::uint32_t>{0, 500}));
  throttle.recordBandwidthUsage(at(1));  // nothing used in that window
  EXPECT_EQ(throttle.usageHistory(), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(throttle.averageBandwidthUsedPerSecond(), 0u);
}

TEST_F(WireBandwidthThrottleTest, TheHistoryDropsOneEntryPerSecondPassedAndKeepsAtMostSix) {
  struct Case {
    const char* name;
    double secondsAfterWindowEnd;
    std::vector<std::uint32_t> expected;
  };
  const std::vector<Case> cases{
      {"less than a second late", 0.5, {200, 300, 400, 500, 600, 700}},
      {"two and a half seconds late", 2.5, {400, 500, 600, 700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WireBandwidthThrottle t;
    // Every record uses t0, so each one closes the same window ending at t0+1 and pushes one
    // entry. The average of 100 to 600 is 2100 / 6 = 350.
    for (std::uint32_t used = 100; used <= 600; used += 100) {
      t.incrementBandwidthUsedInLastSecond(used);
      t.recordBandwidthUsage(t0);  // every window ends at t0 + 1
    }
    ASSERT_EQ(t.usageHistory(), (std::vector<std::uint32_t>{100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(t.averageBandwidthUsedPerSecond(), 350u);
    t.incrementBandwidthUsedInLastSecond(700);
    // Half a second late only drops the oldest entry to keep six. 2.5 seconds late drops two more,
    // leaving {400..700}. The average is the integer mean, 2700/6 = 450 or 2200/4 = 550.
    t.recordBandwidthUsage(at(1 + c.secondsAfterWindowEnd));
    EXPECT_EQ(t.usageHistory(), c.expected);
    std::uint64_t sum = 0;
    for (auto v : c.expected) sum += v;
    EXPECT_EQ(t.averageBandwidthUsedPerSecond(), sum / c.expected.size());
    EXPECT_EQ(t.bandwidthUsedInCurrentWindow(), 0u);
  }
}

TEST(WireInputStreamTest, AnExhaustedAllowanceStillLetsOneByteThrough) {
  testing::VirtualClock clock;
  // The throttle is shared by all requests, so turnOff at the end keeps it from slowing later
  // tests.
  WireBandwidthThrottle& throttle = WireHTTPRequest::bandwidthThrottle();
  throttle.setMaxBandwidthPerSecond(1000);
  throttle.measureBandwidthUsage(Date::now());
  throttle.recordBandwidthUsage(Date::now());
  // Usage is already at the 1000 limit, yet the first read still returns one byte and raises usage
  // to 1001.
  throttle.incrementBandwidthUsedInLastSecond(1000);

  auto stream = WireInputStream::inputStreamWithData(platform::Data(64, 'z'), nullptr);
  ASSERT_TRUE(stream->open());
  std::uint8_t buffer[64];
  EXPECT_EQ(stream->read(buffer, sizeof buffer), 1);
  EXPECT_EQ(throttle.bandwidthUsedInCurrentWindow(), 1001u);

  throttle.turnOff();
  // With throttling off, the remaining 63 bytes come back in a single read.
  EXPECT_EQ(stream->read(buffer, sizeof buffer), 63);
  EXPECT_EQ(stream->length(), 64u);
}

TEST(WireWWANThrottlingTest, OnlyACellularNetworkIsThrottled) {
  using platform::NetworkReachability;
  NetworkReachability::setSimulatedFlags(platform::kNetworkReachabilityFlagsReachable);
  // Turning on WWAN throttling sets a limit of 14800, but nothing is throttled while the flags
  // only say reachable.
  WireHTTPRequest::setShouldThrottleBandwidthForWWAN(true);
  EXPECT_EQ(WireHTTPRequest::maxBandwidthPerSecond(), 14800u);
  EXPECT_FALSE(WireHTTPRequest::isBandwidthThrottled());

  NetworkReachability::setSimulatedFlags(platform::kNetworkReachabilityFlagsReachable |
                                         platform::kNetworkReachabilityFlagsIsWWAN);
  // The change to WWAN reaches the throttle asynchronously, so the check is polled until it holds.
  EXPECT_TRUE(testing::runUntil([] { return WireHTTPRequest::isBandwidthThrottled(); }));
  EXPECT_TRUE(WireHTTPRequest::isNetworkReachableViaWWAN());

  // Turning WWAN throttling off clears the limit to 0. The simulated flags are reset afterwards so
  // later tests see real reachability.
  WireHTTPRequest::setShouldThrottleBandwidthForWWAN(false);
  EXPECT_FALSE(WireHTTPRequest::isBandwidthThrottled());
  EXPECT_EQ(WireHTTPRequest::maxBandwidthPerSecond(), 0u);
  NetworkReachability::setSimulatedFlags(std::nullopt);
}

// ---- The network thread ----

TEST(WireNetworkThreadTest, ThereIsOneEvenUnderConcurrentFirstUse) {
  // Eight threads ask for the network thread at the same time. All must get the same object,
  // already running and not the main thread.
  std::vector<std::thread> askers;
  std::vector<std::shared_ptr<platform::Thread>> answers(8);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Each thread writes only its own slot, so sharing the vector by reference needs no lock.
    askers.emplace_back([&answers, i] { answers[i] = WireHTTPRequest::threadForRequest(nullptr); });
  }
  for (auto& t : askers) t.join();
  std::set<platform::Thread*> distinct;
  for (const auto& a : answers) distinct.insert(a.get());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_TRUE(answers[0]->isExecuting());
  EXPECT_FALSE(answers[0]->isMain());
}

}  // namespace
}  // namespace talvenor
