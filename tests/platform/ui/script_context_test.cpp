#include "platform/ui/script_context.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

class RecordingHost final : public PageHost {
 public:
  std::vector<std::string> alerts;
  std::vector<std::string> locations;
  void pageDidAlert(const std::string& message) override { alerts.push_back(message); }
  void pageDidAssignLocation(const std::string& href) override { locations.push_back(href); }
  double pageBodyHeight(const std::string& bodyHTML) override {
    measured.push_back(bodyHTML);
    return 42.5;
  }
  std::vector<std::string> measured;
};

const PageStart kStart{"file:///pages/p.html", "file://", "Title", "<p>body</p>"};

// Work that ends by itself, but only well past the limits below.
constexpr const char* kLongLoop = "var n = 0; for (var i = 0; i < 300000000; ++i) n++; n";
constexpr const char* kLargeAllocation =
    "var kept = []; for (var i = 0; i < 200; ++i) kept.push(new Array(100000).join('x') + i); kept.length";

TEST(ScriptContextTest, TimeBudgetEndsALongScript) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{64} << 20, 0.05});
  std::string error;
  EXPECT_EQ(context.evaluate(kLongLoop, &error), std::nullopt);
  EXPECT_NE(error.find("timeout"), std::string::npos) << error;
  // Each entry has its own budget.
  EXPECT_EQ(context.evaluate("'again'"), "again");
}

TEST(ScriptContextTest, MemoryCapEndsALargeAllocation) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{2} << 20, 30});
  std::string error;
  EXPECT_EQ(context.evaluate(kLargeAllocation, &error), std::nullopt);
  EXPECT_NE(error.find("alloc"), std::string::npos) << error;
  // The memory is given back with the script's values.
  EXPECT_EQ(context.evaluate("kept = null; 'free'"), "free");
  EXPECT_EQ(context.evaluate("new Array(1000).join('y').length"), "999");
}

TEST(ScriptContextTest, PageEnvironmentReachesTheHost) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{});
  EXPECT_EQ(context.evaluate("alert('hi'); alert(); location.href = 'da://A'; location = 'b.html';"
                             "document.location.href = 'c.html'; location.assign('d.html');"
                             "location.href"),
            "file:///pages/p.html");
  EXPECT_EQ(host.alerts, (std::vector<std::string>{"hi", ""}));
  EXPECT_EQ(host.locations, (std::vector<std::string>{"da://A", "b.html", "c.html", "d.html"}));
  EXPECT_EQ(context.bodyHTML(), "<p>body</p>");
  EXPECT_EQ(context.title(), "Title");
  context.evaluate("document.body.innerHTML = 42; document.title = 'New';"
                   "document.body.style.color = 'red'; document.body.style.width = 3;");
  EXPECT_EQ(context.bodyHTML(), "42");
  EXPECT_EQ(context.title(), "New");
  EXPECT_EQ(context.bodyStyle(), (std::vector<std::pair<std::string, std::string>>{{"color", "red"}}));
  // The body's height is the host's measure of its markup as it stands.
  EXPECT_EQ(context.evaluate("document.body.offsetHeight"), "42.5");
  EXPECT_EQ(host.measured, (std::vector<std::string>{"42"}));
  // A page that breaks its own document reads as empty, without harm.
  context.evaluate("document = null;");
  EXPECT_EQ(context.bodyHTML(), "");
  EXPECT_TRUE(context.bodyStyle().empty());
}


// Programs whose compiled form must run as their text does: declarations
// that land on the global object, closures, regular expressions, strict
// code, completion values and errors thrown while running.
struct CompiledCase {
  const char* program;
  const char* check;  // evaluated after the program, in the same context
};

const CompiledCase kCompiledCases[] = {
    {"var kept = 6; function twice(n) { return 2 * n; } twice(kept)", "typeof twice + ' ' + kept"},
    {"var counter = (function () { var n = 0; return function () { return ++n; }; })(); counter(); counter()",
     "counter()"},
    {"document.body.innerHTML = '<b>' + 'x<y'.replace(/</g, '&lt;') + '</b>'; /^<b>/i.test(document.body.innerHTML)",
     "document.body.innerHTML"},
    {"'use strict'; var o = Object.freeze({a: 1}); try { o.a = 2; 'no' } catch (e) { e.name }", "o.a"},
    {"var s = '\u4e2d\u6587'; s.length + ':' + s", "s"},
    {"undefined", "'after'"},
    {"throw new Error('stopped here')", "'still usable'"},
};

TEST(ScriptContextTest, ACompiledProgramRunsInAnotherContextAsItsTextDoes) {
  for (const CompiledCase& c : kCompiledCases) {
    SCOPED_TRACE(c.program);
    RecordingHost host;
    ScriptContext byText(host, kStart, ScriptLimits{});
    std::string textError;
    const std::optional<std::string> expected = byText.evaluate(c.program, &textError);

    std::optional<CompiledScript> compiled;
    {
      ScriptContext compiler(host, kStart, ScriptLimits{});
      compiled = compiler.compile(c.program);
      ASSERT_TRUE(compiled);
      // Compiling runs nothing.
      EXPECT_EQ(compiler.bodyHTML(), "<p>body</p>");
    }
    ScriptContext byCode(host, kStart, ScriptLimits{});
    std::string codeError;
    EXPECT_EQ(byCode.run(*compiled, &codeError), expected);
    EXPECT_EQ(codeError, textError);
    EXPECT_EQ(byCode.evaluate(c.check), byText.evaluate(c.check));
    EXPECT_EQ(byCode.bodyHTML(), byText.bodyHTML());
  }
}

TEST(ScriptContextTest, ASyntaxErrorDoesNotCompile) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{});
  std::string error;
  EXPECT_EQ(context.compile("function (", &error), std::nullopt);
  EXPECT_NE(error.find("SyntaxError"), std::string::npos) << error;
  EXPECT_EQ(context.evaluate("'usable'"), "usable");
}

TEST(ScriptContextTest, ACompiledProgramRunsUnderTheLimits) {
  RecordingHost host;
  ScriptContext compiler(host, kStart, ScriptLimits{});
  const std::optional<CompiledScript> loop = compiler.compile(kLongLoop);
  ASSERT_TRUE(loop);
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{64} << 20, 0.05});
  std::string error;
  EXPECT_EQ(context.run(*loop, &error), std::nullopt);
  EXPECT_NE(error.find("timeout"), std::string::npos) << error;
  EXPECT_EQ(context.evaluate("'again'"), "again");
}

}  // namespace
}  // namespace talvenor::platform
