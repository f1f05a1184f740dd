// ZipBundle: the application's zip archive wrapper over minizip. Its
// reading half extracts a downloaded bank package part into a bank folder;
// its writing half makes an archive from files, optionally with the
// traditional PKWARE password.
//
// Extraction is guarded: entry names are checked before anything is
// written (no absolute names, drive prefixes, ".." or empty components;
// "\" separators become "/"), nothing is written through a symbolic link,
// and an archive whose entries or total size pass the extraction limits is
// refused. Every entry stops at its declared size, and one whose data ends
// short of it or fails its CRC-32 fails the extraction. Files are written
// under temporary names and take their own only when all are out: an
// extraction that answers NO leaves nothing behind.
//
// Thread safety: none; an instance is used by one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace talvenor {

// The delegate's optional messages: a missing answer to
// OverWriteOperation counts as YES.
class ZipBundleEvents {
 public:
  virtual ~ZipBundleEvents() = default;
  virtual void ErrorMessage(const std::string& /*message*/) {}
  // Whether the existing file at `path` may be replaced; nullopt when the
  // delegate does not answer.
  virtual std::optional<bool> OverWriteOperation(const std::string& /*path*/) { return std::nullopt; }
};

class ZipBundle final {
 public:
  ZipBundle() = default;
  ZipBundle(const ZipBundle&) = delete;
  ZipBundle& operator=(const ZipBundle&) = delete;
  // Closes an archive still open for reading or writing.
  ~ZipBundle();

  // Not retained.
  void setDelegate(std::weak_ptr<ZipBundleEvents> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ZipBundleEvents> delegate() const { return delegate_.lock(); }

  // Opens an archive for reading; YES when it opened.
  bool UnzipOpenFile(const std::string& path);
  bool UnzipOpenFile(const std::string& path, const std::string& password);
  // Extracts every entry below `folder` (made when missing). Existing files
  // are replaced when `overWrite` is set or the delegate allows it.
  bool UnzipFileTo(const std::string& folder, bool overWrite);
  // Forgets the password and closes the reading archive; YES when there
  // was none or it closed cleanly.
  bool UnzipCloseFile();

  // Creates a new archive at `path` (replacing a file there).
  bool CreateZipFile2(const std::string& path);
  bool CreateZipFile2(const std::string& path, const std::string& password);
  // Adds the file at `file` under the entry name `newname`, dated with the
  // file's modification date.
  bool addFileToZip(const std::string& file, const std::string& newname);
  // Forgets the password and closes the writing archive.
  bool CloseZipFile2();

  // 1980-01-01 00:00:00 in the Gregorian calendar and the device's zone.
  static platform::Date Date1980();

 private:
  void report(const std::string& message) const;
  bool mayOverwrite(const std::string& path) const;

  void* zipFile_ = nullptr;    // minizip writer handle
  void* unzipFile_ = nullptr;  // minizip reader handle
  std::string password_;       // empty means none
  std::weak_ptr<ZipBundleEvents> delegate_;
};

}  // namespace talvenor
