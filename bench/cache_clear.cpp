// Measuring and clearing a Caches tree of 20,000 files the way the
// settings tab does (the two image folders' sizes, then their files, then
// every "*.zip" at any depth), against the same work done by `du -sb` and
// `find ... -delete` on an identical copy of the tree in the same run. Each
// iteration gets a fresh copy, made while the timer is paused.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "account/VC_More.h"
#include "shell/Unity.h"
#include "platform/foundation/sandbox.h"
#include "support/temporary_sandbox.h"

namespace {

namespace fs = std::filesystem;
namespace platform = talvenor::platform;

constexpr int kImages = 10000;        // in the remote image cache, one folder
constexpr int kUnusedImages = 2000;   // in "ImageCache"
constexpr int kBanks = 40;            // downloaded banks, each with parts
constexpr int kPartsPerBank = 200;    // half archives, half kept files

const std::string& pristineTree() {
  static const std::string* made = [] {
    const auto sandbox = talvenor::bench::enterTemporarySandbox();
    auto* root = new std::string(sandbox->home() + "/pristine");
    const std::string bytes(512, 'x');
    auto write = [&](const fs::path& path) {
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << bytes;
    };
    for (int i = 0; i < kImages; ++i) write(fs::path(*root) / "com.quillbarn.RemoteImageCache.default" / std::to_string(i));
    for (int i = 0; i < kUnusedImages; ++i) write(fs::path(*root) / "ImageCache" / (std::to_string(i) + ".png"));
    for (int bank = 0; bank < kBanks; ++bank) {
      for (int part = 0; part < kPartsPerBank; ++part) {
        const char* extension = part % 2 == 0 ? ".zip" : ".db";
        write(fs::path(*root) / "1001" / "downloaded" / std::to_string(bank) / ("part" + std::to_string(part) + extension));
      }
    }
    return root;
  }();
  return *made;
}

// A fresh copy of the tree to work on.
std::string freshCopy(benchmark::State& state) {
  state.PauseTiming();
  const std::string copy = fs::path(pristineTree()).parent_path() / "work";
  fs::remove_all(copy);
  fs::copy(pristineTree(), copy, fs::copy_options::recursive);
  state.ResumeTiming();
  return copy;
}

void BM_SettingsTabMeasuresAndClears(benchmark::State& state) {
  for (auto _ : state) {
    const std::string caches = freshCopy(state);
    float size = talvenor::Unity::folderSizeAtPath(caches + "/com.quillbarn.RemoteImageCache.default") +
                 talvenor::Unity::folderSizeAtPath(caches + "/ImageCache");
    benchmark::DoNotOptimize(size);
    talvenor::VC_More::removeFilesUnderFolderPath(caches + "/com.quillbarn.RemoteImageCache.default");
    talvenor::VC_More::removeFilesUnderFolderPath(caches + "/ImageCache");
    talvenor::VC_More::removeCacheBooks(caches);
  }
}

void BM_DuAndFind(benchmark::State& state) {
  for (auto _ : state) {
    const std::string caches = freshCopy(state);
    const std::string images = caches + "/com.quillbarn.RemoteImageCache.default";
    const std::string command = "du -sb '" + images + "' '" + caches + "/ImageCache' > /dev/null && find '" + images +
                                "' '" + caches + "/ImageCache' -maxdepth 1 -type f -delete && find '" + caches +
                                "' -name '*.zip' -delete";
    benchmark::DoNotOptimize(std::system(command.c_str()));
  }
}

BENCHMARK(BM_SettingsTabMeasuresAndClears)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DuAndFind)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
