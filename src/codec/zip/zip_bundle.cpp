/*
 * ZipBundle wraps minizip handles for reading and writing: opening sets a handle and password,
 * extraction and adding entries use them, and closing clears both. UnzipFileTo preflights the
 * whole archive, opens the destination through SafeDirectory, stages each entry and commits only
 * when the end of the entry list is reached; any refusal or read failure returns before commit.
 * Errors and overwrite questions go to the delegate when one is set, and the destructor closes
 * both handles.
 */
#include "codec/zip/zip_bundle.h"

#include <unzip.h>
#include <zip.h>

#include <filesystem>

#include "codec/zip/zip_reading.h"
#include "codec/zip/zip_staging.h"
#include "codec/zip/zip_writing.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/safe_path.h"

namespace talvenor {

using platform::SafeDirectory;

namespace {

// Handles are stored untyped; these casts give them back minizip's types.
unzFile reader(void* handle) {
  return static_cast<unzFile>(handle);
}
zipFile writer(void* handle) {
  return static_cast<zipFile>(handle);
}

}  // namespace

ZipBundle::~ZipBundle() {
  // Each close does nothing when no archive is open.
  UnzipCloseFile();
  CloseZipFile2();
}

void ZipBundle::report(const std::string& message) const {
  // Without a delegate, messages are dropped.
  if (auto events = delegate()) events->ErrorMessage(message);
}

bool ZipBundle::mayOverwrite(const std::string& path) const {
  auto events = delegate();
  if (!events) return true;
  // No delegate, or no answer from it, means overwrite.
  return events->OverWriteOperation(path).value_or(true);
}

// --- Reading ----------------------------------------------------------------

bool ZipBundle::UnzipOpenFile(const std::string& path) {
  // Opening closes any previous archive and clears its password.
  UnzipCloseFile();
  unzipFile_ = unzOpen64(path.c_str());
  if (!unzipFile_) return false;
  unz_global_info64 info;
  unzGetGlobalInfo64(reader(unzipFile_), &info);
  return true;
}

bool ZipBundle::UnzipOpenFile(const std::string& path, const std::string& password) {
  const bool opened = UnzipOpenFile(path);
  // Set after opening because the close inside UnzipOpenFile clears it; stored even when opening
  // failed.
  password_ = password;
  return opened;
}

bool ZipBundle::UnzipCloseFile() {
  password_.clear();
  if (!unzipFile_) return true;
  const int status = unzClose(reader(unzipFile_));
  // The handle is dropped whatever the close returned.
  unzipFile_ = nullptr;
  return status == UNZ_OK;
}

bool ZipBundle::UnzipFileTo(const std::string& folder, bool overWrite) {
  unzFile archive = reader(unzipFile_);
  if (!archive) return false;
  const ZipExtractionLimits limits = ZipExtractionLimits::current();
  // An empty password means none.
  const char* password = password_.empty() ? nullptr : password_.c_str();

  // Nothing is written unless every entry may be.
  const zip_reading::Preflight preflight = zip_reading::preflightArchive(archive, limits, false, password);
  if (preflight.refusal != zip_reading::Refusal::None) {
    report(preflight.description());
    return false;
  }
  std::vector<std::string> madeFolders;
  std::unique_ptr<SafeDirectory> root = ZipStaging::openDestination(folder, &madeFolders);
  if (!root) {
    report("Error occurs");
    return false;
  }
  // Files take their final names only once every entry is out and whole;
  // an extraction that fails leaves nothing behind.
  ZipStaging staging(*root, std::move(madeFolders));
  // One budget for all entries, reduced by each copy; running out ends extraction as TooLarge.
  std::uint64_t budget = limits.maxTotalBytes;

  // This failure is only reported; the open below then fails and the run ends at the final report.
  if (unzGoToFirstFile(archive) != UNZ_OK) report("Failed");
  for (;;) {
    // An encrypted entry opens only with its password.
    ZipEntryReader reader(archive);
    // An entry that cannot be opened, for example with a wrong password, ends the loop without
    // commit.
    if (!reader.open(password)) break;

    std::optional<zip_reading::Entry> entry = zip_reading::currentEntry(archive);
    if (!entry) {
      report("Error occurs while getting file info");
      return false;
    }
    // Checked by the preflight; a name that fails here ends extraction.
    std::optional<platform::SafeRelativePath> path = platform::safeRelativePathForEntryName(entry->name);
    if (!path) {
      report(zip_reading::Preflight{zip_reading::Refusal::UnsafeName, entry->name}.description());
      return false;
    }
    // Used only to ask the delegate about overwriting.
    const std::string fullPath = (std::filesystem::path(folder) / path->joined()).string();

    if (path->isDirectory) {
      // A directory entry only creates its staged folder.
      staging.folder(path->components);
    } else if (auto parent = staging.folder(path->parentComponents())) {
      const std::string& leaf = path->components.back();
      // A new file is always written; an existing one only with overWrite or the delegate's
      // consent, which is asked only when overWrite is false.
      if (!parent->exists(leaf) || overWrite || mayOverwrite(fullPath)) {
        // A file that cannot be created (a link or a folder in its place)
        // is skipped when the staged files take their names.
        if (std::unique_ptr<platform::SafeFile> file = staging.stageFile(*parent, path->parentComponents(), leaf)) {
          const zip_reading::CopyResult copied = zip_reading::copyCurrentEntry(reader, *file, &budget);
          file->close();
          // A write failure moves on like a complete copy; read failures and an exhausted budget
          // end extraction uncommitted.
          switch (copied) {
            case zip_reading::CopyResult::ReadFailed:
              report("Failed to reading zip file");
              report(zip_reading::Preflight{zip_reading::Refusal::Damaged, entry->name}.description());
              return false;
            case zip_reading::CopyResult::OverBudget:
              report(zip_reading::Preflight{zip_reading::Refusal::TooLarge, entry->name}.description());
              return false;
            case zip_reading::CopyResult::Complete:
            case zip_reading::CopyResult::WriteFailed:
              break;
          }
          // Set only when the entry's date converts.
          if (auto date = zip_reading::dateFromTmUnz(entry->info.tmu_date)) staging.setDateOfLastStaged(*parent, *date);
        }
      }
    }

    // Closed before moving to the next entry.
    reader.close();
    // Any status other than UNZ_OK, the normal end of the list included, commits and returns true.
    if (unzGoToNextFile(archive) != UNZ_OK) {
      staging.commit();
      return true;
    }
  }
  // Reached only when an entry cannot be opened; the staging is dropped uncommitted.
  report("Error occurs");
  return false;
}

// --- Writing ----------------------------------------------------------------

bool ZipBundle::CreateZipFile2(const std::string& path) {
  CloseZipFile2();
  // APPEND_STATUS_CREATE makes a new archive at the path rather than appending.
  zipFile_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  return zipFile_ != nullptr;
}

bool ZipBundle::CreateZipFile2(const std::string& path, const std::string& password) {
  const bool created = CreateZipFile2(path);
  // As for reading, stored even when creating failed.
  password_ = password;
  return created;
}

bool ZipBundle::addFileToZip(const std::string& file, const std::string& newname) {
  zipFile archive = writer(zipFile_);
  if (!archive) return false;
  std::optional<platform::Data> contents = platform::FileManager::defaultManager().contentsAtPath(file);
  // A file that cannot be read adds nothing.
  if (!contents) return false;
  // Zero-filled, so the entry's date fields stay zero unless the file's date is found.
  zip_fileinfo info{};
  if (auto modified = zip_writing::modificationDateOfFile(file)) zip_writing::setZipDate(info, *modified);
  return zip_writing::addEntry(archive, newname, info, *contents, password_.c_str());
}

bool ZipBundle::CloseZipFile2() {
  password_.clear();
  if (!zipFile_) return true;
  // Closed with no archive comment; the handle is dropped whatever the status.
  const int status = zipClose(writer(zipFile_), nullptr);
  zipFile_ = nullptr;
  return status == ZIP_OK;
}

// 1 January 1980 is where the zip date range starts; a default Date comes back if the calendar
// cannot build it.
platform::Date ZipBundle::Date1980() {
  platform::DateComponents components;
  components.year = 1980;
  components.month = 1;
  components.day = 1;
  return platform::Calendar::currentCalendar().dateFromComponents(components).value_or(platform::Date());
}

}  // namespace talvenor
