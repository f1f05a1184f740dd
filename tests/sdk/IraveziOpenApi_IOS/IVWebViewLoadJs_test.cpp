// The single sign-on's token kept in the ZAver web origin's storage, and
// the SDK's JSON reading.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/local_storage.h"
#include "sdk/IraveziOpenApi_IOS/CommonSDK.h"
#include "sdk/IraveziOpenApi_IOS/IVWebViewLoadJs.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

// Both singletons are reset, a page is served at "/" by a local server, and the ZAver host
// variable is pointed at that server's origin so the view loads from it. The destructor clears the
// shared loader and resets again, so the next test starts clean.
class IVWebViewLoadJsTest : public SandboxTest {
 protected:
  IVWebViewLoadJsTest() {
    platform::Application::reset();
    platform::LocalStorage::shared().reset();
    test::TestResponse page;
    page.body = "<html><body>ZAver</body></html>";
    server_.route("GET", "/", page);
    origin_ = server_.url("");
    environment_.set(PeerHosts::kZAverWebHostVariable, origin_);
  }
  ~IVWebViewLoadJsTest() override {
    IVWebViewLoadJs::clear();
    platform::LocalStorage::shared().reset();
    platform::Application::reset();
  }

  // Stores and waits until the page has loaded and the view has left.
  std::optional<std::string> storeAndRead(const std::string& appId, const std::string& openId,
                                          const std::string& key) {
    // The loader is shared. Without a web view, loadJS did nothing and there is nothing to read.
    // Otherwise the helper waits until loading has stopped and a page URL is set, then reads the
    // origin's storage under the name made from openId and appId.
    auto store = IVWebViewLoadJs::getInstance();
    store->loadJS(appId, openId, key);
    if (!store->webView()) return std::nullopt;
    EXPECT_TRUE(runUntil([&] { return !store->webView()->isLoading() && store->webView()->pageURL(); }));
    return platform::LocalStorage::shared().getItem(origin_, IVWebViewLoadJs::storageName(openId, appId));
  }

  test::TestHttpServer server_;
  std::string origin_;
  ScopedEnvironment environment_;
};

TEST_F(IVWebViewLoadJsTest, TheTokenIsStoredEncodedUnderOpenIdAndAppId) {
  // The storage name is openId, "_", then appId, so storeAndRead("B", "A", …) stores under "A_B".
  // In the value, a space becomes %20, "+" becomes %2B and "/" becomes %2F, and the page is
  // fetched once.
  EXPECT_EQ(IVWebViewLoadJs::storageName("A", "B"), "A_B");
  EXPECT_EQ(storeAndRead("B", "A", "tok en+/1"), "tok%20en%2B%2F1");
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(server_.lastRequest().path, "/");
}

// Apostrophes stay as they are and the double quote becomes %22, so the stored text matches the
// input. The page's script console stays empty.
TEST_F(IVWebViewLoadJsTest, QuotesInTheValuesStayData) {
  const std::string hostile = R"(x' + alert(1) + '"y)";
  EXPECT_EQ(storeAndRead("app\"id", "open'id", hostile), R"(x'%20%2B%20alert(1)%20%2B%20'%22y)");
  EXPECT_TRUE(IVWebViewLoadJs::getInstance()->webView()->scriptConsole().empty());
}

// A missing appId, openId or key, or an empty key, creates no web view, and the server is never
// contacted.
TEST_F(IVWebViewLoadJsTest, NothingHappensWithoutAllThreeValues) {
  const std::optional<std::string> none;
  struct Case {
    std::optional<std::string> appId, openId, key;
  };
  const Case cases[] = {{none, "o", "k"}, {"a", none, "k"}, {"a", "o", none}, {"a", "o", ""}};
  for (const Case& c : cases) {
    IVWebViewLoadJs::getInstance()->loadJS(c.appId, c.openId, c.key);
    EXPECT_FALSE(IVWebViewLoadJs::getInstance()->webView());
  }
  EXPECT_EQ(server_.requestCount(), 0u);
}

// JSONValue gives a value only for a top-level object or array. No text, non-JSON, a bare string
// and truncated JSON all give an absent value.
TEST(CommonSDKTest, ParsesObjectsAndArraysOnly) {
  EXPECT_TRUE(CommonSDK::JSONValue(R"({"openid":"X"})").isDictionary());
  EXPECT_TRUE(CommonSDK::JSONValue("[1,2]").isArray());
  for (const std::optional<std::string_view> text :
       {std::optional<std::string_view>(), std::optional<std::string_view>("not json"),
        std::optional<std::string_view>("\"text\""), std::optional<std::string_view>("{\"a\":")}) {
    EXPECT_TRUE(CommonSDK::JSONValue(text).isAbsent()) << text.value_or("(none)");
  }
}

}  // namespace
}  // namespace talvenor::testing
