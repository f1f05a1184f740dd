// How long the property-list reader takes over lists that stand for far
// more than they hold (arrays referring twice to the next, one string
// referred to again and again, in a property list and in a keyed archive)
// and over one long flat array; and how long the keyed unarchiver takes
// over a long flat array and over one string referred to again and again.
// A refused list should be answered in time linear in its bytes. Run by hand:
// build/bench/bench/bench_property_list_hostile.
//
// Reading: as the levels or references of the first three grow, their
// bytes grow by a few bytes a step (13 a level, 4 a reference: the
// doubling arrays stay under half a kilobyte, BM_SharedString at most
// doubles, the keyed archive stays near its 4 MB string), while what they
// stand for doubles with every level or grows by a whole string with every
// reference. Their times should follow the bytes and stay nearly flat, not
// follow what the lists stand for. BM_FlatArray, whose bytes and values
// both grow with its count, shows what linear growth looks like; so should
// BM_KeyedArchiveFlatArray and BM_KeyedArchiveSharedReferences, whose
// elements are decoded one by one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/property_list.h"

namespace {

using talvenor::platform::Data;
using talvenor::platform::KeyedUnarchiver;
using talvenor::platform::PropertyListFormat;
using talvenor::platform::PropertyListMutability;
using talvenor::platform::PropertyListSerialization;

// A binary property list built object by object (four-byte references),
// so that containers may refer to one object many times.
class List {
 public:
  using Index = std::uint32_t;
  Index add(std::vector<std::uint8_t> bytes) {
    objects_.push_back(std::move(bytes));
    return static_cast<Index>(objects_.size() - 1);
  }
  Index string(const std::string& text) { return add(counted(0x5, text.size(), {text.begin(), text.end()})); }
  Index integer(std::uint32_t value) { return add(withIndex({0x12}, value)); }
  Index uid(std::uint32_t value) { return add(withIndex({0x83}, value)); }
  Index array(const std::vector<Index>& items) {
    std::vector<std::uint8_t> refs;
    for (Index item : items) refs = withIndex(std::move(refs), item);
    return add(counted(0xA, items.size(), refs));
  }
  Index dictionary(const std::vector<std::pair<Index, Index>>& entries) {
    std::vector<std::uint8_t> refs;
    for (const auto& entry : entries) refs = withIndex(std::move(refs), entry.first);
    for (const auto& entry : entries) refs = withIndex(std::move(refs), entry.second);
    return add(counted(0xD, entries.size(), refs));
  }
  Data bytes(Index top) const {
    std::vector<std::uint8_t> out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint8_t> table;
    for (const auto& object : objects_) {
      table = withIndex(std::move(table), static_cast<Index>(out.size()));
      out.insert(out.end(), object.begin(), object.end());
    }
    const auto tableOffset = out.size();
    out.insert(out.end(), table.begin(), table.end());
    std::vector<std::uint8_t> trailer(32, 0);
    trailer[6] = 4;
    trailer[7] = 4;
    for (int k = 0; k < 8; ++k) {
      trailer[8 + k] = static_cast<std::uint8_t>(objects_.size() >> (56 - 8 * k));
      trailer[16 + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(top) >> (56 - 8 * k));
      trailer[24 + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(tableOffset) >> (56 - 8 * k));
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return Data(out.begin(), out.end());
  }

 private:
  static std::vector<std::uint8_t> withIndex(std::vector<std::uint8_t> out, Index index) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(index >> shift));
    return out;
  }
  static std::vector<std::uint8_t> counted(std::uint8_t kind, std::size_t count, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    if (count < 15) {
      out.push_back(static_cast<std::uint8_t>(kind << 4 | count));
    } else {
      out = withIndex({static_cast<std::uint8_t>(kind << 4 | 0xF), 0x12}, static_cast<Index>(count));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  std::vector<std::vector<std::uint8_t>> objects_;
};

void readAndWriteBack(benchmark::State& state, const Data& bytes) {
  for (auto _ : state) {
    auto value = PropertyListSerialization::propertyListWithData(bytes, PropertyListMutability::MutableContainers);
    if (!value.isAbsent()) benchmark::DoNotOptimize(PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::Binary));
  }
}

// `levels` arrays, each holding two references to the next: array i is
// object i, and the last one refers to the string after it.
void BM_DoublingArrays(benchmark::State& state) {
  List list;
  const auto levels = static_cast<std::uint32_t>(state.range(0));
  for (std::uint32_t i = 0; i < levels; ++i) list.array({i + 1, i + 1});
  list.string("shared");
  readAndWriteBack(state, list.bytes(0));
}
BENCHMARK(BM_DoublingArrays)->Arg(14)->Arg(16)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

// One 64 KB string referred to `references` times.
void BM_SharedString(benchmark::State& state) {
  List list;
  const auto text = list.string(std::string(64u << 10, 's'));
  readAndWriteBack(state, list.bytes(list.array(std::vector<List::Index>(state.range(0), text))));
}
BENCHMARK(BM_SharedString)->Arg(256)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond);

