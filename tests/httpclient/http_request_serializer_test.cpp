// The form request serializer: where parameters go for each method, which
// header fields win, the default Accept-Language and User-Agent, request
// properties copied once set, query styles and blocks, authorization.
#include "httpclient/HcHTTPRequestSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "httpclient/device_settings.h"
#include "httpclient/request_text.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/property_list.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::URLRequest;
using platform::Value;
using testing::bodyText;
using testing::urlText;

class HcHTTPRequestSerializerTest : public ::testing::Test {
 protected:
  testing::ScopedDeviceSettings settings_;
};

TEST_F(HcHTTPRequestSerializerTest, ParametersGoToTheURLOrTheBodyByMethod) {
  struct Method {
    const char* method;
    bool inURL;
  };
  const Method methods[] = {{"GET", true},   {"HEAD", true}, {"DELETE", true}, {"get", true},
                            {"POST", false}, {"PUT", false}, {"PATCH", false}};
  struct Parameters {
    const char* name;
    Value value;
    const char* query;  // what the parameters write
  };
  const Parameters parameterCases[] = {{"nil", Value(), nullptr},
                                       {"empty", Value(Dictionary::make()), ""},
                                       {"filled", Value(Dictionary::make({{"k", "v w"}})), "k=v%20w"}};
  const std::string bases[] = {"http://example.com/app/GetClassType.ashx",
                               "http://example.com/app/GetClassType.ashx?type=typeOne"};

  auto serializer = HcHTTPRequestSerializer::serializer();
  for (const auto& m : methods) {
    for (const auto& p : parameterCases) {
      for (const auto& base : bases) {
        SCOPED_TRACE(std::string(m.method) + " " + p.name + " " + base);
        auto request = serializer->requestWithMethod(m.method, base, p.value);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->HTTPMethod(), m.method);
        if (!p.query) {
          EXPECT_EQ(urlText(*request), base);
          EXPECT_EQ(bodyText(*request), "<no body>");
          EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), std::nullopt);
        } else if (m.inURL) {
          const char* separator = base.find('?') == std::string::npos ? "?" : "&";
          EXPECT_EQ(urlText(*request), base + separator + p.query);
          EXPECT_EQ(bodyText(*request), "<no body>");
          EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), std::nullopt);
        } else {
          EXPECT_EQ(urlText(*request), base);
          EXPECT_EQ(bodyText(*request), p.query);
          EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
        }
      }
    }
  }
}

TEST_F(HcHTTPRequestSerializerTest, GoldenRequestsOfTheCatalogue) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  auto search = serializer->requestWithMethod("GET", "http://h/app/SearchByKeyword.ashx",
                                              Value(Dictionary::make({{"keyword", "数学 1"}})));
  EXPECT_EQ(urlText(*search), "http://h/app/SearchByKeyword.ashx?keyword=%E6%95%B0%E5%AD%A6%201");
  auto category = serializer->requestWithMethod(
      "GET", "http://h/index.php/Admin/Type/getType_three?x=1",
      Value(Dictionary::make({{"typeid", 12}, {"type", "getType_three"}})));
  EXPECT_EQ(urlText(*category), "http://h/index.php/Admin/Type/getType_three?x=1&type=getType_three&typeid=12");
}

TEST_F(HcHTTPRequestSerializerTest, TheRequestsOwnFieldsWin) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  serializer->setValue("from-serializer", "X-Extra");
  const char* contentTypeSpellings[] = {"Content-Type", "content-type", "CONTENT-TYPE"};
  for (const char* spelling : contentTypeSpellings) {
    SCOPED_TRACE(spelling);
    URLRequest request(platform::URL::URLWithString("http://example.com/post"));
    request.setHTTPMethod("POST");
    request.setValue("text/plain", spelling);
    request.setValue("xx", "accept-language");
    request.setValue("mine", "x-EXTRA");
    auto serialized = serializer->requestBySerializingRequest(request, Value(Dictionary::make({{"a", 1}})), nullptr);
    ASSERT_TRUE(serialized);
    EXPECT_EQ(serialized->valueForHTTPHeaderField("Content-Type"), "text/plain");
    EXPECT_EQ(serialized->valueForHTTPHeaderField("Accept-Language"), "xx");
    EXPECT_EQ(serialized->valueForHTTPHeaderField("X-Extra"), "mine");
    EXPECT_TRUE(serialized->valueForHTTPHeaderField("User-Agent"));
    EXPECT_EQ(serialized->allHTTPHeaderFields().size(), 4u);
    EXPECT_EQ(bodyText(*serialized), "a=1");
  }
}

TEST_F(HcHTTPRequestSerializerTest, AcceptLanguageListsAtMostSixPreferredLanguages) {
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    std::string expected;
  };
  const Case cases[] = {
      {"eight", {"en", "fr", "de", "ja", "zh-Hans", "es", "it", "ko"},
       "en;q=1, fr;q=0.9, de;q=0.8, ja;q=0.7, zh-Hans;q=0.6, es;q=0.5"},
      {"two", {"zh-Hans", "en"}, "zh-Hans;q=1, en;q=0.9"},
      {"none", {}, ""},
  };
  for (const auto& c : cases) {
    platform::Locale::setPreferredLanguages(c.languages);
    auto headers = HcHTTPRequestSerializer::serializer()->HTTPRequestHeaders();
    EXPECT_EQ(headers->objectForKey("Accept-Language"), Value(c.expected)) << c.name;
  }
}

class HcUserAgentTest : public HcHTTPRequestSerializerTest {
 protected:
  // Makes a bundle whose information dictionary is `info` the main bundle.
  void useBundle(const platform::DictionaryRef& info) {
    const std::string folder = sandbox_.temporary() + "/Bundle.app";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::writePropertyListFile(Value(info), folder + "/Info.plist", true));
    platform::Bundle::setMainBundlePath(folder);
  }
  std::string userAgent() {
    return HcHTTPRequestSerializer::serializer()->HTTPRequestHeaders()->stringForKey("User-Agent");
  }
  testing::ScopedSandbox sandbox_;
};

TEST_F(HcUserAgentTest, NamesTheApplicationDeviceAndScreenInASCII) {
  platform::Device::currentDevice().setModel("iPhone");
  platform::Device::currentDevice().setSystemVersion("7.0");
  platform::Screen::mainScreen().setScale(2);

  useBundle(Dictionary::make({{"CFBundleExecutable", "Exam"}, {"CFBundleVersion", "2.1"}}));
  EXPECT_EQ(userAgent(), "Exam/2.1 (iPhone; iOS 7.0; Scale/2.00)");

  useBundle(Dictionary::make({{"CFBundleIdentifier", "com.talvenor.exam"}, {"CFBundleVersion", "2.1"}}));
  EXPECT_EQ(userAgent(), "com.talvenor.exam/2.1 (iPhone; iOS 7.0; Scale/2.00)");

  useBundle(Dictionary::make({{"CFBundleExecutable", "数学宝典😀"}, {"CFBundleVersion", "2.1"}}));
  platform::Screen::mainScreen().setScale(1);
  const std::string latin = userAgent();
  EXPECT_TRUE(std::all_of(latin.begin(), latin.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << latin;
  EXPECT_EQ(latin, "shu xue bao dian/2.1 (iPhone; iOS 7.0; Scale/1.00)");
}

TEST_F(HcHTTPRequestSerializerTest, RequestPropertiesAreCopiedOnlyOnceSet) {
  auto untouched = HcHTTPRequestSerializer::serializer();
  auto plain = untouched->requestWithMethod("GET", "http://example.com/", Value());
  EXPECT_EQ(plain->timeoutInterval(), URLRequest::kDefaultTimeoutInterval);
  EXPECT_TRUE(plain->allowsCellularAccess());
  EXPECT_TRUE(plain->HTTPShouldHandleCookies());
  EXPECT_TRUE(untouched->mutableObservedChangedKeyPaths().empty());

  auto serializer = HcHTTPRequestSerializer::serializer();
  serializer->setTimeoutInterval(20);
  serializer->setAllowsCellularAccess(false);
  serializer->setHTTPShouldHandleCookies(true);  // the value it has still counts as set
  serializer->setCachePolicy(1);
  serializer->setNetworkServiceType(3);
  for (const char* method : {"GET", "POST"}) {
    auto request = serializer->requestWithMethod(method, "http://example.com/", Value(Dictionary::make({{"a", 1}})));
    EXPECT_EQ(request->timeoutInterval(), 20);
    EXPECT_FALSE(request->allowsCellularAccess());
    EXPECT_TRUE(request->HTTPShouldHandleCookies());
    EXPECT_FALSE(request->HTTPShouldUsePipelining());
    EXPECT_EQ(request->cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(request->networkServiceType(), platform::URLRequestNetworkServiceType::Background);
  }
  EXPECT_EQ(serializer->mutableObservedChangedKeyPaths(),
            (std::set<std::string>{"timeoutInterval", "allowsCellularAccess", "HTTPShouldHandleCookies", "cachePolicy",
                                   "networkServiceType"}));
}

TEST_F(HcHTTPRequestSerializerTest, QueryStylesAndBlocks) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  const Value parameters(Dictionary::make({{"a", 1}}));
  serializer->setQueryStringSerializationWithBlock(
      [](const URLRequest&, const Value& p, platform::ErrorRef*) -> std::optional<std::string> {
        return "custom=" + std::to_string(p.asDictionary()->count());
      });
  EXPECT_EQ(urlText(*serializer->requestWithMethod("GET", "http://e.com/x", parameters)), "http://e.com/x?custom=1");
  EXPECT_EQ(bodyText(*serializer->requestWithMethod("POST", "http://e.com/x", parameters)), "custom=1");

  serializer->setQueryStringSerializationWithStyle(HcHTTPRequestQueryStringDefaultStyle);
  EXPECT_EQ(urlText(*serializer->requestWithMethod("GET", "http://e.com/x", parameters)), "http://e.com/x?a=1");

  serializer->setQueryStringSerializationWithStyle(7);  // undefined: nothing is sent
  EXPECT_EQ(urlText(*serializer->requestWithMethod("GET", "http://e.com/x", parameters)), "http://e.com/x");
  auto post = serializer->requestWithMethod("POST", "http://e.com/x", parameters);
  EXPECT_EQ(bodyText(*post), "<no body>");
  EXPECT_EQ(post->valueForHTTPHeaderField("Content-Type"), std::nullopt);

  serializer->setQueryStringSerializationWithBlock(
      [](const URLRequest&, const Value&, platform::ErrorRef* error) -> std::optional<std::string> {
        if (error) *error = platform::Error::make("test", 42, "cannot encode");
        return std::nullopt;
      });
  platform::ErrorRef error;
  EXPECT_EQ(serializer->requestWithMethod("GET", "http://e.com/x", parameters, &error), std::nullopt);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 42);
}

TEST_F(HcHTTPRequestSerializerTest, FormBodyUsesTheStringEncoding) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  serializer->setStringEncoding(5);  // Latin-1
  auto request = serializer->requestWithMethod("PUT", "http://e.com/x", Value(Dictionary::make({{"n", "é"}})));
  EXPECT_EQ(bodyText(*request), "n=%E9");
  serializer->setHTTPMethodsEncodingParametersInURI({"PUT"});
  request = serializer->requestWithMethod("PUT", "http://e.com/x", Value(Dictionary::make({{"n", "é"}})));
  EXPECT_EQ(urlText(*request), "http://e.com/x?n=%E9");
}

