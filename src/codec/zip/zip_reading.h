// Steps shared by the two archive wrappers when they read an archive with
// minizip: reading an entry's information and name, the check of a whole
// archive before anything is written (entry names, link targets, entry
// count and total size against the extraction limits), copying the open
// entry into a file in 4096-byte pieces under a byte budget, and entry
// dates.
//
// Thread safety: none; an archive handle is used by one thread at a time.
#pragma once

#include <unzip.h>

#include <cstdint>
#include <optional>
#include <string>

#include "codec/zip/zip_entry_reader.h"
#include "codec/zip/zip_extraction_limits.h"
#include "platform/foundation/date.h"
#include "platform/foundation/safe_path.h"

namespace talvenor::zip_reading {

// The current entry's information and its name as stored (bytes).
struct Entry {
  unz_file_info64 info{};
  std::string name;
};
std::optional<Entry> currentEntry(unzFile archive);

// The rule by which ZipUtility treats an entry as a symbolic link: stored,
// the link marker in its external attributes, and some data.
inline bool isSymbolicLinkEntry(const unz_file_info64& info) {
  return info.compression_method == 0 && (info.external_fa & 0xF000) == 0x4000 && info.compressed_size != 0;
}

// Why an archive is refused before extraction.
enum class Refusal { None, UnsafeName, UnsafeLink, TooManyEntries, TooLarge, Damaged };

struct Preflight {
  Refusal refusal = Refusal::None;
  std::string entryName;  // the entry refused, when one is to blame

  // A message naming the reason, for delegates and errors.
  std::string description() const;
};

// Walks every entry: names must make safe relative paths; with
// `checkLinks`, the targets of link entries (opened with `password` when
// given) must stay inside the destination; and the entry count and the
// declared total size must stay within the limits. Leaves the archive at
// its first entry.
Preflight preflightArchive(unzFile archive, const ZipExtractionLimits& limits, bool checkLinks, const char* password);

// How copying the open entry ended.
enum class CopyResult { Complete, ReadFailed, WriteFailed, OverBudget };

// Copies the open entry in 4096-byte pieces until a read gives 0 or less.
// Every byte counts against *budgetLeft; the copy stops before it would go
// below zero.
CopyResult copyCurrentEntry(ZipEntryReader& entry, platform::SafeFile& file, std::uint64_t* budgetLeft);

// The entry's whole data read as text (for link targets); nullopt when it
// cannot be read or is longer than `maxLength`.
std::optional<std::string> readCurrentEntryText(ZipEntryReader& entry, std::size_t maxLength);

// The date of minizip's decoded fields (month 0-11, full year) in the
// Gregorian calendar and the device's time zone.
std::optional<platform::Date> dateFromTmUnz(const tm_unz& fields);
// The date of an MS-DOS date-time field, decoded by its published layout.
std::optional<platform::Date> dateFromDosDate(std::uint32_t dosDate);

}  // namespace talvenor::zip_reading
