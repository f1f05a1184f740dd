/*
 * Wraps one zlib stream in deflate or inflate mode, kept open across calls. setupStream and
 * closeStream bracket the stream and flip streamReady_. runStream feeds one chunk and grows an
 * output buffer until zlib has taken the input and flushed what it can. processFile drives the
 * same loop from an input file stream to an output file stream in fixed pieces. Every failure
 * becomes an error of the engine's domain with its compression code, and the output limit is
 * checked against everything the stream has produced so far.
 */
#include "net/WireDataCodec.h"

#include <algorithm>
#include <vector>

#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/stream.h"

namespace talvenor {

using platform::Data;
using platform::Error;
using platform::ErrorRef;
using platform::format;

namespace {

// zlib parameters: default level, deflate, 15-bit window with a gzip
// wrapper; inflate detects a zlib or gzip header by itself.
constexpr int kDeflateWindowBits = 31;
// 31 is the 15-bit window plus 16 for gzip output; 47 is the same window plus 32, which makes
// inflate detect the header.
constexpr int kInflateWindowBits = 47;
// zlib's usual memory level for deflate's internal state.
constexpr int kMemoryLevel = 8;

// The user-info key of the output-limit error: the limit in bytes.
constexpr std::string_view kOutputLimitKey = "WireOutputLimit";

// When half a chunk is too little to grow by (tiny chunks), grow by this.
constexpr std::size_t kMinimumGrowth = 1024;

// The leading word of the file and limit error messages.
const char* verb(WireDataCodec::Direction direction) {
  return direction == WireDataCodec::Direction::Compress ? "Compression" : "Decompression";
}

// A null out-pointer drops the error, so callers may pass nullptr when they only need the result.
void setError(ErrorRef* out, ErrorRef error) {
  if (out) *out = std::move(error);
}

// All codec errors share one domain and code; only the description, and for the limit error the
// user info, tell them apart.
ErrorRef codecError(std::string description, ErrorRef underlying = nullptr) {
  return Error::make(std::string(WireHTTPRequestErrorDomain), WireCompressionError, std::move(description),
                     std::move(underlying));
}

}  // namespace

// The destructor has no way to report failure, so the closeStream result is discarded.
WireDataCodec::~WireDataCodec() {
  closeStream();
}

// Calling it on a ready stream does nothing. On failure streamReady_ stays false, so a later
// runStream tries again.
ErrorRef WireDataCodec::setupStream() {
  if (streamReady()) return nullptr;
  // Zeroed so that zalloc, zfree and opaque are null and zlib uses its default allocator.
  zStream_ = z_stream{};
  const int status = direction_ == Direction::Compress
                         ? deflateInit2(&zStream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, kMemoryLevel,
                                        Z_DEFAULT_STRATEGY)
                         : inflateInit2(&zStream_, kInflateWindowBits);
  if (status != Z_OK) return errorWithCode(direction_, status);
  streamReady_ = true;
  return nullptr;
}

// The flag is cleared before zlib is called, so even a failing end leaves the codec not ready and
// the stream is never ended twice.
ErrorRef WireDataCodec::closeStream() {
  if (!streamReady()) return nullptr;
  streamReady_ = false;
  const int status = direction_ == Direction::Compress ? deflateEnd(&zStream_) : inflateEnd(&zStream_);
  // deflateEnd answers Z_DATA_ERROR when the stream was freed before it
  // finished; the stream is released all the same.
  if (status != Z_OK) return errorWithCode(direction_, status);
  return nullptr;
}

// E.g. inflate reporting Z_DATA_ERROR (-3) gives "Decompression of data failed with code -3".
ErrorRef WireDataCodec::errorWithCode(Direction direction, int code) {
  const char* text = direction == Direction::Compress ? "Compression of data failed with code %i"
                                                      : "Decompression of data failed with code %i";
  return codecError(format(text, code));
}

// The limit goes both into the readable description and under kOutputLimitKey; the key is what
// isOutputLimitError looks for. E.g. 1048576 gives "Decompression of data stopped: the result
// would exceed the limit of 1048576 bytes".
ErrorRef WireDataCodec::outputLimitError(Direction direction, std::uint64_t limit) {
  auto userInfo = platform::Dictionary::make();
  userInfo->setObject(format("%s of data stopped: the result would exceed the limit of %llu bytes", verb(direction),
                             static_cast<unsigned long long>(limit)),
                      platform::NSLocalizedDescriptionKey);
  userInfo->setObject(platform::Value(static_cast<unsigned long long>(limit)), kOutputLimitKey);
  return std::make_shared<Error>(std::string(WireHTTPRequestErrorDomain), WireCompressionError, userInfo);
}

// An errorWithCode error has the same domain and code, so only the user-info key separates the
// two.
bool WireDataCodec::isOutputLimitError(const ErrorRef& error) {
  return error && error->domain() == WireHTTPRequestErrorDomain && error->code() == WireCompressionError &&
         error->userInfo() && error->userInfo()->containsKey(kOutputLimitKey);
}

std::optional<Data> WireDataCodec::processBytes(const std::uint8_t* bytes, std::size_t length, ErrorRef* error,
                                                bool finish) {
  // Because of this guard, an empty chunk passed with finish set does not end a deflate stream;
  // finishWithoutInput exists for that case.
  if (length == 0) return std::nullopt;
  return runStream(bytes, length, error, finish);
}

std::optional<Data> WireDataCodec::finishWithoutInput(ErrorRef* error) {
  // Skips processBytes' empty-chunk guard so deflate can be told to finish with no input at all.
  return runStream(nullptr, 0, error, true);
}

std::optional<Data> WireDataCodec::runStream(const std::uint8_t* bytes, std::size_t length, ErrorRef* error,
                                             bool finish) {
  // Sets the stream up lazily when it was never readied, for example because compressor() dropped
  // a setup error, or after closeStream.
  if (!streamReady()) {
    if (ErrorRef setupError = setupStream()) {
      setError(error, std::move(setupError));
      return std::nullopt;
    }
  }
  const bool compressing = direction_ == Direction::Compress;
  const std::size_t half = length / 2;
  const std::size_t growth = std::max(half, kMinimumGrowth);
  // Starting sizes guess at the result: for 1000 input bytes, deflate starts with 500 and inflate
  // with 1500, and each growth step is max(500, 1024) = 1024 bytes.
  Data buffer(compressing ? half : length + half);

  // zlib's input pointer is not const but zlib only reads through it; finishWithoutInput passes
  // nullptr with a length of 0.
  zStream_.next_in = const_cast<Bytef*>(bytes);
  zStream_.avail_in = static_cast<uInt>(length);
  // total_out counts over the stream's whole life, so this call's output is measured from the mark
  // and the buffer is indexed from zero.
  const uLong mark = zStream_.total_out;

  int status = Z_OK;
  for (;;) {
    std::size_t produced = zStream_.total_out - mark;
    // Grows only when the buffer is full; e.g. 1500 of 1500 bytes produced grows it to 2524.
    if (produced >= buffer.size()) buffer.resize(buffer.size() + growth);
    zStream_.next_out = buffer.data() + produced;
    zStream_.avail_out = static_cast<uInt>(buffer.size() - produced);

    // Inflate needs no flush mode: it returns Z_STREAM_END by itself at the end of the gzip
    // member.
    status = compressing ? deflate(&zStream_, finish ? Z_FINISH : Z_NO_FLUSH) : inflate(&zStream_, Z_NO_FLUSH);
    // The limit covers every chunk of the stream together, not just this one; once it is passed,
    // this call's output is discarded.
    if (outputLimit_ != 0 && zStream_.total_out > outputLimit_) {
      setError(error, outputLimitError(direction_, outputLimit_));
      return std::nullopt;
    }
    // At the end of the stream any input still left after the member is not read.
    if (status == Z_STREAM_END) break;
    // No progress with all input taken: whatever the stream holds back
    // waits for the next chunk.
    if (status == Z_BUF_ERROR && zStream_.avail_in == 0 && !(compressing && finish)) break;
    // Any other status, e.g. Z_DATA_ERROR on corrupt input, aborts this call with no output.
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
    // The loop goes on while input remains or the buffer came back full, and while finishing a
    // deflate stream it goes on until Z_STREAM_END.
    if (!inputLeft && !outputFull && !(compressing && finish)) break;
  }
  // The result may be empty Data rather than nullopt when zlib kept everything back for later
  // chunks.
  buffer.resize(zStream_.total_out - mark);
  return buffer;
}

// Unlike compressor() and decompressor(), it reports a setup failure instead of leaving it for the
// first chunk.
std::unique_ptr<WireDataCodec> WireDataCodec::makeReady(Direction direction, ErrorRef* error) {
  std::unique_ptr<WireDataCodec> codec(new WireDataCodec(direction));
  if (ErrorRef setupError = codec->setupStream()) {
    setError(error, std::move(setupError));
    return nullptr;
  }
  return codec;
}

bool WireDataCodec::processFile(Direction direction, const std::string& source, const std::string& destination,
                                ErrorRef* error, std::uint64_t outputLimit) {
  const bool compressing = direction == Direction::Compress;
  auto& files = platform::FileManager::defaultManager();
  // The destination is created empty before the source is checked, so a missing source still
  // leaves an empty file at the destination.
  if (!files.createFileAtPath(destination, nullptr)) {
    setError(error, codecError(format("%s of %@ failed because we were to create a file at %@", verb(direction), source,
                                      destination)));
    return false;
  }
  if (!files.fileExistsAtPath(source)) {
    setError(error, codecError(format("%s of %@ failed the file does not exist", verb(direction), source)));
    return false;
  }

  std::unique_ptr<WireDataCodec> codec = makeReady(direction, error);
  if (!codec) return false;
  codec->setOutputLimit(outputLimit);
  auto input = platform::InputStream::inputStreamWithFileAtPath(source);
  auto output = platform::OutputStream::outputStreamToFileAtPath(destination, false);
  input->open();
  output->open();
  // Closes both streams and ends the zlib stream, then returns false, so each failure path can be
  // written as return fail(...).
  auto fail = [&](ErrorRef failure) {
    setError(error, std::move(failure));
    input->close();
    output->close();
    codec->closeStream();
    return false;
  };
  // The input stream's own error is attached as the underlying error.
  auto readFailure = [&] {
    return codecError(
        format("%s of %@ failed because we were unable to read from the source data file", verb(direction), source),
        input->streamError());
  };
  // Writes everything produced; false when the destination refuses.
  auto writeOut = [&](const std::optional<Data>& produced) {
    std::size_t done = 0;
    // A nullopt result writes nothing; partial writes repeat from where they stopped, and a write
    // of zero or fewer bytes counts as refused.
    while (produced && done < produced->size()) {
      const long written = output->write(produced->data() + done, produced->size() - done);
      if (written <= 0) return false;
      done += static_cast<std::size_t>(written);
    }
    return true;
  };
  auto writeFailure = [&] {
    return codecError(format("%s of %@ failed because we were unable to write to the destination data file at %@",
                             verb(direction), source, destination),
                      output->streamError());
  };
  // An open that failed shows up only in the stream status, which is checked before any reading.
  if (input->streamStatus() == platform::StreamStatus::Error) return fail(readFailure());
  if (output->streamStatus() == platform::StreamStatus::Error) return fail(writeFailure());

  std::vector<std::uint8_t> piece(kWireDataCodecFileChunkSize);
  bool finished = false;
  while (codec->streamReady()) {
    const long readCount = input->read(piece.data(), piece.size());
    if (readCount < 0 || input->streamStatus() == platform::StreamStatus::Error) return fail(readFailure());
    if (readCount == 0) break;
    const auto length = static_cast<std::size_t>(readCount);
    // A short read is taken as the last piece when compressing: a 600000-byte file reads 262144,
    // 262144 and then 75712 bytes, and the third piece finishes the stream. Inflate always gets
    // false and ends on its own.
    const bool last = compressing && length < piece.size();
    ErrorRef chunkError;
    std::optional<Data> produced = codec->processBytes(piece.data(), length, &chunkError, last);
    if (chunkError) return fail(std::move(chunkError));
    if (!writeOut(produced)) return fail(writeFailure());
    // Once set, finished stays true, so a later short piece cannot clear it.
    finished = finished || last;
  }
  // A source that is empty or a whole number of pieces long has not ended
  // its gzip stream yet; end it so the destination is always complete.
  if (compressing && !finished) {
    ErrorRef chunkError;
    std::optional<Data> produced = codec->finishWithoutInput(&chunkError);
    if (chunkError) return fail(std::move(chunkError));
    if (!writeOut(produced)) return fail(writeFailure());
  }

  input->close();
  output->close();
  // The status is read after close, so a write error that only shows up on closing still fails the
  // operation.
  if (output->streamStatus() == platform::StreamStatus::Error) {
    setError(error, writeFailure());
    codec->closeStream();
    return false;
  }
  // An error from ending the zlib stream fails the whole call even though all output has already
  // been written.
  if (ErrorRef closeError = codec->closeStream()) {
    setError(error, std::move(closeError));
    return false;
  }
  return true;
}

}  // namespace talvenor
