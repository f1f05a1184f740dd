/*
 * Shared reading steps over a minizip handle. preflightArchive walks the whole archive through
 * currentEntry before anything is written, checking the count and the declared total size against
 * the limits, each name against the safe-path rules and, for link entries, the target text read
 * through a ZipEntryReader; it keeps the first refusal and rewinds. copyCurrentEntry and
 * readCurrentEntryText drain an opened ZipEntryReader, whose size and CRC checks show up as a
 * negative read. The date helpers turn minizip's fields or a DOS date-time into a calendar date.
 */
#include "codec/zip/zip_reading.h"

#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/format.h"

namespace talvenor::zip_reading {

using platform::Calendar;
using platform::DateComponents;

namespace {

// Entry data is copied in pieces of this size.
constexpr std::size_t kCopyPieceSize = 4096;
// Link targets longer than this are not paths anyone writes.
constexpr std::size_t kMaxLinkTargetLength = 4096;

}  // namespace

// minizip is asked twice: first for the name's length, then with a buffer one byte longer; the
// name is taken by its stored length, so zero bytes inside it are kept.
std::optional<Entry> currentEntry(unzFile archive) {
  Entry entry;
  if (unzGetCurrentFileInfo64(archive, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  std::vector<char> name(entry.info.size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(archive, &entry.info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                              0) != UNZ_OK) {
    return std::nullopt;
  }
  entry.name.assign(name.data(), entry.info.size_filename);
  return entry;
}

// None gives an empty string; the final return only covers a value outside the enumeration.
std::string Preflight::description() const {
  switch (refusal) {
    case Refusal::None:
      return "";
    case Refusal::UnsafeName:
      return platform::format("Refused the entry \"%@\": it would be written outside the destination", entryName);
    case Refusal::UnsafeLink:
      return platform::format("Refused the link \"%@\": it points outside the destination", entryName);
    case Refusal::TooManyEntries:
      return "Refused the archive: it holds more entries than allowed";
    case Refusal::TooLarge:
      return "Refused the archive: it would expand past the allowed size";
    case Refusal::Damaged:
      return platform::format(
          "Refused the entry \"%@\": its data does not match its declared size or checksum", entryName);
  }
  return "";
}

Preflight preflightArchive(unzFile archive, const ZipExtractionLimits& limits, bool checkLinks, const char* password) {
  Preflight result;
  std::uint64_t entries = 0;
  std::uint64_t totalBytes = 0;
  for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
    // Counting comes before the entry is read, so with maxEntries 2 the third entry refuses the
    // archive without its name being read or recorded.
    if (++entries > limits.maxEntries) {
      result.refusal = Refusal::TooManyEntries;
      break;
    }
    std::optional<Entry> entry = currentEntry(archive);
    if (!entry) break;  // the extraction itself reports an unreadable entry
    // These are declared sizes, not what the data would inflate to; ZipEntryReader stops every
    // entry at its declared size, so the sum bounds what reading can yield.
    totalBytes += entry->info.uncompressed_size;
    if (totalBytes > limits.maxTotalBytes) {
      result = {Refusal::TooLarge, entry->name};
      break;
    }
    std::optional<platform::SafeRelativePath> path = platform::safeRelativePathForEntryName(entry->name);
    if (!path) {
      result = {Refusal::UnsafeName, entry->name};
      break;
    }
    // Only non-folder entries that match the link rule are opened. The number of folders above the
    // link, its components less the leaf, goes to isSafeLinkTarget: a/b/link gives 2.
    if (checkLinks && !path->isDirectory && isSymbolicLinkEntry(entry->info)) {
      ZipEntryReader reader(archive);
      if (!reader.open(password)) continue;  // the extraction stops at this entry anyway
      std::optional<std::string> target = readCurrentEntryText(reader, kMaxLinkTargetLength);
      reader.close();
      if (!target || !platform::isSafeLinkTarget(*target, path->components.size() - 1)) {
        result = {Refusal::UnsafeLink, entry->name};
        break;
      }
    }
  }
  // The archive is rewound whether the walk finished, broke off or failed, so extraction starts at
  // the first entry.
  unzGoToFirstFile(archive);
  return result;
}

// ZipEntryReader returns 0 only after the declared size is reached and the CRC matches, so
// Complete means a checked entry. The budget is tested before each write: with 5000 left, a first
// 4096-byte piece leaves 904 and the next 4096-byte piece returns OverBudget unwritten.
CopyResult copyCurrentEntry(ZipEntryReader& entry, platform::SafeFile& file, std::uint64_t* budgetLeft) {
  std::vector<char> piece(kCopyPieceSize);
  for (;;) {
    const int read = entry.read(piece.data(), static_cast<unsigned>(piece.size()));
    if (read < 0) return CopyResult::ReadFailed;
    if (read == 0) return CopyResult::Complete;
    const auto length = static_cast<std::uint64_t>(read);
    if (length > *budgetLeft) return CopyResult::OverBudget;
    *budgetLeft -= length;
    if (!file.write(piece.data(), static_cast<std::size_t>(read))) return CopyResult::WriteFailed;
  }
}

// The length is tested after appending, so at most one 512-byte piece past maxLength is read
// before nullopt.
std::optional<std::string> readCurrentEntryText(ZipEntryReader& entry, std::size_t maxLength) {
  std::string text;
  char piece[512];
  for (;;) {
    const int read = entry.read(piece, sizeof piece);
    if (read < 0) return std::nullopt;
    if (read == 0) return text;
    text.append(piece, static_cast<std::size_t>(read));
    if (text.size() > maxLength) return std::nullopt;
  }
}

// tm_mon counts from 0, hence the +1.
std::optional<platform::Date> dateFromTmUnz(const tm_unz& fields) {
  DateComponents components;
  components.year = static_cast<int>(fields.tm_year);
  components.month = static_cast<int>(fields.tm_mon) + 1;
  components.day = static_cast<int>(fields.tm_mday);
  components.hour = static_cast<int>(fields.tm_hour);
  components.minute = static_cast<int>(fields.tm_min);
  components.second = static_cast<int>(fields.tm_sec);
  return Calendar::currentCalendar().dateFromComponents(components);
}

// Example: 0x58210000 has year bits 44, so 2024, month 1, day 1, 00:00:00. Seconds are stored
// halved, so only even seconds come out.
std::optional<platform::Date> dateFromDosDate(std::uint32_t dosDate) {
  DateComponents components;
  components.year = 1980 + static_cast<int>((dosDate >> 25) & 0x7F);
  components.month = static_cast<int>((dosDate >> 21) & 0x0F);
  components.day = static_cast<int>((dosDate >> 16) & 0x1F);
  components.hour = static_cast<int>((dosDate >> 11) & 0x1F);
  components.minute = static_cast<int>((dosDate >> 5) & 0x3F);
  components.second = static_cast<int>(dosDate & 0x1F) * 2;
  return Calendar::currentCalendar().dateFromComponents(components);
}

}  // namespace talvenor::zip_reading
