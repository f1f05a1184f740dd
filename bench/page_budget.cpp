// How long hostile page scripts hold the main thread, each against a web
// view with the page's usual limits (a 2 s budget per turn, a 32 MiB
// engine): work hidden inside built-ins (the question page's search for
// marks in a long stem, a backtracking regular expression, searches and
// joins over long texts), allocation in a loop, layout read in a loop,
// and a page of endless scripts. Each should end within about the budget,
// whatever the input. Run by hand: build/<dir>/bench/bench_page_budget.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/ui/web_view.h"

namespace {

using talvenor::platform::RunLoop;
using talvenor::platform::WebView;

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string questionPageScript() {
  std::ifstream in(std::string(TALVENOR_RESOURCES_DIR) + "/question_page.js");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One call into a fresh page, timed.
void runInPage(benchmark::State& state, const std::string& setup, const std::string& script) {
  for (auto _ : state) {
    state.PauseTiming();
    auto webView = WebView::create({{0, 0}, {320, 480}});
    webView->stringByEvaluatingJavaScriptFromString(setup);
    state.ResumeTiming();
    benchmark::DoNotOptimize(webView->stringByEvaluatingJavaScriptFromString(script));
  }
}

// The question page given options, a stem, an answer and an analysis of
// "<a>" marks never closed (each of n kilobytes), then asked to show the
// answer: two calls, as the question screen makes them, in one turn here.
void BM_QuestionPageOfUnclosedLinks(benchmark::State& state) {
  const std::string text = "'" + repeated("<a>", static_cast<std::size_t>(state.range(0)) * 1024 / 3) + "'";
  runInPage(state, questionPageScript() + "questionPage.start('choose');",
            "creat(" + text + ", " + text + ", " + text + ", " + text + "); showDA();");
}
BENCHMARK(BM_QuestionPageOfUnclosedLinks)->Arg(9)->Arg(12)->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

// /^(a+)+$/ against n "a" and a "b".
void BM_BacktrackingRegularExpression(benchmark::State& state) {
  runInPage(state, "", "/^(a+)+$/.test(new Array(" + std::to_string(state.range(0) + 1) + ").join('a') + 'b')");
}
BENCHMARK(BM_BacktrackingRegularExpression)->Arg(22)->Arg(25)->Arg(27)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SearchesOverALongTextInALoop(benchmark::State& state) {
  runInPage(state, "var text = new Array(262145).join('x');", "for (;;) text.indexOf('y');");
}
BENCHMARK(BM_SearchesOverALongTextInALoop)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AllocationLoop(benchmark::State& state) {
  runInPage(state, "", "var a = []; for (;;) { a.push(new Array(100001).join('x')); }");
}
BENCHMARK(BM_AllocationLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// document.body.offsetHeight over a body of n mebibytes, read in a loop.
void BM_BodyHeightOfALargeBody(benchmark::State& state) {
  runInPage(state,
            "var body = 'word '; while (body.length < " + std::to_string(state.range(0) << 20) +
                ") body += body; document.body.innerHTML = body;",
            "for (;;) document.body.offsetHeight;");
}
BENCHMARK(BM_BodyHeightOfALargeBody)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// A page of five endless scripts, from the load to did-finish.
void BM_PageOfFiveEndlessScripts(benchmark::State& state) {
  const std::string page = "<body>five</body>" + repeated("<script>for (;;) {}</script>", 5);
  for (auto _ : state) {
    auto webView = WebView::create({{0, 0}, {320, 480}});
    webView->loadHTMLString(page, std::nullopt);
    while (webView->isLoading()) RunLoop::main()->runOnce();
  }
}
BENCHMARK(BM_PageOfFiveEndlessScripts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
