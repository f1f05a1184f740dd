/*
 * Extracts zip archives below a destination folder and builds new archives from files or bytes.
 * Each unzipFileAtPath overload fills in defaults and hands one Extraction object the work. That
 * object opens the archive, refuses it up front when the preflight fails, then walks the entries
 * in archive order and places each one through a staging area. The staging is committed only if
 * every entry succeeded and rolled back otherwise, and the dates gathered along the way are
 * applied last. For writing, an instance must call open, then any number of writes, then close;
 * writing or closing before open raises, and so does a second open.
 */
#include "codec/zip/zip_utility.h"

#include <unzip.h>
#include <zip.h>

#include <filesystem>
#include <optional>

#include "codec/zip/zip_reading.h"
#include "codec/zip/zip_staging.h"
#include "codec/zip/zip_writing.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/safe_path.h"

namespace talvenor {

using platform::Error;
using platform::ErrorRef;
using platform::SafeDirectory;

namespace {

// Does nothing when the caller passed no error slot, so each failure path can call it without
// checking.
void setError(ErrorRef* out, long code, const std::string& description) {
  if (out) *out = Error::make(kZipUtilityErrorDomain, code, description);
}

// Copies minizip's entry header into the struct the delegate sees; every field but the two sizes
// and the name is cast to 32 bits.
ZipEntryInfo entryInfoOf(const zip_reading::Entry& entry) {
  ZipEntryInfo info;
  info.version = static_cast<std::uint32_t>(entry.info.version);
  info.versionNeeded = static_cast<std::uint32_t>(entry.info.version_needed);
  info.flag = static_cast<std::uint32_t>(entry.info.flag);
  info.compressionMethod = static_cast<std::uint32_t>(entry.info.compression_method);
  info.dosDate = static_cast<std::uint32_t>(entry.info.dosDate);
  info.crc = static_cast<std::uint32_t>(entry.info.crc);
  info.compressedSize = entry.info.compressed_size;
  info.uncompressedSize = entry.info.uncompressed_size;
  info.internalAttributes = static_cast<std::uint32_t>(entry.info.internal_fa);
  info.externalAttributes = static_cast<std::uint32_t>(entry.info.external_fa);
  info.name = entry.name;
  return info;
}

// A path whose modification date is set again once every entry is out, so
// that folders keep their archived dates after their files were written.
struct DatedPath {
  // The path below the destination root; the last component is the item to date and the rest name
  // its parent folder.
  std::vector<std::string> components;
  platform::Date date;
};

// Runs one extraction; the class operations only supply defaults.
class Extraction final {
 public:
  // Keeps references to the caller's path strings, and password_ points into the caller's string,
  // so the object must not outlive the call; an empty password becomes null.
  Extraction(const std::string& archivePath, const std::string& destination, bool overwrite,
             const std::string& password, ZipUtilityDelegate* delegate, const ZipExtractionLimits& limits)
      : archivePath_(archivePath),
        destination_(destination),
        overwrite_(overwrite),
        password_(password.empty() ? nullptr : password.c_str()),
        delegate_(delegate),
        limits_(limits) {}

  bool run(ErrorRef* error);

 private:
  // One entry; false ends the loop with the result NO.
  bool extractEntry(std::size_t index, ErrorRef* error);
  bool writeRegularFile(ZipEntryReader& reader, SafeDirectory& parent, const std::vector<std::string>& folder,
                        const std::string& leaf, const zip_reading::Entry& entry, ErrorRef* error);

  // References, not copies; unzipFileAtPath keeps the strings alive for the whole run.
  const std::string& archivePath_;
  const std::string& destination_;
  const bool overwrite_;
  const char* password_;
  ZipUtilityDelegate* delegate_;
  const ZipExtractionLimits limits_;

