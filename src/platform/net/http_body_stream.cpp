/*
 * Implements the three body sources behind HTTPBodyStream's factories: bytes held in memory, a
 * file read piece by piece through stdio, and a wrapper around a platform input stream. Each is
 * used through open, then read until it returns 0 or -1, then close.
 */
#include "platform/net/http_body_stream.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace talvenor::platform {
namespace {

class DataBodyStream final : public HTTPBodyStream {
 public:
  explicit DataBodyStream(Data bytes) : bytes_(std::move(bytes)) {}
  // Rewinding here lets a second open send the same bytes again from the start.
  bool open() override {
    offset_ = 0;
    return true;
  }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    // offset_ never passes size(), so the subtraction cannot wrap; at the end count is 0, which
    // marks the end of the body.
    std::size_t count = std::min(maxLength, bytes_.size() - offset_);
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset_, count);
    offset_ += count;
    return static_cast<long>(count);
  }
  std::optional<std::uint64_t> length() const override { return bytes_.size(); }

 private:
  Data bytes_;
  std::size_t offset_ = 0;
};

class FileBodyStream final : public HTTPBodyStream {
 public:
  explicit FileBodyStream(std::string path) : path_(std::move(path)) {}
  ~FileBodyStream() override { close(); }
  // Closing first drops any handle from an earlier open, so a reopened file is read again from its
  // first byte.
  bool open() override {
    close();
    file_ = std::fopen(path_.c_str(), "rb");
    return file_ != nullptr;
  }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (!file_) return -1;
    std::size_t count = std::fread(buffer, 1, maxLength, file_);
    // fread returns 0 both at end of file and on error; ferror tells them apart, so end of file
    // yields 0 and a failure -1.
    if (count == 0 && std::ferror(file_)) return -1;
    return static_cast<long>(count);
  }
  void close() override {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  std::optional<std::uint64_t> length() const override {
    struct stat info {};
    // The size is read when asked, not at open; when stat fails the length is unknown.
    if (::stat(path_.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

class InputBodyStream final : public HTTPBodyStream {
 public:
  InputBodyStream(std::shared_ptr<InputStream> stream, std::optional<std::uint64_t> length)
      : stream_(std::move(stream)), length_(length) {}
  bool open() override {
    // Only a stream not yet opened is opened here; an open one is used from its current position,
    // and open fails only when the stream reports an error.
    if (stream_->streamStatus() == StreamStatus::NotOpen) stream_->open();
    return stream_->streamStatus() != StreamStatus::Error;
  }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    // A stream already at its end answers 0 without a read call on it.
    if (stream_->streamStatus() == StreamStatus::AtEnd) return 0;
    return stream_->read(buffer, maxLength);
  }
  void close() override { stream_->close(); }
  std::optional<std::uint64_t> length() const override { return length_; }
  std::shared_ptr<InputStream> sourceStream() const override { return stream_; }

 private:
  std::shared_ptr<InputStream> stream_;
  std::optional<std::uint64_t> length_;
};

}  // namespace

std::shared_ptr<HTTPBodyStream> HTTPBodyStream::fromInputStream(std::shared_ptr<InputStream> stream,
                                                                std::optional<std::uint64_t> length) {
  return std::make_shared<InputBodyStream>(std::move(stream), length);
}

std::shared_ptr<HTTPBodyStream> HTTPBodyStream::fromData(Data bytes) {
  return std::make_shared<DataBodyStream>(std::move(bytes));
}

std::shared_ptr<HTTPBodyStream> HTTPBodyStream::fromFile(std::string path) {
  return std::make_shared<FileBodyStream>(std::move(path));
}

}  // namespace talvenor::platform
