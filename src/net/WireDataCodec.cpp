#include "net/WireDataCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/foundation/format.h"

namespace talvenor {

using platform::Data;
using platform::Error;
using platform::ErrorRef;
using platform::format;

namespace {

// zlib parameters: default level, deflate, 15-bit window with a gzip
// wrapper; inflate detects a zlib or gzip header by itself.
constexpr int kDeflateWindowBits = 31;
constexpr int kInflateWindowBits = 47;
constexpr int kMemoryLevel = 8;

// When half a chunk is too little to grow by (tiny chunks), grow by this.
constexpr std::size_t kMinimumGrowth = 1024;

const char* verb(WireDataCodec::Direction direction) {
  return direction == WireDataCodec::Direction::Compress ? "Compression" : "Decompression";
}

void setError(ErrorRef* out, ErrorRef error) {
  if (out) *out = std::move(error);
}

ErrorRef posixError(int code) {
  return Error::make("NSPOSIXErrorDomain", code, std::strerror(code));
}

ErrorRef fileError(std::string description, ErrorRef underlying = nullptr) {
  return Error::make(kWireDataCodecErrorDomain, kWireDataCodecErrorCode, std::move(description), std::move(underlying));
}

// Closes a C stream on every path out of the file pump.
struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

WireDataCodec::~WireDataCodec() {
  closeStream();
}

ErrorRef WireDataCodec::setupStream() {
  if (streamReady()) return nullptr;
  zStream_ = z_stream{};
  const int status = direction_ == Direction::Compress
                         ? deflateInit2(&zStream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, kMemoryLevel,
                                        Z_DEFAULT_STRATEGY)
                         : inflateInit2(&zStream_, kInflateWindowBits);
  if (status != Z_OK) return errorWithCode(direction_, status);
  streamReady_ = true;
  return nullptr;
}

ErrorRef WireDataCodec::closeStream() {
  if (!streamReady()) return nullptr;
  streamReady_ = false;
  const int status = direction_ == Direction::Compress ? deflateEnd(&zStream_) : inflateEnd(&zStream_);
  // deflateEnd answers Z_DATA_ERROR when the stream was freed before it
  // finished; the stream is released all the same.
  if (status != Z_OK) return errorWithCode(direction_, status);
  return nullptr;
}

ErrorRef WireDataCodec::errorWithCode(Direction direction, int code) {
  const char* text = direction == Direction::Compress ? "Compression of data failed with code %i"
                                                      : "Decompression of data failed with code %i";
  return Error::make(kWireDataCodecErrorDomain, kWireDataCodecErrorCode, format(text, code));
}

std::optional<Data> WireDataCodec::processBytes(const std::uint8_t* bytes, std::size_t length, ErrorRef* error,
                                                bool finish) {
  if (length == 0) return std::nullopt;
  return runStream(bytes, length, error, finish);
}

std::optional<Data> WireDataCodec::finishWithoutInput(ErrorRef* error) {
  return runStream(nullptr, 0, error, true);
}

std::optional<Data> WireDataCodec::runStream(const std::uint8_t* bytes, std::size_t length, ErrorRef* error,
                                             bool finish) {
  if (!streamReady()) {
    if (ErrorRef setupError = setupStream()) {
      setError(error, std::move(setupError));
      return std::nullopt;
    }
  }
  const bool compressing = direction_ == Direction::Compress;
  const std::size_t half = length / 2;
  const std::size_t growth = std::max(half, kMinimumGrowth);
  Data buffer(compressing ? half : length + half);

  zStream_.next_in = const_cast<Bytef*>(bytes);
  zStream_.avail_in = static_cast<uInt>(length);
  const uLong mark = zStream_.total_out;

  int status = Z_OK;
  for (;;) {
    std::size_t produced = zStream_.total_out - mark;
    if (produced >= buffer.size()) buffer.resize(buffer.size() + growth);
    zStream_.next_out = buffer.data() + produced;
    zStream_.avail_out = static_cast<uInt>(buffer.size() - produced);

    status = compressing ? deflate(&zStream_, finish ? Z_FINISH : Z_NO_FLUSH) : inflate(&zStream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    // No progress with all input taken: whatever the stream holds back
    // waits for the next chunk.
    if (status == Z_BUF_ERROR && zStream_.avail_in == 0 && !(compressing && finish)) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      setError(error, errorWithCode(direction_, status));
      return std::nullopt;
    }
    if (status == Z_BUF_ERROR && zStream_.avail_out != 0) {
      // zlib could make no progress although it had room: a stuck stream.
      setError(error, errorWithCode(direction_, status));
      return std::nullopt;
    }
    const bool inputLeft = zStream_.avail_in != 0;
    // A full buffer may mean more output is pending inside the stream.
    const bool outputFull = zStream_.avail_out == 0;
    if (!inputLeft && !outputFull && !(compressing && finish)) break;
  }
  buffer.resize(zStream_.total_out - mark);
  return buffer;
}

std::unique_ptr<WireDataCodec> WireDataCodec::makeReady(Direction direction, ErrorRef* error) {
  std::unique_ptr<WireDataCodec> codec(new WireDataCodec(direction));
  if (ErrorRef setupError = codec->setupStream()) {
    setError(error, std::move(setupError));
    return nullptr;
  }
  return codec;
}

bool WireDataCodec::processFile(Direction direction, const std::string& source, const std::string& destination,
                                ErrorRef* error) {
  const bool compressing = direction == Direction::Compress;
  {
    FileHandle created(std::fopen(destination.c_str(), "wb"));
    if (!created) {
      setError(error, fileError(format("%s of %@ failed because we were to create a file at %@", verb(direction),
                                       source, destination),
                                posixError(errno)));
      return false;
    }
  }
  std::error_code ignored;
  if (!std::filesystem::exists(source, ignored)) {
    setError(error, fileError(format("%s of %@ failed the file does not exist", verb(direction), source)));
    return false;
  }

  std::unique_ptr<WireDataCodec> codec = makeReady(direction, error);
  if (!codec) return false;
  FileHandle input(std::fopen(source.c_str(), "rb"));
  if (!input) {
    setError(error, fileError(format("%s of %@ failed because we were unable to read from the source data file",
                                     verb(direction), source),
                              posixError(errno)));
    return false;
  }
  FileHandle output(std::fopen(destination.c_str(), "wb"));
  if (!output) {
    setError(error, fileError(format("%s of %@ failed because we were to create a file at %@", verb(direction), source,
                                     destination),
                              posixError(errno)));
    return false;
  }

  auto writeOut = [&](const std::optional<Data>& produced) {
    if (!produced || produced->empty()) return true;
    if (std::fwrite(produced->data(), 1, produced->size(), output.get()) == produced->size()) return true;
    setError(error, fileError(format("%s of %@ failed because we were unable to write to the destination data "
                                     "file at %@",
                                     verb(direction), source, destination),
                              posixError(errno)));
    return false;
  };

  std::vector<std::uint8_t> piece(kWireDataCodecFileChunkSize);
  bool finished = false;
  while (codec->streamReady()) {
    const std::size_t readCount = std::fread(piece.data(), 1, piece.size(), input.get());
    if (std::ferror(input.get())) {
      setError(error, fileError(format("%s of %@ failed because we were unable to read from the source data file",
                                       verb(direction), source),
                                posixError(errno)));
      return false;
    }
    if (readCount == 0) break;
    const bool last = compressing && readCount < piece.size();
    ErrorRef chunkError;
    std::optional<Data> produced = codec->processBytes(piece.data(), readCount, &chunkError, last);
    if (chunkError) {
      setError(error, std::move(chunkError));
      return false;
    }
    if (!writeOut(produced)) return false;
    finished = finished || last;
  }
  // A source that is empty or a whole number of pieces long has not ended
  // its gzip stream yet; end it so the destination is always complete.
  if (compressing && !finished) {
    ErrorRef chunkError;
    std::optional<Data> produced = codec->finishWithoutInput(&chunkError);
    if (chunkError) {
      setError(error, std::move(chunkError));
      return false;
    }
    if (!writeOut(produced)) return false;
  }

  input.reset();
  if (std::fclose(output.release()) != 0) {
    setError(error, fileError(format("%s of %@ failed because we were unable to write to the destination data "
                                     "file at %@",
                                     verb(direction), source, destination),
                              posixError(errno)));
    return false;
  }
  if (ErrorRef closeError = codec->closeStream()) {
    setError(error, std::move(closeError));
    return false;
  }
  return true;
}

}  // namespace talvenor
