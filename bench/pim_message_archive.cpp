// A Pim share message holding 10 MB of file data, archived and unarchived
// through its coder (the form it takes on the shared pasteboards), against
// the same bytes written and read as a binary property list directly. The
// message nests the coder's archive inside its own, so its bytes are
// serialised and parsed twice; the difference is that nesting and the
// keyed archiver's object table.
#include <benchmark/benchmark.h>

#include "platform/foundation/property_list.h"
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

void BM_BinaryPropertyListRoundTrip(benchmark::State& state) {
  const platform::Value plist(fileData());
  for (auto _ : state) {
    auto bytes = platform::PropertyListSerialization::dataWithPropertyList(plist, platform::PropertyListFormat::Binary);
    auto back = platform::PropertyListSerialization::propertyListWithData(*bytes,
                                                                          platform::PropertyListMutability::Immutable);
    if (!back.isData()) state.SkipWithError("the bytes did not come back");
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_BinaryPropertyListRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
