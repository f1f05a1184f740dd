/*
 * Compresses a whole reply body into one gzip stream with a single zlib deflate call.
 */
#include "routing/gzip_body.h"

#include <zlib.h>

#include <stdexcept>

namespace talvenor::serving {

namespace {

// deflate's window bits plus 16: a gzip header and trailer instead of zlib's.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

std::string gzipEncoded(const std::string& body) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("gzip: deflateInit2 failed");
  }
  // deflateBound plus some slack leaves enough room for Z_FINISH to complete in one call, so no
  // output loop is needed; total_out then trims the unused tail.
  std::string encoded(deflateBound(&stream, static_cast<uLong>(body.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(encoded.data());
  stream.avail_out = static_cast<uInt>(encoded.size());
  const int result = deflate(&stream, Z_FINISH);
  encoded.resize(stream.total_out);
  deflateEnd(&stream);
  // The stream is ended before this check, so its memory is freed on failure too.
  if (result != Z_STREAM_END) throw std::runtime_error("gzip: deflate did not finish");
  return encoded;
}

}  // namespace talvenor::serving