TEST_F(HcHTTPRequestSerializerTest, AuthorizationIsSetOnlyWhenAsked) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  EXPECT_FALSE(serializer->HTTPRequestHeaders()->containsKey("Authorization"));
  serializer->setAuthorizationHeaderFieldWithUsername("Aladdin", "open sesame");
  EXPECT_EQ(serializer->HTTPRequestHeaders()->stringForKey("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  serializer->setAuthorizationHeaderFieldWithToken("abc");
  EXPECT_EQ(serializer->HTTPRequestHeaders()->stringForKey("Authorization"), "Token token=\"abc\"");
  EXPECT_EQ(serializer->requestWithMethod("GET", "http://e.com/", Value())->valueForHTTPHeaderField("authorization"),
            "Token token=\"abc\"");
  EXPECT_EQ(serializer->description().find("abc"), std::string::npos);
  serializer->clearAuthorizationHeader();
  EXPECT_FALSE(serializer->HTTPRequestHeaders()->containsKey("Authorization"));
}

TEST_F(HcHTTPRequestSerializerTest, BadInputGivesAClearResult) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  const Value parameters(Dictionary::make({{"a", "b"}}));
  for (const std::string& text : {std::string("http://exa mple.com/"), std::string("not a url"), std::string(""),
                                  std::string("http://e.com/\0x", 15)}) {
    SCOPED_TRACE(text);
    auto get = serializer->requestWithMethod("GET", text, parameters);
    ASSERT_TRUE(get);
    EXPECT_FALSE(get->url());
    auto post = serializer->requestWithMethod("POST", text, parameters);
    ASSERT_TRUE(post);
    EXPECT_FALSE(post->url());
    EXPECT_EQ(bodyText(*post), "a=b");
  }
  const std::string longValue(50000, 'v');
  auto request = serializer->requestWithMethod(
      "GET", "http://e.com/", Value(Dictionary::make({{std::string("k\0", 2), longValue}, {"\xff", "\xc3"}})));
  EXPECT_EQ(urlText(*request), "http://e.com/?k%00=" + longValue + "&%EF%BF%BD=%EF%BF%BD");
}

}  // namespace
}  // namespace talvenor
