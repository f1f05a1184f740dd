#include "platform/ui/script_context.h"

#include <gtest/gtest.h>

#include "platform/ui/local_storage.h"
#include "support/hang_deadline.h"

namespace talvenor::platform {
namespace {

class RecordingHost final : public PageHost {
 public:
  std::vector<std::string> alerts;
  std::vector<std::string> locations;
  void pageDidAlert(const std::string& message) override { alerts.push_back(message); }
  void pageDidAssignLocation(const std::string& href) override { locations.push_back(href); }
  std::optional<double> pageBodyHeight(const std::string& bodyHTML) override {
    measured.push_back(bodyHTML);
    return 42.5;
  }
  void pageDidLog(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> measured;
  std::vector<std::string> lines;
};

const PageStart kStart{"file:///pages/p.html", "file://", "Title", "<p>body</p>"};

// Work that ends by itself, but only well past the limits below. A budget
// that must stop work is a few tenths of a second, far below what the work
// takes on any machine, and far above what the checks that follow take even
// on a busy one (the clock of a budget is the wall's).
constexpr const char* kLongLoop = "var n = 0; for (var i = 0; i < 300000000; ++i) n++; n";
constexpr const char* kLargeAllocation =
    "var kept = [], text = 'x'; for (var i = 0; i < 25; ++i) { text += text; kept.push(text); } kept.length";

TEST(ScriptContextTest, TimeBudgetEndsALongScript) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{64} << 20, 0.5});
  std::string error;
  EXPECT_EQ(context.evaluate(kLongLoop, &error), std::nullopt);
  EXPECT_NE(error.find("timeout"), std::string::npos) << error;
  // Each entry has its own budget.
  EXPECT_EQ(context.evaluate("'again'"), "again");
}

TEST(ScriptContextTest, MemoryCapEndsALargeAllocation) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{2} << 20, talvenor::testing::kHangSeconds});
  std::string error;
  EXPECT_EQ(context.evaluate(kLargeAllocation, &error), std::nullopt);
  EXPECT_NE(error.find("alloc"), std::string::npos) << error;
  // The memory is given back with the script's values.
  EXPECT_EQ(context.evaluate("kept = null; 'free'"), "free");
  EXPECT_EQ(context.evaluate("new Array(1000).join('y').length"), "999");
}

// Hostile scripts whose work sits inside built-ins, where the engine's
// own check between instructions does not look: each ends by itself, but
// only long past the budget below on any machine, so the budget has to
// stop it.
struct BuiltInWorkCase {
  const char* name;
  const char* script;
};

TEST(ScriptContextTest, TheBudgetStopsWorkInsideBuiltIns) {
  const BuiltInWorkCase cases[] = {
      {"backtracking regular expression", "/^(a+)+$/.test(new Array(31).join('a') + 'b')"},
      {"lazy link search over unclosed tags",
       "/<a\\b[^>]*>[\\s\\S]*?<\\/a\\s*>/.exec(new Array(25001).join('<a>'))"},
      {"searches over a long text in a loop",
       "var s = new Array(262145).join('x'); var n = 0; for (var i = 0; i < 80000; ++i) n += s.indexOf('y'); n"},
      {"one search whose every place almost matches",
       "new Array(1200001).join('a').indexOf(new Array(600001).join('a') + 'b')"},
      {"a text pattern split", "new Array(1200001).join('a').split(new Array(600001).join('a') + 'b').length"},
      {"a text pattern replace",
       "new Array(1200001).join('a').replace(new Array(600001).join('a') + 'b', '').length"},
      {"a join over a huge sparse array", "new Array(300000000).join('').length"},
      {"the same text made over and over",
       "var a = []; for (var i = 0; i < 4000; ++i) a.push(new Array(100001).join('x')); a.length"},
      {"a caught time-out",
       "var n = 0; for (var i = 0; i < 2000; ++i) { try { /^(a+)+$/.test(new Array(22).join('a') + 'b'); } "
       "catch (e) {} ++n; } n"},
  };
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{32} << 20, 0.5});
  for (const BuiltInWorkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(context.evaluate(c.script, &error), std::nullopt);
    EXPECT_NE(error.find("execution timeout"), std::string::npos) << error;
    EXPECT_EQ(context.evaluate("'still answers'"), "still answers");
  }
}

TEST(ScriptContextTest, ATurnHoldsOneBudgetOverItsEntries) {
  RecordingHost host;
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{32} << 20, 0.5});
  {
    ScriptContext::Turn turn(context);
    EXPECT_EQ(context.evaluate(kLongLoop), std::nullopt);
    std::string error;
    EXPECT_EQ(context.evaluate("var later = 1; later", &error), std::nullopt) << "the turn's budget is spent";
    EXPECT_NE(error.find("execution timeout"), std::string::npos) << error;
  }
  EXPECT_EQ(context.evaluate("typeof later"), "undefined");
  EXPECT_EQ(context.evaluate("'next turn'"), "next turn");
  EXPECT_EQ(context.turnsBegun(), 4u) << "the environment's, the held one, and two more";
}

