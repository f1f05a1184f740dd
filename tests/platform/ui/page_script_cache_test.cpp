/*
 * Checks PageScriptCache, which runs a script's source in a given ScriptContext and keeps its
 * compiled code, keyed by the exact source text, within a byte capacity. Every run gets a new
 * ScriptContext, so a repeat run can share only what the cache kept, not page state. The tests
 * cover reuse with the same result, not keeping code that fails to compile, and
 * least-recently-used eviction under the capacity.
 */
#include "platform/ui/page_script_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace talvenor::platform {
namespace {

// A host whose callbacks do nothing and whose body height is always 0, enough for scripts that
// never touch a page.
class QuietHost final : public PageHost {
 public:
  void pageDidAlert(const std::string&) override {}
  void pageDidAssignLocation(const std::string&) override {}
  std::optional<double> pageBodyHeight(const std::string&) override { return 0; }
};

class PageScriptCacheTest : public ::testing::Test {
 protected:
  std::optional<std::string> runInFreshPage(PageScriptCache& cache, const std::string& source,
                                            std::string* error = nullptr) {
    // The context lives only for this call; error, when given, receives the message of a failed
    // run.
    ScriptContext scripts(host_, PageStart{"file:///p.html", "file://", "", ""}, ScriptLimits{});
    return cache.run(scripts, source, error);
  }

  QuietHost host_;
};

// A script of about `size` bytes whose value names it.
std::string scriptNamed(const std::string& name, std::size_t size) {
  // The filler makes the source about size bytes plus a few dozen. The last statement is the
  // quoted name, so the run's value is that name.
  std::string source = "var filler = '" + std::string(size, 'f') + "'; '" + name + "'";
  return source;
}

TEST_F(PageScriptCacheTest, AScriptRunsAgainFromItsKeptCodeWithTheSameResult) {
  PageScriptCache cache(1 << 20);
  const std::string source = "var n = 20; function add(a) { return a + n; } add(22)";
  EXPECT_FALSE(cache.contains(source));
  EXPECT_EQ(runInFreshPage(cache, source), "42");
  EXPECT_TRUE(cache.contains(source));
  const std::size_t kept = cache.bytesInUse();
  // Kept code costs more bytes than its source text alone.
  EXPECT_GT(kept, source.size());
  EXPECT_EQ(runInFreshPage(cache, source), "42");
  // A second run of the same text reuses its entry, so the bytes in use stay the same.
  EXPECT_EQ(cache.bytesInUse(), kept);
  // Another text is another script, however alike.
  EXPECT_EQ(runInFreshPage(cache, source + " + 1"), "43");
}

TEST_F(PageScriptCacheTest, ScriptsThatDoNotCompileAreNotKeptAndThrownErrorsStillReport) {
  PageScriptCache cache(1 << 20);
  std::string error;
  // A syntax error gives nullopt and a message naming SyntaxError, and no entry or bytes are kept.
  EXPECT_EQ(runInFreshPage(cache, "var = ;", &error), std::nullopt);
  EXPECT_NE(error.find("SyntaxError"), std::string::npos) << error;
  EXPECT_FALSE(cache.contains("var = ;"));
  EXPECT_EQ(cache.bytesInUse(), 0u);

  const std::string throwing = "throw new TypeError('from the page')";
  // A script that compiles but throws is kept anyway; both runs report the thrown message, the
  // second from kept code.
  for (int time = 0; time < 2; ++time) {
    error.clear();
    EXPECT_EQ(runInFreshPage(cache, throwing, &error), std::nullopt);
    EXPECT_NE(error.find("from the page"), std::string::npos) << error;
  }
  EXPECT_TRUE(cache.contains(throwing));
}

TEST_F(PageScriptCacheTest, TheLeastRecentlyUsedGoFirstAndNothingPastTheCapacityIsKept) {
  const std::string a = scriptNamed("a", 3000), b = scriptNamed("b", 3000), c = scriptNamed("c", 3000);
  // Room for two of them, not three.
  PageScriptCache cache(16000);
  EXPECT_EQ(runInFreshPage(cache, a), "a");
  EXPECT_EQ(runInFreshPage(cache, b), "b");
  EXPECT_EQ(runInFreshPage(cache, a), "a");  // a is now the more recent
  // Because a was run again after b, b is the least recently used and is the one evicted to make
  // room for c.
  EXPECT_EQ(runInFreshPage(cache, c), "c");
  EXPECT_TRUE(cache.contains(a));
  EXPECT_FALSE(cache.contains(b));
  EXPECT_TRUE(cache.contains(c));
  EXPECT_LE(cache.bytesInUse(), 16000u);

  const std::string huge = scriptNamed("huge", 20000);
  // Code larger than the whole capacity still runs and returns its value but is not kept, and a
  // stays kept.
  EXPECT_EQ(runInFreshPage(cache, huge), "huge");
  EXPECT_FALSE(cache.contains(huge));
  EXPECT_TRUE(cache.contains(a));
}

}  // namespace
}  // namespace talvenor::platform
