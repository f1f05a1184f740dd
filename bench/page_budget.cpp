// How long hostile page scripts hold the main thread, each against a web
// view with the page's usual limits (a 2 s budget per turn, a 32 MiB
// engine): work hidden inside built-ins (the question page's search for
// marks in a long stem, a backtracking regular expression, searches and
// joins over long texts), allocation in a loop, layout read in a loop,
// and a page of endless scripts. Each should end within about the budget,
// whatever the input. Run by hand: build/<dir>/bench/bench_page_budget.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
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

// A script's string literal of `text` (quotes, backslashes and line
// breaks escaped).
std::string scriptLiteral(const std::string& text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return literal + "\"";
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

// Contents that made the question page's search for marks quadratic (a
// search to the end of the content for every "<", or for every web prefix
// in an address), and unclosed and odd tags: each is `piece` repeated to
// the size asked, between a start and an end.
struct HostileMarks {
  const char* name;
  const char* start;
  const char* piece;
  const char* end;
};
constexpr HostileMarks kHostileMarks[] = {
    {"unclosed links", "", "<a>", "END"},
    {"pictures without an end", "", "<img", "END"},
    {"audio links never closed", "", "<a href='voide://x.mp3'>", "END"},
    {"a picture address of many web prefixes", "<img src=\"", "http://", "\n\">END"},
    {"a run of less-than signs", "", "<", "END"},
    {"closing tags before an open one", "", "</a", "<a>xEND"},
    {"many closed links in any case", "", "<A>x</A >", "END"},
    {"a long picture address", "<img src=\"", "x", "\">END"},
    {"pictures and line breaks", "", "<br><img src=p.png>", "END"},
};

// The question page given options, a stem, an answer and an analysis of one
// kind of hostile marks (each of n kilobytes), then asked to show the
// answer: two calls, as the question screen makes them, in one turn here.
// One pass grows fourfold from 16 to 64 KB; a search to the end for every
// mark, sixteenfold.
void BM_QuestionPageOfHostileMarks(benchmark::State& state) {
  const HostileMarks& marks = kHostileMarks[state.range(0)];
  const std::size_t bytes = static_cast<std::size_t>(state.range(1)) * 1024;
  const std::string piece = marks.piece;
  const std::string text =
      scriptLiteral(std::string(marks.start) + repeated(piece, bytes / piece.size()) + marks.end);
  state.SetLabel(marks.name);
  runInPage(state, questionPageScript() + "questionPage.start('choose');",
            "creat(" + text + ", " + text + ", " + text + ", " + text + "); showDA();");
}
void hostileMarksSizes(benchmark::internal::Benchmark* benchmark) {
  for (std::int64_t kind = 0; kind < static_cast<std::int64_t>(std::size(kHostileMarks)); ++kind) {
    for (std::int64_t kilobytes : {16, 64}) benchmark->Args({kind, kilobytes});
  }
  benchmark->Args({0, 1024});  // past the length the page looks for marks in
}
BENCHMARK(BM_QuestionPageOfHostileMarks)->Apply(hostileMarksSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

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