// What a turn may hand to its host: past each bound the call throws and
// hands nothing over; the next turn starts afresh.
struct HandOutCase {
  const char* name;
  const char* script;  // calls the native in a loop, counting the calls that returned in `n`
  std::size_t bound;
  const std::vector<std::string> RecordingHost::*record;
};

TEST(ScriptContextTest, WhatATurnHandsToItsHostIsBounded) {
  ScriptLimits limits;
  limits.consoleLines = 30;
  limits.consoleBytes = 4096;
  limits.alerts = 5;
  limits.alertBytes = 64;
  limits.navigations = 7;
  const HandOutCase cases[] = {
      {"console lines", "var n = 0; try { for (;;) { console.log('line'); ++n; } } catch (e) {} n", 30,
       &RecordingHost::lines},
      {"console bytes", "var n = 0; try { for (;;) { console.log(new Array(1001).join('b')); ++n; } } catch (e) {} n",
       4, &RecordingHost::lines},
      {"alerts", "var n = 0; try { for (;;) { alert('stop'); ++n; } } catch (e) {} n", 5, &RecordingHost::alerts},
      {"an alert's text", "var n = 0; try { alert(new Array(66).join('z')); ++n; } catch (e) {} n", 0,
       &RecordingHost::alerts},
      {"navigations", "var n = 0; try { for (;;) { location.href = 'next.html'; ++n; } } catch (e) {} n", 7,
       &RecordingHost::locations},
  };
  for (const HandOutCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    ScriptContext context(host, kStart, limits);
    EXPECT_EQ(context.evaluate(c.script), std::to_string(c.bound));
    EXPECT_EQ((host.*c.record).size(), c.bound);
    // The next turn may hand over as much again.
    EXPECT_EQ(context.evaluate(c.script), std::to_string(c.bound));
    EXPECT_EQ((host.*c.record).size(), 2 * c.bound);
  }
}

TEST(ScriptContextTest, LocalStorageHoldsToItsOriginsQuota) {
  LocalStorage::shared().reset();
  RecordingHost host;
  // Filling the origin item by item takes a while: time enough for any machine.
  ScriptLimits ample;
  ample.seconds = talvenor::testing::kHangSeconds;
  ScriptContext context(host, kStart, ample);
  // All but 100 bytes of the origin's quota taken.
  const std::string filler(LocalStorage::kMaximumBytes - std::string("filler").size() - 100, 'f');
  ASSERT_TRUE(LocalStorage::shared().setItem(kStart.origin, "filler", filler));
  EXPECT_EQ(context.evaluate("var text = function (n) { return new Array(n + 1).join('v'); };"
                             "localStorage.setItem('k', text(90)); var error = '';"
                             "try { localStorage.setItem('k2', text(10)); } catch (e) { error = e.message; } error"),
            "QuotaExceededError: the origin's storage is full");
  EXPECT_EQ(context.evaluate("localStorage.getItem('k2')"), "") << "not stored";
  // Replacing an item counts its new size only; removing one frees it.
  EXPECT_EQ(context.evaluate("localStorage.setItem('k', text(99)); localStorage.getItem('k').length"), "99");
  EXPECT_EQ(context.evaluate("localStorage.removeItem('filler'); localStorage.setItem('k2', text(10));"
                             "localStorage.getItem('k2')"),
            "vvvvvvvvvv");
  // Small items are bounded by their number.
  EXPECT_EQ(context.evaluate("localStorage.clear(); var n = 0;"
                             "try { for (;;) { localStorage.setItem('i' + n, ''); ++n; } } catch (e) {} n"),
            std::to_string(LocalStorage::kMaximumItems));
  // Another origin has a quota of its own.
  ScriptContext other(host, PageStart{"http://other.example/p.html", "http://other.example", "", ""}, ScriptLimits{});
  EXPECT_EQ(other.evaluate("localStorage.setItem('k', 'v'); localStorage.getItem('k')"), "v");
  LocalStorage::shared().reset();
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
  ScriptContext context(host, kStart, ScriptLimits{std::size_t{64} << 20, 0.5});
  std::string error;
  EXPECT_EQ(context.run(*loop, &error), std::nullopt);
  EXPECT_NE(error.find("timeout"), std::string::npos) << error;
  EXPECT_EQ(context.evaluate("'again'"), "again");
}

}  // namespace
}  // namespace talvenor::platform