  // Opened by run and closed by it on every path after a successful open.
  unzFile archive_ = nullptr;
  std::unique_ptr<SafeDirectory> root_;
  // Exists only when root_ does, so extractEntry can use both without checks; the loop in run
  // never starts without root_.
  std::unique_ptr<ZipStaging> staging_;
  ZipArchiveInfo archiveInfo_;
  // Bytes still allowed across all entries together; starts at maxTotalBytes and is drawn down by
  // copyCurrentEntry.
  std::uint64_t budget_ = 0;
  // Applied after commit or rollback, in the order entries were met, so a folder's date is set
  // after the files inside it.
  std::vector<DatedPath> datedPaths_;
};

// Steps run in a fixed order: open, read the global info, move to the first entry, preflight, open
// the destination, extract, close, commit or roll back, and finally apply dates.
bool Extraction::run(ErrorRef* error) {
  archive_ = unzOpen64(archivePath_.c_str());
  if (!archive_) {
    setError(error, -1, "failed to open zip file");
    return false;
  }
  unz_global_info64 global{};
  unzGetGlobalInfo64(archive_, &global);
  archiveInfo_.numberOfEntries = global.number_entry;
  archiveInfo_.commentSize = global.size_comment;
  // An archive with no entries stops here with -2 rather than extracting nothing.
  if (unzGoToFirstFile(archive_) != UNZ_OK) {
    unzClose(archive_);
    setError(error, -2, "failed to open first file in zip file");
    return false;
  }
  budget_ = limits_.maxTotalBytes;
  // The preflight scans the whole archive before anything is written, so a refused archive never
  // touches the destination.
  const zip_reading::Preflight preflight = zip_reading::preflightArchive(archive_, limits_, true, password_);
  if (preflight.refusal != zip_reading::Refusal::None) {
    unzClose(archive_);
    // Entry-count and size refusals report -4; any other refusal, such as an unsafe name, reports
    // -3.
    const bool overLimits = preflight.refusal == zip_reading::Refusal::TooManyEntries ||
                            preflight.refusal == zip_reading::Refusal::TooLarge;
    setError(error, overLimits ? -4 : -3, preflight.description());
    return false;
  }
  std::vector<std::string> madeFolders;
  // The folders openDestination reports as made are moved into the staging.
  root_ = ZipStaging::openDestination(destination_, &madeFolders);
  // Entries take their final names only once every one is out and whole;
  // an extraction that fails leaves nothing behind.
  if (root_) staging_ = std::make_unique<ZipStaging>(*root_, std::move(madeFolders));

  if (delegate_) delegate_->zipArchiveWillUnzipArchiveAtPath(archivePath_, archiveInfo_);
  // When the destination cannot be opened, the loop never runs and run returns false without
  // setting an error, although the will-unzip message has already gone to the delegate.
  bool success = root_ != nullptr;
  // Stops at the first entry that fails, or when unzGoToNextFile reports no further entry, which
  // leaves success true after the last one.
  for (std::size_t index = 0; success; ++index) {
    success = extractEntry(index, error);
    if (!success || unzGoToNextFile(archive_) != UNZ_OK) break;
  }
  unzClose(archive_);
  if (staging_) {
    if (success) {
      staging_->commit();
    } else {
      staging_->rollBack();
    }
  }

  // Runs whether or not the extraction succeeded; any path whose parent folder cannot be opened is
  // skipped.
  if (root_) {
    for (const DatedPath& dated : datedPaths_) {
      if (dated.components.empty()) continue;
      // For components {"a","b","c.txt"} the parent is {"a","b"} and "c.txt" is dated; for a
      // directory {"a","b"} the parent is {"a"} and "b" is dated.
      std::vector<std::string> folder(dated.components.begin(), dated.components.end() - 1);
      if (auto parent = root_->openSubdirectory(folder, false)) {
        parent->setModificationDate(dated.components.back(), dated.date);
      }
    }
  }
  // The did-unzip message for the archive is sent only on success.
  if (success && delegate_) delegate_->zipArchiveDidUnzipArchiveAtPath(archivePath_, archiveInfo_, destination_);
  return success;
}

bool Extraction::extractEntry(std::size_t index, ErrorRef* error) {
  ZipEntryReader reader(archive_);
  // A failure to open or identify the entry ends the extraction without setting an error.
  if (!reader.open(password_)) return false;
  std::optional<zip_reading::Entry> entry = zip_reading::currentEntry(archive_);
  if (!entry) return false;
  const ZipEntryInfo info = entryInfoOf(*entry);
  const std::size_t total = static_cast<std::size_t>(archiveInfo_.numberOfEntries);
  if (delegate_) delegate_->zipArchiveWillUnzipFileAtIndex(index, total, archivePath_, info);

  // Entry names become checked components, and a trailing separator marks a directory.
  std::optional<platform::SafeRelativePath> path = platform::safeRelativePathForEntryName(entry->name);
  if (!path) {  // the preflight refuses these; kept as a last guard
    setError(error, -3, zip_reading::Preflight{zip_reading::Refusal::UnsafeName, entry->name}.description());
    return false;
  }
  // An entry without a date (field 0) keeps the dates the file system gives.
  const std::optional<platform::Date> date =
      info.dosDate != 0 ? zip_reading::dateFromDosDate(info.dosDate) : std::nullopt;
  // Only non-directory entries can be links.
  const bool isLink = !path->isDirectory && zip_reading::isSymbolicLinkEntry(entry->info);

  // The folder itself, or the folder that holds the file. Folders made
  // here take the entry's date; failures surface when the file is opened.
  const std::vector<std::string> folder = path->isDirectory ? path->components : path->parentComponents();
  // Checked before staging_->folder creates the folder, so only a folder made for this entry takes
  // the entry's date.
  const bool folderExisted = static_cast<bool>(root_->openSubdirectory(folder, false));
  std::unique_ptr<SafeDirectory> parent = staging_->folder(folder);
  // The root (empty folder) is never redated, so the destination keeps its own date.
  if (parent && !folderExisted && !folder.empty() && date) parent->setModificationDate("", *date);

  bool ok = true;
  // The staging call above already made the folder, so a directory entry only needs its date
  // recorded.
  if (path->isDirectory) {
    if (date) datedPaths_.push_back({path->components, *date});
  } else if (parent) {
    const std::string& leaf = path->components.back();
    // With overwrite off, an existing item is left alone and the entry still succeeds and is
    // reported to the delegate.
    if (overwrite_ || !parent->exists(leaf)) {
      if (isLink) {
        // The link target is read, up to 4096 bytes, and checked against the depth of the link's
        // folder; for a link at a/b/link that depth is 2.
        std::optional<std::string> target = zip_reading::readCurrentEntryText(reader, 4096);
        if (!target || !platform::isSafeLinkTarget(*target, folder.size())) {
          setError(error, -3, zip_reading::Preflight{zip_reading::Refusal::UnsafeLink, entry->name}.description());
          ok = false;
        } else {
          staging_->stageLink(*parent, folder, leaf, *target);
        }
      } else {
        ok = writeRegularFile(reader, *parent, folder, leaf, *entry, error);
        // Links record no date; a file's date is recorded only after its data was written.
        if (ok && date) datedPaths_.push_back({path->components, *date});
      }
    }
  }
  reader.close();
  // The did-unzip message for the entry goes only to entries that succeeded.
  if (ok && delegate_) delegate_->zipArchiveDidUnzipFileAtIndex(index, total, archivePath_, info);
  return ok;
}

bool Extraction::writeRegularFile(ZipEntryReader& reader, SafeDirectory& parent,
                                  const std::vector<std::string>& folder, const std::string& leaf,
                                  const zip_reading::Entry& entry, ErrorRef* error) {
  // Never through a link; a file that cannot be made is passed over.
  std::unique_ptr<platform::SafeFile> file = staging_->stageFile(parent, folder, leaf);
  // A file the staging could not create is skipped and does not fail the extraction.
  if (!file) return true;
  // A write failure is passed over like a file that cannot be made; only a read failure (-5) or an
  // exhausted budget (-4) fails the extraction.
  switch (zip_reading::copyCurrentEntry(reader, *file, &budget_)) {
    case zip_reading::CopyResult::Complete:
    case zip_reading::CopyResult::WriteFailed:
      break;
    case zip_reading::CopyResult::ReadFailed:
      setError(error, -5, zip_reading::Preflight{zip_reading::Refusal::Damaged, entry.name}.description());
      return false;
    case zip_reading::CopyResult::OverBudget:
      setError(error, -4, zip_reading::Preflight{zip_reading::Refusal::TooLarge, entry.name}.description());
      return false;
  }
  // Above 0xFFFF the high 16 bits hold a Unix mode. For example, 0x81ED0000 shifted right by 16
  // gives 0x81ED, which is then masked.
  if (entry.info.external_fa > 0xFFFF) {
    file->setPermissions(static_cast<std::uint32_t>(entry.info.external_fa >> 16) & platform::kSafePermissionMask);
  }
  // Closed before dating, so no later write to the file comes after its date.
  file->close();
  // Dates the staged file now; extractEntry also records the same date for after the commit.
  if (entry.info.dosDate != 0) {
    if (auto date = zip_reading::dateFromDosDate(static_cast<std::uint32_t>(entry.info.dosDate))) {
      staging_->setDateOfLastStaged(parent, *date);
    }
  }
  return true;
}

}  // namespace

// --- Extraction -------------------------------------------------------------

bool ZipUtility::unzipFileAtPath(const std::string& path, const std::string& destination) {
  // Defaults: overwrite on, no password, no error slot, no delegate.
  return unzipFileAtPath(path, destination, true, "", nullptr, nullptr);
}

bool ZipUtility::unzipFileAtPath(const std::string& path, const std::string& destination,
                                 ZipUtilityDelegate* delegate) {
  return unzipFileAtPath(path, destination, true, "", nullptr, delegate);
}

bool ZipUtility::unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                                 const std::string& password, ErrorRef* error) {
  return unzipFileAtPath(path, destination, overwrite, password, error, nullptr);
}

