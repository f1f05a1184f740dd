// Encoding speed of the codec's two JSON writers against two reference
// writers (RapidJSON's Writer and nlohmann::json's dump, from their Debian
// packages, used here only), each writing the 1 MB catalogue-like reply
// compactly from its own parser's document of it.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "catalogue_reply.h"
#include "codec/json/json_codec_deserializing.h"
#include "codec/json/json_codec_serializing.h"
#include "codec/json/rd_json_categories.h"

namespace {

// Times four JSON writers, each turning the same catalogue reply back into compact text from a
// document that its own parser builds once, outside the timed loop. The reply text is made once
// and shared through a function-local static. run drives every timed loop and reports throughput
// as iterations times the reply's byte length, so the four figures share one scale. Each loop body
// passes its output to DoNotOptimize so the writing is not dropped.
const std::string& catalogue() {
  static const std::string kText = talvenor::bench::catalogueReply();
  return kText;
}

template <typename Write>
void run(benchmark::State& state, Write write) {
  for (auto _ : state) write();
  // Throughput counts the input text's size, not the output's: 1000 iterations over 1 MB report
  // 1000 MB whatever each writer emits.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(catalogue().size()));
}

void BM_Catalogue_StrictEncoder(benchmark::State& state) {
  const talvenor::JSONCollection document(talvenor::objectFromJSONString(catalogue()));
  run(state, [&] {
    auto text = talvenor::JSONString(document);
    // A null result aborts the run, so a failed encode is never timed as a success.
    if (!text) std::abort();
    benchmark::DoNotOptimize(text);
  });
}

void BM_Catalogue_RecursiveDescentWriter(benchmark::State& state) {
  const talvenor::platform::Value document = talvenor::JSONValue(catalogue());
  run(state, [&] {
    auto text = talvenor::JSONRepresentation(document);
    if (!text) std::abort();
    benchmark::DoNotOptimize(text);
  });
}

void BM_Catalogue_RapidJsonWriter(benchmark::State& state) {
  rapidjson::Document document;
  document.Parse(catalogue().data(), catalogue().size());
  run(state, [&] {
    // A new buffer and writer are made on every pass, so each pass starts empty and its allocation
    // is part of the timing.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  });
}

void BM_Catalogue_NlohmannDump(benchmark::State& state) {
  const auto document = nlohmann::json::parse(catalogue());
  run(state, [&] {
    auto text = document.dump();
    benchmark::DoNotOptimize(text);
  });
}

BENCHMARK(BM_Catalogue_StrictEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_RecursiveDescentWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_RapidJsonWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace
