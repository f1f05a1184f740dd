// A Pim share message holding 10 MB of file data, archived and unarchived
// through its coder (the form it takes on the shared pasteboards), against
// plain libplist writing and reading the same bytes as a binary property
// list (plist_new_data, plist_to_bin, plist_from_bin and the data read in
// place with plist_get_data_ptr; nothing of the platform's property-list
// layer). The message nests the coder's archive inside its own, so its
// bytes are serialised and parsed twice; the difference is that nesting
// and the keyed archiver's object table.
//
// Run by hand: bench_pim_message_archive --benchmark_repetitions=7
// --benchmark_report_aggregates_only=true, under the application's heap
// setting (printed as "heap"). Read the median of
// BM_MessageArchiveRoundTrip divided by that of BM_PlainLibplistRoundTrip.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimArchiving.h"

namespace {

using talvenor::PimApiExtendObject;
using talvenor::PimApiMessage;
namespace platform = talvenor::platform;

constexpr std::size_t kFileBytes = 10u << 20;

const platform::Data& fileData() {
  static const platform::Data* bytes = [] {
    auto* made = new platform::Data(kFileBytes);
    for (std::size_t i = 0; i < made->size(); ++i) (*made)[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    return made;
  }();
  return *bytes;
}

void BM_MessageArchiveRoundTrip(benchmark::State& state) {
  auto message = PimApiMessage::messageWithObject(PimApiExtendObject::objectWithData(fileData(), {}, "file", "10 MB"));
  for (auto _ : state) {
    auto archive = talvenor::pim_archiving::archive(platform::Value(message));
    auto back = talvenor::pim_archiving::unarchive(*archive).asObjectOf<PimApiMessage>();
    if (!back || !back->object()) state.SkipWithError("the message did not come back");
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_MessageArchiveRoundTrip)->Unit(benchmark::kMillisecond);

void BM_PlainLibplistRoundTrip(benchmark::State& state) {
  const platform::Data& bytes = fileData();
  for (auto _ : state) {
    plist_t node = plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &binary, &length);
    plist_free(node);
    plist_t back = nullptr;
    if (binary) plist_from_bin(binary, length, &back);
    plist_to_bin_free(binary);
    uint64_t size = 0;
    const char* read = back ? plist_get_data_ptr(back, &size) : nullptr;
    if (!read || size != bytes.size()) state.SkipWithError("the bytes did not come back");
    benchmark::DoNotOptimize(read);
    plist_free(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_PlainLibplistRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
