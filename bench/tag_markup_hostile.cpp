// How long a tag-markup label takes to parse and convert hostile texts: a
// run of "<" with no ">", many sibling elements, elements with a top inset
// (each adds a spacing line) and tags nested deep. Each should grow
// linearly with its argument. Run by hand:
// build/bench/bench/bench_tag_markup_hostile.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/TagTextStyle.h"
#include "ui/TagTextView.h"

namespace {

using talvenor::TagTextStyle;
using talvenor::TagTextView;

std::string repeated(const std::string& unit, std::int64_t times) {
  std::string out;
  for (std::int64_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Parses and converts `text` as a label shows it.
void showAsLabel(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto view = TagTextView::create(talvenor::platform::Rect(0, 0, 320, 100));
    view->addStyle(TagTextStyle::styleWithName("b"));
    TagTextStyle heading = TagTextStyle::styleWithName("h");
    heading.setParagraphInset(talvenor::platform::EdgeInsets{10, 0, 0, 0});
    view->addStyle(heading);
    view->setText(text);
    benchmark::DoNotOptimize(view->attributedString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_AnglesWithoutClose(benchmark::State& state) { showAsLabel(state, std::string(state.range(0) << 10, '<')); }
BENCHMARK(BM_AnglesWithoutClose)->Arg(10)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_SiblingElements(benchmark::State& state) { showAsLabel(state, repeated("<b>x</b>", state.range(0))); }
BENCHMARK(BM_SiblingElements)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SiblingsWithTopInset(benchmark::State& state) { showAsLabel(state, repeated("<h>x</h>", state.range(0))); }
BENCHMARK(BM_SiblingsWithTopInset)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_NestedTags(benchmark::State& state) {
  showAsLabel(state, repeated("<b>", state.range(0)) + "x" + repeated("</b>", state.range(0)));
}
BENCHMARK(BM_NestedTags)->Arg(1000)->Arg(10000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
