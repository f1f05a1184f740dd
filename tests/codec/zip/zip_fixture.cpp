/*
 * Builds the test archives with minizip and reads back what extraction left on disk. writeArchive
 * writes each FixtureEntry, sending password entries through the wrappers' own writer. After
 * zipClose it reads the whole file back, rewrites any falsely declared sizes and CRCs in both
 * kinds of header, and writes the file again. lyingArchives holds the table of tampered archives,
 * and prepareLyingArchive sets the process-wide extraction limits for each case, so callers must
 * save and restore ZipExtractionLimits around it. The date helpers turn a wall-clock time into a
 * DOS date-time or into a Date in the current calendar. The file helpers return nullopt for an
 * absent item, so tests can assert that nothing was written.
 */
#include "zip_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec/zip/zip_extraction_limits.h"
#include "codec/zip/zip_writing.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/file_manager.h"

namespace talvenor::testing {

namespace fs = std::filesystem;
using platform::FileManager;

// Packs the fields from high bits to low: years since 1980 in bits 25–31, month in 21–24, day in
// 16–20, hour in 11–15, minute in 5–10 and seconds halved in 0–4. For 2014-05-06 10:20:30 the
// fields are 34, 5, 6, 10, 20 and 15, which gives 1151750799. An odd second loses one second, so
// 31 becomes 15 and reads back as 30.
std::uint32_t dosDateOf(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>(year - 1980) << 25 | static_cast<std::uint32_t>(month) << 21 |
         static_cast<std::uint32_t>(day) << 16 | static_cast<std::uint32_t>(hour) << 11 |
         static_cast<std::uint32_t>(minute) << 5 | static_cast<std::uint32_t>(second / 2);
}

// Dereferences the calendar's result, so the components must form a valid date. Using the current
// calendar gives the device's time zone, which is the time zone the tests compare extracted
// modification dates against.
platform::Date localDate(int year, int month, int day, int hour, int minute, int second) {
  platform::DateComponents parts;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  return *platform::Calendar::currentCalendar().dateFromComponents(parts);
}

// zlib's CRC-32 seeded with 0, the same checksum that zip headers carry, so its result can be
// declared in a header as either a true or a false value.
std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

namespace {

// Writes value little-endian, as zip headers store it. The caller must ensure that at+3 lies
// inside bytes, because operator[] does no checking.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Rewrites the entry's declared size and CRC in every header that names
// it: local headers (CRC at 14, size at 22, name at 30) and central
// directory records (CRC at 16, size at 24, name at 46).
void declareFalsely(std::string& bytes, const FixtureEntry& entry) {
  // Offsets follow the fixed header layouts. The size patched is the uncompressed size (22 and
  // 24); the compressed size (18 and 20) is left as written.
  const struct {
    const char* signature;
    std::size_t crc, size, name;
  } records[] = {{"PK\x03\x04", 14, 22, 30}, {"PK\x01\x02", 16, 24, 46}};
  for (const auto& record : records) {
    // Visits every occurrence of each four-byte signature, stepping past the signature itself so
    // the same spot is not found again.
    for (std::size_t at = bytes.find(record.signature, 0, 4); at != std::string::npos;
         at = bytes.find(record.signature, at + 4, 4)) {
      // Matches a header to the entry by comparing entry.name.size() bytes at the name offset
      // against the entry's name.
      if (bytes.compare(at + record.name, entry.name.size(), entry.name) != 0) continue;
      // Only fields the entry sets are rewritten. For example, declaring(100) changes the size
      // alone and keeps the true CRC, and declaringCrc changes the CRC alone.
      if (entry.declaredCrc) put32(bytes, at + record.crc, *entry.declaredCrc);
      if (entry.declaredSize) put32(bytes, at + record.size, *entry.declaredSize);
    }
  }
}

}  // namespace

void writeArchive(const std::string& path, const std::vector<FixtureEntry>& entries) {
  // APPEND_STATUS_CREATE starts a new archive at path rather than adding to an existing one.
  zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(archive, nullptr) << path;
  for (const FixtureEntry& entry : entries) {
    zip_fileinfo info{};
    info.dosDate = entry.dosDate;
    // minizip takes tmz_date only when dosDate is 0. Year 1980 with mday 1, and tm_mon left at 0,
    // then gives 1 January 1980 instead of an invalid date.
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    info.external_fa = entry.externalAttributes;
    // Any non-empty password sends the entry through zip_writing::addEntry; the continue below
    // skips the minizip calls for it.
    if (!entry.password.empty()) {
      // The linked minizip cannot write standard encrypted entries; the
      // wrappers' own writer does.
      const platform::Data data(entry.data.begin(), entry.data.end());
      ASSERT_TRUE(zip_writing::addEntry(archive, entry.name, info, data, entry.password.c_str())) << entry.name;
      continue;
    }
    // Level 0 goes with method 0 (stored), and the default level with deflate. -MAX_WBITS asks for
    // the raw deflate stream that zip entries hold, with no zlib wrapper. No password and no CRC
    // are passed here.
    ASSERT_EQ(zipOpenNewFileInZip3(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                                   entry.method == 0 ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                   nullptr, 0),
              ZIP_OK)
        << entry.name;
    ASSERT_EQ(zipWriteInFileInZip(archive, entry.data.data(), static_cast<unsigned>(entry.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
  }
  ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
  // The patch pass runs only after zipClose, because the central directory records that must also
  // be rewritten exist only once the archive is closed.
  std::string bytes = *readText(path);
  for (const FixtureEntry& entry : entries) {
    if (entry.declaredSize || entry.declaredCrc) declareFalsely(bytes, entry);
  }
  // The file is written back even when no entry declares falsely, in which case its bytes are
  // unchanged.
  writeText(path, bytes);
}

std::vector<LyingArchive> lyingArchives() {
  const std::string big(5u << 20, 'z');
  const std::string text(5000, 't');
  // Every case puts this honest entry first, so a refused archive must also leave ok.txt
  // unwritten.
  const FixtureEntry honest = entry("ok.txt", "fine");
  // Each case gives its name, its entries, the password for extraction (empty for none) and,
  // optionally, maxTotalBytes, which defaults to 1 GiB. The third case lowers that cap to 1 MiB
  // while the lying entry still expands to 5 MiB.
  return {
      {"deflated, 5 MB declared as 100 bytes", {honest, entry("big.bin", big).declaring(100)}, ""},
      {"encrypted, 5 MB declared as 100 bytes",
       {honest.withPassword("pw"), entry("big.bin", big).withPassword("pw").declaring(100)},
       "pw"},
      {"encrypted, 5 MB declared as 100 bytes, under a 1 MB cap",
       {honest.withPassword("pw"), entry("big.bin", big).withPassword("pw").declaring(100)},
       "pw",
       1u << 20},
      {"stored, cut short of its declared size", {honest, entry("short.bin", text).stored().declaring(6000)}, ""},
      {"deflated, cut short of its declared size", {honest, entry("short.bin", text).declaring(6000)}, ""},
      {"stored, CRC does not match", {honest, entry("crc.bin", text).stored().declaringCrc(crcOf(text) ^ 1)}, ""},
      {"encrypted, CRC does not match",
       {honest.withPassword("pw"), entry("crc.bin", text).withPassword("pw").declaringCrc(crcOf(text) ^ 1)},
       "pw"},
  };
}

void prepareLyingArchive(const LyingArchive& archive, const std::string& path, const std::string& destination) {
  // Replaces the global limits and keeps maxEntries at 100. Callers restore their saved limits
  // after the loop.
  ZipExtractionLimits::setCurrent({.maxTotalBytes = archive.maxTotalBytes, .maxEntries = 100});
  writeArchive(path, archive.entries);
  // Empties the destination, so an earlier case's files cannot be taken for this case's output.
  fs::remove_all(destination);
}

void writeText(const std::string& path, const std::string& text) {
  // Creates missing parent folders first. Binary mode with truncation keeps the archive bytes
  // exact when a patched archive is written back.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened gives nullopt, which is how tests assert that an item is absent.
std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths come back relative to root and go into a set, so before and after snapshots compare
// regardless of listing order.
std::set<std::string> listTree(const std::string& root) {
  const auto paths = FileManager::defaultManager().subpathsAtPath(root);
  return {paths.begin(), paths.end()};
}

// Gives nullopt both when the item has no attributes and when the modification date entry is not a
// date.
std::optional<platform::Date> modificationDate(const std::string& path) {
  auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
  if (!attributes) return std::nullopt;
  const platform::Date* date = attributes->objectForKey(platform::NSFileModificationDate).asDate();
  return date ? std::optional(*date) : std::nullopt;
}

// Gives nullopt when the item has no attributes or the permissions value is not a number;
// otherwise it casts the number to unsigned.
std::optional<unsigned> permissions(const std::string& path) {
  auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
  if (!attributes) return std::nullopt;
  const platform::Value& value = attributes->objectForKey(platform::NSFilePosixPermissions);
  if (!value.isNumber()) return std::nullopt;
  return static_cast<unsigned>(value.longLongValue());
}

}  // namespace talvenor::testing