bool ZipUtility::unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                                 const std::string& password, ErrorRef* error, ZipUtilityDelegate* delegate) {
  // Uses the process-wide limits.
  return unzipFileAtPath(path, destination, ZipExtractionLimits::current(), overwrite, password, error, delegate);
}

bool ZipUtility::unzipFileAtPath(const std::string& path, const std::string& destination,
                                 const ZipExtractionLimits& limits, bool overwrite, const std::string& password,
                                 ErrorRef* error, ZipUtilityDelegate* delegate) {
  // Lives only for this call, which keeps the referenced strings valid.
  Extraction extraction(path, destination, overwrite, password, delegate, limits);
  return extraction.run(error);
}

// --- Writing ----------------------------------------------------------------

bool ZipUtility::createZipFileAtPath(const std::string& path, const std::vector<std::string>& filePaths) {
  // Each file is tried even after one fails, because the write comes before && success; the result
  // is true only if open, every write and close succeeded.
  ZipUtility archive(path);
  bool success = archive.open();
  for (const std::string& file : filePaths) success = archive.writeFile(file) && success;
  return archive.close() && success;
}

bool ZipUtility::createZipFileAtPath(const std::string& path, const std::string& directoryPath) {
  ZipUtility archive(path);
  bool success = archive.open();
  auto& files = platform::FileManager::defaultManager();
  // Only regular files become entries, named by their path relative to the folder; empty folders
  // are not stored, and paths that vanish are skipped.
  for (const std::string& relative : files.subpathsAtPath(directoryPath)) {
    const std::string full = (std::filesystem::path(directoryPath) / relative).string();
    bool isDirectory = false;
    if (!files.fileExistsAtPath(full, &isDirectory) || isDirectory) continue;
    success = archive.writeFileAtPath(full, relative) && success;
  }
  return archive.close() && success;
}