// The bytes of a keyed archive with the object table `objects` ("$null"
// first) whose root is entry `root`.
Data keyedArchive(List& list, const std::vector<List::Index>& objects, std::uint32_t root) {
  const auto table = list.array(objects);
  const auto top = list.dictionary({{list.string("root"), list.uid(root)}});
  return list.bytes(list.dictionary({{list.string("$archiver"), list.string("NSKeyedArchiver")},
                                     {list.string("$version"), list.integer(100000)},
                                     {list.string("$top"), top},
                                     {list.string("$objects"), table}}));
}

// A keyed archive whose root is a short string, with an unused array of
// `references` references to one 4 MB string.
void BM_KeyedArchiveSharedString(benchmark::State& state) {
  List list;
  const auto null = list.string("$null");
  const auto root = list.string("root");
  const auto large = list.string(std::string(4u << 20, 'L'));
  const auto unused = list.array(std::vector<List::Index>(state.range(0), large));
  const Data archive = keyedArchive(list, {null, root, large, unused}, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveObjectWithData(archive, {}));
  }
}
BENCHMARK(BM_KeyedArchiveSharedString)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// A keyed archive whose root is an NSArray (entry 2, its class record
// entry 1) of `count` elements: references to the strings from entry 3 on,
// entry 3 + i for element i, or all to entry 3 when `shared`. Read with a
// bound on objects that lets it decode whole.
Data keyedArchiveOfArray(std::uint32_t count, bool shared) {
  List list;
  const auto record = list.dictionary({{list.string("$classname"), list.string("NSArray")},
                                       {list.string("$classes"), list.array({list.string("NSArray"), list.string("NSObject")})}});
  std::vector<List::Index> entries{list.string("$null"), record, 0};
  std::vector<List::Index> references;
  for (std::uint32_t i = 0; i < (shared ? 1 : count); ++i) {
    entries.push_back(list.string("item " + std::to_string(i)));
    references.push_back(list.uid(3 + i));
  }
  if (shared) references.assign(count, references.front());
  entries[2] = list.dictionary({{list.string("$class"), list.uid(1)}, {list.string("NS.objects"), list.array(references)}});
  return keyedArchive(list, entries, 2);
}

void unarchiveWhole(benchmark::State& state, const Data& archive, std::size_t objects) {
  talvenor::platform::UnarchiveOptions options;
  options.maxObjects = objects;
  for (auto _ : state) {
    auto root = KeyedUnarchiver::unarchiveObjectWithData(archive, options);
    if (!root.isArray()) state.SkipWithError("the archive did not decode");
    benchmark::DoNotOptimize(root);
  }
}

// `count` strings, each referred to once.
void BM_KeyedArchiveFlatArray(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  unarchiveWhole(state, keyedArchiveOfArray(count, false), count + 3);
}
BENCHMARK(BM_KeyedArchiveFlatArray)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// One string referred to `count` times.
void BM_KeyedArchiveSharedReferences(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  unarchiveWhole(state, keyedArchiveOfArray(count, true), count + 1);
}
BENCHMARK(BM_KeyedArchiveSharedReferences)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// One flat array of `count` integers, none shared.
void BM_FlatArray(benchmark::State& state) {
  List list;
  std::vector<List::Index> items;
  for (std::int64_t i = 0; i < state.range(0); ++i) items.push_back(list.integer(static_cast<std::uint32_t>(i)));
  const Data bytes = list.bytes(list.array(items));
  for (auto _ : state) {
    benchmark::DoNotOptimize(PropertyListSerialization::propertyListWithData(bytes, PropertyListMutability::Immutable));
  }
}
BENCHMARK(BM_FlatArray)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace
