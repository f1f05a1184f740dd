/*
 * Wraps a POSIX file descriptor. The factories open a path with O_CLOEXEC and hand back an owning
 * handle, or nullptr when open fails. Reads and writes loop over read() and write() until done,
 * retrying on EINTR, and report failures through an optional ErrorRef using fail() and
 * fileError(). After closeFile() sets the descriptor to -1, each call returns empty data or 0,
 * does nothing, or fails with EBADF.
 */
#include "platform/foundation/file_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/cocoa_error.h"

namespace talvenor::platform {

std::unique_ptr<FileHandle> FileHandle::open(const std::string& path, int flags) {
  // An empty path never reaches open(). No O_CREAT is passed, so the file must already exist.
  int fd = path.empty() ? -1 : ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileHandle>(new FileHandle(fd, true, path));
}

std::unique_ptr<FileHandle> FileHandle::fileHandleForReadingAtPath(const std::string& path) {
  return open(path, O_RDONLY);
}

std::unique_ptr<FileHandle> FileHandle::fileHandleForWritingAtPath(const std::string& path) {
  return open(path, O_WRONLY);
}

std::unique_ptr<FileHandle> FileHandle::fileHandleForUpdatingAtPath(const std::string& path) {
  return open(path, O_RDWR);
}

std::unique_ptr<FileHandle> FileHandle::fileHandleWithStandardOutput() {
  return std::unique_ptr<FileHandle>(new FileHandle(STDOUT_FILENO, false, {}));
}

FileHandle::~FileHandle() { closeFile(); }

Data FileHandle::readDataOfLength(std::size_t length, ErrorRef* error) {
  Data data;
  if (fd_ < 0) return data;
  // The buffer is sized up front and then shrunk to the bytes actually read. A read error keeps
  // the bytes gathered so far and stops.
  data.resize(length);
  std::size_t filled = 0;
  while (filled < length) {
    ssize_t n = ::read(fd_, data.data() + filled, length - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(error, fileError(errno, FileOperation::Read, path_));
      break;
    }
    // A zero-byte read is end of file, so fewer than length bytes come back.
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  data.resize(filled);
  return data;
}

Data FileHandle::readDataToEndOfFile(ErrorRef* error) {
  Data all;
  while (fd_ >= 0) {
    // The loop reads 64 KiB chunks and stops at the first empty chunk, which end of file gives, as
    // does a read error before any byte of that chunk.
    Data chunk = readDataOfLength(65536, error);
    if (chunk.empty()) break;
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  return all;
}

bool FileHandle::writeData(const Data& data, ErrorRef* error) {
  if (fd_ < 0) return fail(error, fileError(EBADF, FileOperation::Write, path_));
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd_, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(error, fileError(errno, FileOperation::Write, path_));
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t FileHandle::offsetInFile() const {
  if (fd_ < 0) return 0;
  off_t position = ::lseek(fd_, 0, SEEK_CUR);
  // A failed lseek is reported as 0, the same as the start of the file.
  return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

std::uint64_t FileHandle::seekToEndOfFile() {
  if (fd_ < 0) return 0;
  off_t position = ::lseek(fd_, 0, SEEK_END);
  return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

void FileHandle::seekToFileOffset(std::uint64_t offset) {
  if (fd_ >= 0) ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
}

bool FileHandle::truncateFileAtOffset(std::uint64_t length, ErrorRef* error) {
  if (fd_ < 0) return fail(error, fileError(EBADF, FileOperation::Write, path_));
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    return fail(error, fileError(errno, FileOperation::Write, path_));
  }
  // The position moves to the new length, so the next write lands at the cut point.
  seekToFileOffset(length);
  return true;
}

void FileHandle::synchronizeFile() {
  if (fd_ >= 0) ::fsync(fd_);
}

void FileHandle::closeFile() {
  // Standard output's descriptor stays open, but the handle still becomes closed. A second call
  // finds -1 and does nothing.
  if (fd_ >= 0 && ownsDescriptor_) ::close(fd_);
  fd_ = -1;
}

}  // namespace talvenor::platform
