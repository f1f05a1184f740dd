/*
 * Writes the SDK's log lines to standard output and to a log file in the sandbox's Documents
 * folder, with secret query values masked. write builds and stamps each line, then asks logFile
 * for the handle. logFile opens the file on first use: it trims an oversized log through a
 * temporary copy, creates the file owner-only when absent and appends a header. The handle sits in
 * one process-wide slot that closeFile empties, so the next line repeats that opening.
 */
#include "sdk/PimApi/PimApiLog.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/foundation/calendar.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/file_handle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"

namespace talvenor::pim_api_log {

namespace {

using platform::FileHandle;
using platform::FileManager;

constexpr std::size_t kCopyChunk = 16384;
constexpr std::size_t kMaxSourceName = 63;
constexpr std::string_view kMark = "-PIMAPI- ";
constexpr std::array<std::string_view, 6> kSecretKeys = {"access_token", "token_key", "openid",
                                                         "serial",       "skey",      "uin"};

// Fills `millisecond` from the nanosecond part, since the components carry no millisecond field:
// 123456789 ns gives 123.
platform::DateComponents localNow(int* millisecond) {
  const platform::Date now = platform::Date::now();
  platform::DateComponents parts = platform::Calendar::currentCalendar().components(now);
  *millisecond = parts.nanosecond / 1000000;
  return parts;
}

// Shaped year-month-day:hour:minute:second:millisecond, which is 23 characters for a four-digit
// year, so the cut to 29 leaves it whole.
std::string lineStamp() {
  int millisecond = 0;
  const platform::DateComponents t = localNow(&millisecond);
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.4d-%.2d-%.2d:%.2d:%.2d:%.2d:%.3d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, millisecond);
  return std::string(text.data()).substr(0, 29);
}

std::string headerStamp() {
  int millisecond = 0;
  const platform::DateComponents t = localNow(&millisecond);
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text.data();
}

bool writeText(FileHandle& file, std::string_view text) {
  return file.writeData(platform::Data(text.begin(), text.end()));
}

// A new empty file, owner-only, replacing nothing: false when it cannot be
// made.
bool createOwnerOnly(const std::string& path) {
  return FileManager::defaultManager().writeDataOwnerOnly(platform::Data(), path);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
  if (!attributes) return std::nullopt;
  auto size = attributes->objectForKey(platform::NSFileSize);
  if (!size.isNumber()) return std::nullopt;
  return size.asNumber()->unsignedLongLongValue();
}

// Keeps the last kKeptWhenCut bytes of a log grown past kCutAbove. Leaves
// the log as it is when either file cannot be opened.
void cutBack(const std::string& logPath, const std::string& temporaryPath) {
  auto size = fileSize(logPath);
  if (!size || *size <= kCutAbove) return;
  auto source = FileHandle::fileHandleForReadingAtPath(logPath);
  auto target = source && createOwnerOnly(temporaryPath) ? FileHandle::fileHandleForWritingAtPath(temporaryPath)
                                                          : nullptr;
  if (!source || !target) {
    if (source) source->closeFile();
    FileManager::defaultManager().removeItemAtPath(temporaryPath);
    return;
  }
  // Starts kKeptWhenCut bytes before the end: a 1048577-byte log is read from offset 524289, which
  // copies its last 524288 bytes.
  source->seekToFileOffset(*size - kKeptWhenCut);
  for (;;) {
    platform::Data chunk = source->readDataOfLength(kCopyChunk);
    // Copies in kCopyChunk pieces until a read comes back empty or a write fails.
    if (chunk.empty() || !target->writeData(chunk)) break;
  }
  source->closeFile();
  target->closeFile();
  // The copy takes the log's place only after the old log is removed; when that removal fails, the
  // copy is dropped and the full log stays.
  if (FileManager::defaultManager().removeItemAtPath(logPath)) {
    FileManager::defaultManager().moveItemAtPath(temporaryPath, logPath);
  } else {
    FileManager::defaultManager().removeItemAtPath(temporaryPath);
  }
}

// The open log file; made on the first line and kept.
std::unique_ptr<FileHandle>& openFile() {
  // Allocated once and never destroyed, so the slot stays usable for lines logged during static
  // destruction.
  static std::unique_ptr<FileHandle>* file = new std::unique_ptr<FileHandle>();
  return *file;
}

FileHandle* logFile() {
  std::unique_ptr<FileHandle>& file = openFile();
  if (file) return file.get();
  const std::string documents = platform::Sandbox::current()->documents();
  const std::string logPath = platform::stringByAppendingPathComponent(documents, kFileName);
  cutBack(logPath, platform::stringByAppendingPathComponent(documents, kTemporaryFileName));
  // Returns nullptr and keeps nothing, so the next line tries to open the file again.
  if (!FileManager::defaultManager().fileExistsAtPath(logPath) && !createOwnerOnly(logPath)) return nullptr;
  file = FileHandle::fileHandleForUpdatingAtPath(logPath);
  if (!file) return nullptr;
  file->seekToEndOfFile();
  writeText(*file, "\n\n\n\n\n********** BEGIN LOG ON " + headerStamp() + " **********\n");
  return file.get();
}

// endsValue marks where a secret's value stops. startsKey lists the characters after which a key
// may begin, so "xuin=5" is not taken for "uin".
bool endsValue(char c) { return c == '&' || c == '#' || c == ' ' || c == '\n' || c == '\t' || c == '"'; }
bool startsKey(char c) { return c == '?' || c == '&' || c == '#' || c == ' ' || c == ';' || c == '"'; }

}  // namespace

std::string redacted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    // A key counts only at the text's start or after a boundary character, and only when '='
    // follows it. "a?token_key=abc&b=1" becomes "a?token_key=***&b=1", while "uin" at the very
    // end, with no '=', is copied as it is.
    if (i == 0 || startsKey(text[i - 1])) {
      for (std::string_view key : kSecretKeys) {
        if (text.substr(i, key.size()) == key && i + key.size() < text.size() && text[i + key.size()] == '=') {
          out.append(key).append("=***");
          i += key.size() + 1;
          while (i < text.size() && !endsValue(text[i])) ++i;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

void write(std::string_view sourcePath, int line, std::string_view message) {
  // Keeps only the last path component, cut to kMaxSourceName characters; an empty source leaves
  // out the name and line.
  const std::size_t slash = sourcePath.rfind('/');
  std::string_view sourceName = slash == std::string_view::npos ? sourcePath : sourcePath.substr(slash + 1);
  sourceName = sourceName.substr(0, kMaxSourceName);
  std::string body(kMark);
  if (!sourceName.empty()) body.append(sourceName).append(":").append(std::to_string(line)).append(" ");
  body.append(redacted(message)).append("\n");

  const std::string stamp = lineStamp();
  // Standard output gets a space between the stamp and the mark; the file line gets none.
  if (auto output = FileHandle::fileHandleWithStandardOutput()) writeText(*output, stamp + " " + body);
  if (FileHandle* file = logFile()) writeText(*file, stamp + body);
}

void closeFile() {
  std::unique_ptr<FileHandle>& file = openFile();
  if (file) file->closeFile();
  file.reset();
}

}  // namespace talvenor::pim_api_log
