/*
 * Implements the four stream kinds behind the factories: reading from a Data copy or a file
 * descriptor, and writing to a growing Data or a file descriptor. Each kind drives the status the
 * base Stream keeps: open() moves NotOpen to Open, a zero-byte result on a nonzero request moves
 * to AtEnd, close() moves to Closed, and a POSIX failure moves to Error with streamError() set.
 * Reads and writes return -1 unless isOpenForTransfer() holds, so a stream must be opened first
 * and cannot be reopened after close.
 */
#include "platform/foundation/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foundation/cocoa_error.h"

namespace talvenor::platform {
namespace {

class MemoryInputStream final : public InputStream {
 public:
  explicit MemoryInputStream(Data data) : data_(std::move(data)) {}
  void open() override {
    if (streamStatus() == StreamStatus::NotOpen) setStatus(StreamStatus::Open);
  }
  void close() override { setStatus(StreamStatus::Closed); }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (!isOpenForTransfer()) return -1;
    // Takes at most what remains: with 10 bytes, offset 8 and maxLength 4, two bytes are copied
    // and the next read returns 0.
    std::size_t count = std::min(maxLength, data_.size() - offset_);
    if (count > 0) std::memcpy(buffer, data_.data() + offset_, count);
    offset_ += count;
    // A zero-length request is not taken as the end, so it never moves the status to AtEnd.
    if (count == 0 && maxLength > 0) setStatus(StreamStatus::AtEnd);
    return static_cast<long>(count);
  }
  bool hasBytesAvailable() const override { return isOpenForTransfer() && offset_ < data_.size(); }

 private:
  Data data_;
  std::size_t offset_ = 0;
};

class FileInputStream final : public InputStream {
 public:
  explicit FileInputStream(std::string path) : path_(std::move(path)) {}
  ~FileInputStream() override { closeFile(); }
  void open() override {
    if (streamStatus() != StreamStatus::NotOpen) return;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // The open failure goes through failWithPosixError, leaving fd_ at -1 and the status at Error.
    if (fd_ < 0) return failWithPosixError(errno);
    setStatus(StreamStatus::Open);
  }
  void close() override {
    closeFile();
    setStatus(StreamStatus::Closed);
  }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (!isOpenForTransfer()) return -1;
    // Once the end has been seen the descriptor is not read again.
    if (streamStatus() == StreamStatus::AtEnd) return 0;
    ssize_t n;
    // Reads interrupted by a signal are retried; any other failure moves the stream to Error.
    do {
      n = ::read(fd_, buffer, maxLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failWithPosixError(errno);
      return -1;
    }
    if (n == 0 && maxLength > 0) setStatus(StreamStatus::AtEnd);
    return static_cast<long>(n);
  }
  bool hasBytesAvailable() const override {
    // A file stream cannot tell before reading whether bytes remain, so it answers true until a
    // read has hit the end.
    return isOpenForTransfer() && streamStatus() != StreamStatus::AtEnd;
  }

 private:
  void closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
};

class MemoryOutputStream final : public OutputStream {
 public:
  void open() override {
    if (streamStatus() == StreamStatus::NotOpen) setStatus(StreamStatus::Open);
  }
  void close() override { setStatus(StreamStatus::Closed); }
  long write(const std::uint8_t* buffer, std::size_t length) override {
    if (!isOpenForTransfer()) return -1;
    // Every byte is taken, so a memory stream never writes short.
    data_.insert(data_.end(), buffer, buffer + length);
    return static_cast<long>(length);
  }
  bool hasSpaceAvailable() const override { return isOpenForTransfer(); }
  std::optional<Data> dataWrittenToMemory() const override { return data_; }
  bool rewindToStart() override {
    if (!isOpenForTransfer()) return false;
    data_.clear();
    return true;
  }

 private:
  Data data_;
};

class FileOutputStream final : public OutputStream {
 public:
  FileOutputStream(std::string path, bool append) : path_(std::move(path)), append_(append) {}
  ~FileOutputStream() override { closeFile(); }
  void open() override {
    if (streamStatus() != StreamStatus::NotOpen) return;
    // New files get mode 0644 as masked by the umask; O_APPEND makes every write land at the
    // current end.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append_ ? O_APPEND : O_TRUNC);
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) return failWithPosixError(errno);
    struct stat info {};
    // Appending to a 100-byte file starts the offset at 100; if fstat fails it starts at 0.
    offset_ = append_ && ::fstat(fd_, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    setStatus(StreamStatus::Open);
  }
  void close() override {
    // Closing after an error replaces the Error status with Closed while streamError() keeps the
    // error.
    closeFile();
    setStatus(StreamStatus::Closed);
  }
  long write(const std::uint8_t* buffer, std::size_t length) override {
    if (!isOpenForTransfer()) return -1;
    ssize_t n;
    do {
      n = ::write(fd_, buffer, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failWithPosixError(errno);
      return -1;
    }
    // A write may be partial; only the n bytes actually written advance the offset.
    offset_ += n;
    return static_cast<long>(n);
  }
  bool hasSpaceAvailable() const override { return isOpenForTransfer(); }
  std::optional<long long> fileCurrentOffset() const override { return offset_; }
  bool rewindToStart() override {
    if (!isOpenForTransfer()) return false;
    // Truncating before seeking empties the file even when appending; with O_APPEND the next write
    // then lands at the new end, byte 0.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
      failWithPosixError(errno);
      return false;
    }
    offset_ = 0;
    return true;
  }

 private:
  void closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  bool append_;
  int fd_ = -1;
  long long offset_ = 0;  // bytes before the next write
};

}  // namespace

void Stream::failWithPosixError(int posixError) {
  failWithError(Error::make(std::string(NSPOSIXErrorDomain), posixError, std::strerror(posixError)));
}

void Stream::failWithError(ErrorRef error) {
  error_ = std::move(error);
  status_ = StreamStatus::Error;
}

bool Stream::isOpenForTransfer() const {
  switch (status_) {
    case StreamStatus::Open:
    case StreamStatus::Reading:
    case StreamStatus::Writing:
    // AtEnd still counts as open, so further reads return 0 rather than -1.
    case StreamStatus::AtEnd:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<InputStream> InputStream::inputStreamWithData(Data data) {
  return std::make_shared<MemoryInputStream>(std::move(data));
}

std::shared_ptr<InputStream> InputStream::inputStreamWithFileAtPath(const std::string& path) {
  return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<OutputStream> OutputStream::outputStreamToMemory() { return std::make_shared<MemoryOutputStream>(); }

std::shared_ptr<OutputStream> OutputStream::outputStreamToFileAtPath(const std::string& path, bool append) {
  return std::make_shared<FileOutputStream>(path, append);
}

}  // namespace talvenor::platform
