// Archives written by the tests themselves with minizip (no binary files in
// the repository), and small file helpers for checking what extraction left
// on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace talvenor::testing {

// One entry of a fixture archive, written as given (hostile names too):
// entry("a.txt", "text").stored().withPassword("pw").dated(...).
struct FixtureEntry {
  std::string name;
  std::string data;
  int method = 8;             // 8 deflate, 0 stored
  std::string password;       // traditional PKWARE encryption when set
  std::uint32_t dosDate = 0;  // MS-DOS date-time; 0 leaves the date fields at 1980
  std::uint32_t externalAttributes = 0;
  // What the archive's headers claim instead of the truth, when set.
  std::optional<std::uint32_t> declaredSize;
  std::optional<std::uint32_t> declaredCrc;

  FixtureEntry stored() const {
    return with([](FixtureEntry& e) { e.method = 0; });
  }
  FixtureEntry withPassword(std::string p) const {
    return with([&](FixtureEntry& e) { e.password = p; });
  }
  FixtureEntry dated(std::uint32_t d) const {
    return with([&](FixtureEntry& e) { e.dosDate = d; });
  }
  FixtureEntry attributes(std::uint32_t a) const {
    return with([&](FixtureEntry& e) { e.externalAttributes = a; });
  }
  FixtureEntry declaring(std::uint32_t size) const {
    return with([&](FixtureEntry& e) { e.declaredSize = size; });
  }
  FixtureEntry declaringCrc(std::uint32_t crc) const {
    return with([&](FixtureEntry& e) { e.declaredCrc = crc; });
  }

 private:
  template <typename F>
  FixtureEntry with(F change) const {
    FixtureEntry copy = *this;
    change(copy);
    return copy;
  }
};

inline FixtureEntry entry(std::string name, std::string data = {}) {
  FixtureEntry made;
  made.name = std::move(name);
  made.data = std::move(data);
  return made;
}

// An archive whose entries' data does not match what their headers
// declare, each after an honest entry ("ok.txt") that must not be left
// behind when the archive is refused.
struct LyingArchive {
  const char* name;
  std::vector<FixtureEntry> entries;
  std::string password;
  std::uint64_t maxTotalBytes = std::uint64_t{1} << 30;
};
std::vector<LyingArchive> lyingArchives();
// Sets the archive's extraction limits, writes it to `path` and empties
// `destination`; extraction then finds nothing of an earlier case.
void prepareLyingArchive(const LyingArchive& archive, const std::string& path, const std::string& destination);

// The MS-DOS date-time of a wall-clock time.
std::uint32_t dosDateOf(int year, int month, int day, int hour, int minute, int second);
// That wall-clock time in the device's time zone.
platform::Date localDate(int year, int month, int day, int hour, int minute, int second);

// Writes the entries, then rewrites the sizes and CRCs that entries
// declare falsely in both the local headers and the central directory.
void writeArchive(const std::string& path, const std::vector<FixtureEntry>& entries);
// The CRC-32 of bytes.
std::uint32_t crcOf(const std::string& bytes);

void writeText(const std::string& path, const std::string& text);
std::optional<std::string> readText(const std::string& path);

// Every path below `root` (relative, folders and links included).
std::set<std::string> listTree(const std::string& root);

// Attributes of the item itself (links not followed).
std::optional<platform::Date> modificationDate(const std::string& path);
std::optional<unsigned> permissions(const std::string& path);

}  // namespace talvenor::testing
