// ZipUtility: the Pim SDK's zip archive wrapper over minizip. Its class
// operations extract an archive below a destination folder (the SDK's
// script updater uses the plain form); its writing half makes archives
// from files and bytes.
//
// Extraction is guarded: every entry name is checked before anything is
// written (no absolute names, drive prefixes, ".." or empty components;
// "\" separators become "/"); a link entry is made only when its target
// stays inside the destination; nothing is written through a link;
// permissions from the archive are masked to rwxr-xr-x at most; and an
// archive whose entries or total size pass the extraction limits is
// refused. Every entry stops at its declared size, and one whose data ends
// short of it or fails its CRC-32 fails the extraction. Entries are
// written under temporary names and take their own only when all are out:
// an extraction that answers NO leaves nothing behind.
//
// Thread safety: the class operations may run on any thread, each with
// its own archive. An instance (the writing half) belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/zip/zip_extraction_limits.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace talvenor {

inline constexpr const char* kZipUtilityErrorDomain = "ZipUtilityErrorDomain";
// Codes: -1 the archive does not open, -2 its first entry does not open,
// -3 an entry was refused, -4 the archive passes the extraction limits,
// -5 an entry's data does not match its declared size or CRC-32.

// The archive-wide information handed to the delegate.
struct ZipArchiveInfo {
  std::uint64_t numberOfEntries = 0;
  std::uint64_t commentSize = 0;
};

// One entry's information as the archive stores it.
struct ZipEntryInfo {
  std::uint32_t version = 0;
  std::uint32_t versionNeeded = 0;
  std::uint32_t flag = 0;
  std::uint32_t compressionMethod = 0;
  std::uint32_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint32_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::string name;
};

// The extraction delegate; every message is optional.
class ZipUtilityDelegate {
 public:
  virtual ~ZipUtilityDelegate() = default;
  virtual void zipArchiveWillUnzipArchiveAtPath(const std::string& /*path*/, const ZipArchiveInfo& /*zipInfo*/) {}
  virtual void zipArchiveWillUnzipFileAtIndex(std::size_t /*index*/, std::size_t /*totalFiles*/,
                                              const std::string& /*archivePath*/, const ZipEntryInfo& /*fileInfo*/) {}
  virtual void zipArchiveDidUnzipFileAtIndex(std::size_t /*index*/, std::size_t /*totalFiles*/,
                                             const std::string& /*archivePath*/, const ZipEntryInfo& /*fileInfo*/) {}
  virtual void zipArchiveDidUnzipArchiveAtPath(const std::string& /*path*/, const ZipArchiveInfo& /*zipInfo*/,
                                               const std::string& /*unzippedPath*/) {}
};

class ZipUtility final {
 public:
  // --- Extraction. YES on success; NO with *error (when given) for the
  // failures listed above, or NO without one when an entry cannot be
  // opened or read.
  static bool unzipFileAtPath(const std::string& path, const std::string& destination);
  static bool unzipFileAtPath(const std::string& path, const std::string& destination, ZipUtilityDelegate* delegate);
  static bool unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                              const std::string& password, platform::ErrorRef* error);
  // REQUIRES: `delegate`, when given, outlives the call.
  static bool unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                              const std::string& password, platform::ErrorRef* error, ZipUtilityDelegate* delegate);
  // As above within `limits` instead of the process-wide ones, for callers
  // whose archives are known to be small.
  static bool unzipFileAtPath(const std::string& path, const std::string& destination,
                              const ZipExtractionLimits& limits, bool overwrite, const std::string& password,
                              platform::ErrorRef* error, ZipUtilityDelegate* delegate);

  // --- Writing.
  // An archive holding the files under their own names.
  static bool createZipFileAtPath(const std::string& path, const std::vector<std::string>& filePaths);
  // An archive holding every file below the folder, named by its path
  // relative to the folder.
  static bool createZipFileAtPath(const std::string& path, const std::string& directoryPath);

  explicit ZipUtility(std::string path) : path_(std::move(path)) {}
  ZipUtility(const ZipUtility&) = delete;
  ZipUtility& operator=(const ZipUtility&) = delete;
  ~ZipUtility();

  // Raises NSInternalInconsistencyException when already open.
  bool open();
  // Adds a file under its own name (or `fileName`), dated with its
  // modification date. Raises when the archive was never opened.
  bool writeFile(const std::string& path);
  bool writeFileAtPath(const std::string& path, const std::string& fileName);
  // Adds bytes under `filename`, dated now.
  bool writeData(const platform::Data& data, const std::string& filename);
  // Raises when the archive was never opened.
  bool close();

  const std::string& path() const { return path_; }
  const std::string& filename() const { return filename_; }

 private:
  bool writeEntry(const std::string& name, const platform::Data& contents, platform::Date date);

  std::string path_;
  std::string filename_;
  void* zip_ = nullptr;  // minizip writer handle
};

}  // namespace talvenor
