// How long line layout takes for the long texts screens measure (a question
// with its explanation, in Chinese with Latin terms), wrapped to a phone
// label's width. Run by hand: build/<dir>/bench/bench_text_layout.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/text_layout.h"

namespace {

using talvenor::platform::Font;
using talvenor::platform::TextLayout;
using talvenor::platform::TextLayoutOptions;

std::string longText(int repeats) {
  std::string text;
  for (int i = 0; i < repeats; ++i) text += "根据《合同法》第52条的规定，下列合同无效 (invalid contracts), see Article 52. ";
  return text;
}

void BM_WrapLongText(benchmark::State& state) {
  std::string text = longText(static_cast<int>(state.range(0)));
  TextLayoutOptions options;
  options.width = 280;
  Font font = Font::fontWithName("Arial", 13);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextLayout::layout(text, font, options).size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WrapLongText)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
