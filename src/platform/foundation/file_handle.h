// A handle on an open file for reading, writing or both, with an explicit
// position, as the platform's file handles give: seek, read a number of
// bytes or to the end, write, flush to disk, close. Standard output has a
// handle too.
//
// Thread safety: a handle belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class FileHandle final {
 public:
  // nullptr when the file cannot be opened (it must exist).
  static std::unique_ptr<FileHandle> fileHandleForReadingAtPath(const std::string& path);
  static std::unique_ptr<FileHandle> fileHandleForWritingAtPath(const std::string& path);
  static std::unique_ptr<FileHandle> fileHandleForUpdatingAtPath(const std::string& path);
  // The process's standard output; closing it leaves the stream open.
  static std::unique_ptr<FileHandle> fileHandleWithStandardOutput();

  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Up to `length` bytes from the current position (fewer at the end).
  Data readDataOfLength(std::size_t length, ErrorRef* error = nullptr);
  Data readDataToEndOfFile(ErrorRef* error = nullptr);
  // Writes all of `data` at the current position.
  bool writeData(const Data& data, ErrorRef* error = nullptr);

  // The current position in bytes.
  std::uint64_t offsetInFile() const;
  // Moves to the end and answers the new position.
  std::uint64_t seekToEndOfFile();
  void seekToFileOffset(std::uint64_t offset);
  // Cuts or extends the file to `length` bytes and moves there.
  bool truncateFileAtOffset(std::uint64_t length, ErrorRef* error = nullptr);

  // Pushes written bytes to the disk.
  void synchronizeFile();
  // Closes the handle; later calls do nothing and read nothing.
  void closeFile();

 private:
  FileHandle(int fd, bool ownsDescriptor, std::string path)
      : fd_(fd), ownsDescriptor_(ownsDescriptor), path_(std::move(path)) {}
  static std::unique_ptr<FileHandle> open(const std::string& path, int flags);

  int fd_;                // -1 once closed
  bool ownsDescriptor_;  // false for standard output
  std::string path_;     // for errors; empty for standard output
};

}  // namespace talvenor::platform
