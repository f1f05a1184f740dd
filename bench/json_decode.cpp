// Decoding speed of the codec's JSON parsers against two reference parsers
// (RapidJSON's DOM and nlohmann::json, from their Debian packages, used here
// only): a catalogue-like reply of about 1 MB (an array of bank records
// with Chinese text) and a few documents of JSONTestSuite's size.
//
// Every side does what one document costs the application, and each
// result is dropped inside the timed loop. The strict decoder is used in
// the two ways the application uses it: BM_*_StrictDecoderReused keeps
// one decoder across documents, with its cache of short object keys,
// as the HTTP client's JSON response serializer keeps one per
// thread between replies (here the same documents come again, so the
// cache is warmer than for replies that differ); BM_*_StrictDecoder makes
// a decoder for each document, as the codec's one-shot functions
// (objectFromJSONString and the like) do. The recursive-descent parser is
// made afresh for each document (as the screens' JSONValue does), and
// RapidJSON parses into a fresh Document.
//
// Run by hand: bench_json_decode --benchmark_repetitions=7
// --benchmark_report_aggregates_only=true, under the application's heap
// setting (printed as "heap"). Read the medians, each divided by
// RapidJSON's DOM: BM_*_StrictDecoderReused for HTTP replies,
// BM_*_StrictDecoder for the one-shot functions, and the recursive-descent
// parser.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue_reply.h"
#include "codec/json/json_codec_deserializing.h"
#include "codec/json/json_decoder.h"
#include "codec/json/rd_json_categories.h"

namespace {

// Documents of the size of JSONTestSuite's files.
const std::vector<std::string>& smallDocuments() {
  static const std::vector<std::string> kDocuments = {
      R"({"asd":"sdf", "dfg":"fgh"})",
      R"([1, -0.5, 1E22, -123e-12, 0])",
      R"(["\u0060\u012a\u12AB", "\uD834\uDD1E", "€𝄞", "\"\\\/\b\f\n\r\t"])",
      R"({"a":[], "b":{}, "c":[null, true, false], "d":"中文"})",
  };
  return kDocuments;
}

const std::string& catalogue() {
  static const std::string kText = talvenor::bench::catalogueReply();
  return kText;
}

// The process's minor page faults so far.
long pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Times the parse of the text; "faults" counts the page faults of a parse
// (memory the allocator had handed back and takes again).
template <typename Parse>
void run(benchmark::State& state, const std::string& text, Parse parse) {
  const long faultsBefore = pageFaults();
  for (auto _ : state) parse(text);
  state.counters["faults"] = benchmark::Counter(static_cast<double>(pageFaults() - faultsBefore),
                                                benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

template <typename Parse>
void runSmall(benchmark::State& state, Parse parse) {
  std::size_t bytes = 0;
  for (auto _ : state)
    for (const auto& text : smallDocuments()) {
      parse(text);
      bytes += text.size();
    }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// As the codec's one-shot functions decode: a decoder made for the
// document.
void strictDecoder(const std::string& text) {
  auto value = talvenor::objectFromJSONString(text);
  if (value.isAbsent()) std::abort();
  benchmark::DoNotOptimize(value);
}

// As the HTTP client's JSON response serializer decodes replies: one
// decoder kept across documents, its cache carried over.
void strictDecoderReused(const std::string& text) {
  static talvenor::JSONDecoder decoder;
  auto value = decoder.objectWithUTF8String(text.data(), text.size());
  if (value.isAbsent()) std::abort();
  benchmark::DoNotOptimize(value);
}

void recursiveDescent(const std::string& text) {
  auto value = talvenor::JSONValue(text);
  if (value.isAbsent()) std::abort();
  benchmark::DoNotOptimize(value);
}

void rapidJsonDom(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (document.HasParseError()) std::abort();
  benchmark::DoNotOptimize(document);
}

void nlohmannJson(const std::string& text) {
  auto value = nlohmann::json::parse(text);
  benchmark::DoNotOptimize(value);
}

void BM_Catalogue_StrictDecoder(benchmark::State& s) {
  run(s, catalogue(), strictDecoder);
}
void BM_Catalogue_StrictDecoderReused(benchmark::State& s) {
  run(s, catalogue(), strictDecoderReused);
}
void BM_Catalogue_RecursiveDescent(benchmark::State& s) {
  run(s, catalogue(), recursiveDescent);
}
void BM_Catalogue_RapidJsonDom(benchmark::State& s) {
  run(s, catalogue(), rapidJsonDom);
}
void BM_Catalogue_Nlohmann(benchmark::State& s) {
  run(s, catalogue(), nlohmannJson);
}
void BM_Small_StrictDecoder(benchmark::State& s) {
  runSmall(s, strictDecoder);
}
void BM_Small_StrictDecoderReused(benchmark::State& s) {
  runSmall(s, strictDecoderReused);
}
void BM_Small_RecursiveDescent(benchmark::State& s) {
  runSmall(s, recursiveDescent);
}
void BM_Small_RapidJsonDom(benchmark::State& s) {
  runSmall(s, rapidJsonDom);
}
void BM_Small_Nlohmann(benchmark::State& s) {
  runSmall(s, nlohmannJson);
}

BENCHMARK(BM_Catalogue_StrictDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_StrictDecoderReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_RecursiveDescent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Small_StrictDecoder);
BENCHMARK(BM_Small_StrictDecoderReused);
BENCHMARK(BM_Small_RecursiveDescent);
BENCHMARK(BM_Small_RapidJsonDom);
BENCHMARK(BM_Small_Nlohmann);

}  // namespace
