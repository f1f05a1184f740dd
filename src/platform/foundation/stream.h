// Byte streams: input from a file or from bytes in memory, output to a file
// (truncating or appending) or to memory, with the platform's status and
// error model. Stream, InputStream and OutputStream are designed for
// subclassing (the network layer supplies streams of its own); the factories
// below give the file and memory kinds.
//
// A delegate may be set now; delivering its events from a run loop is left
// to the run-loop layer, which will schedule streams there. Until then the
// streams here are used by polling (read/write until done).
//
// Thread safety: a stream belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

enum class StreamStatus { NotOpen, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

// Bit values as the platform numbers them.
enum class StreamEvent : unsigned {
  None = 0,
  OpenCompleted = 1u << 0,
  HasBytesAvailable = 1u << 1,
  HasSpaceAvailable = 1u << 2,
  ErrorOccurred = 1u << 3,
  EndEncountered = 1u << 4,
};

class Stream;

class StreamDelegate {
 public:
  virtual ~StreamDelegate() = default;
  virtual void streamHandleEvent(Stream& stream, StreamEvent event) = 0;
};

class Stream {
 public:
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Opening a stream that is not NotOpen does nothing. A failed open leaves
  // the stream in Error with streamError() set.
  virtual void open() = 0;
  virtual void close() = 0;

  StreamStatus streamStatus() const { return status_; }
  // The error that put the stream in Error; null otherwise.
  const ErrorRef& streamError() const { return error_; }

  // Not retained: the delegate must outlive its use by the stream.
  void setDelegate(std::weak_ptr<StreamDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<StreamDelegate> delegate() const { return delegate_.lock(); }

 protected:
  Stream() = default;
  void setStatus(StreamStatus status) { status_ = status; }
  // Moves the stream to Error with a POSIX-domain error for `posixError`.
  void failWithPosixError(int posixError);
  void failWithError(ErrorRef error);
  // Whether reads or writes may go ahead now.
  bool isOpenForTransfer() const;

 private:
  StreamStatus status_ = StreamStatus::NotOpen;
  ErrorRef error_;
  std::weak_ptr<StreamDelegate> delegate_;
};

class InputStream : public Stream {
 public:
  // A stream over a copy of `data`.
  static std::shared_ptr<InputStream> inputStreamWithData(Data data);
  // A stream over the file at `path`; a missing file shows at open().
  static std::shared_ptr<InputStream> inputStreamWithFileAtPath(const std::string& path);

  // Reads up to maxLength bytes into buffer. Returns the count read, 0 at
  // the end (the status becomes AtEnd), or -1 on an error or when the
  // stream is not open.
  virtual long read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  // Whether a read may give bytes now (true until the end has been seen).
  virtual bool hasBytesAvailable() const = 0;
};

class OutputStream : public Stream {
 public:
  // A stream gathering its bytes in memory; see dataWrittenToMemory.
  static std::shared_ptr<OutputStream> outputStreamToMemory();
  // A stream into the file at `path`, created when missing; `append` keeps
  // the old contents, else the file is truncated at open().
  static std::shared_ptr<OutputStream> outputStreamToFileAtPath(const std::string& path, bool append);

  // Writes up to length bytes. Returns the count written, or -1 on an error
  // or when the stream is not open.
  virtual long write(const std::uint8_t* buffer, std::size_t length) = 0;
  virtual bool hasSpaceAvailable() const = 0;
  // The bytes a memory stream has gathered (its
  // NSStreamDataWrittenToMemoryStreamKey property); nullopt for other kinds.
  virtual std::optional<Data> dataWrittenToMemory() const { return std::nullopt; }
  // Where the next byte goes in a file stream: the bytes written since
  // open, after the old contents when appending (its
  // NSStreamFileCurrentOffsetKey property); nullopt for other kinds.
  virtual std::optional<long long> fileCurrentOffset() const { return std::nullopt; }
  // Drops every byte the stream holds so that the next write goes to its
  // first byte (a file is emptied, the contents it was opened with
  // included). False when the stream is not open or cannot start again;
  // the kinds here can, once open.
  virtual bool rewindToStart() { return false; }
};

}  // namespace talvenor::platform