// Closes a writer that was never closed; close() nulls zip_, so the handle is never closed twice.
ZipUtility::~ZipUtility() {
  if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
}

bool ZipUtility::open() {
  if (zip_) {
    throw platform::Exception(platform::NSInternalInconsistencyException,
                              "Attempting open an archive which is already open");
  }
  // APPEND_STATUS_CREATE starts a new archive at path_ rather than adding to an existing one.
  zip_ = zipOpen64(path_.c_str(), APPEND_STATUS_CREATE);
  return zip_ != nullptr;
}

bool ZipUtility::writeFile(const std::string& path) {
  // Only the last component names the entry, so "/tmp/a/report.txt" becomes "report.txt" and two
  // files with the same leaf give two entries of the same name.
  return writeFileAtPath(path, std::filesystem::path(path).filename().string());
}

bool ZipUtility::writeFileAtPath(const std::string& path, const std::string& fileName) {
  if (!zip_) {
    throw platform::Exception(platform::NSInternalInconsistencyException,
                              "Attempting to write to an archive which was never opened");
  }
  // The whole file is read into memory; an unreadable file adds nothing and returns false.
  std::optional<platform::Data> contents = platform::FileManager::defaultManager().contentsAtPath(path);
  if (!contents) return false;
  // Set before writing, so it holds the last name tried even when the write fails.
  filename_ = fileName;
  // A file without a readable modification date is dated now.
  return writeEntry(fileName, *contents, zip_writing::modificationDateOfFile(path).value_or(platform::Date::now()));
}

bool ZipUtility::writeData(const platform::Data& data, const std::string& filename) {
  if (!zip_) {
    throw platform::Exception(platform::NSInternalInconsistencyException,
                              "Attempting to write to an archive which was never opened");
  }
  filename_ = filename;
  return writeEntry(filename, data, platform::Date::now());
}

// No password is passed, so entries written here are never encrypted.
bool ZipUtility::writeEntry(const std::string& name, const platform::Data& contents, platform::Date date) {
  zip_fileinfo info{};
  zip_writing::setZipDate(info, date);
  return zip_writing::addEntry(static_cast<zipFile>(zip_), name, info, contents, nullptr);
}

bool ZipUtility::close() {
  if (!zip_) {
    throw platform::Exception(platform::NSInternalInconsistencyException,
                              "[ZipUtility] Attempting to close an archive which was never opened");
  }
  // zip_ is cleared whatever the status, so a failed close is not retried by the destructor.
  const int status = zipClose(static_cast<zipFile>(zip_), nullptr);
  zip_ = nullptr;
  return status == ZIP_OK;
}

}  // namespace talvenor
