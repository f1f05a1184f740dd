/*
 * Wraps a zlib inflate stream: create() sets it up for the named coding, and decode() feeds it the
 * body piece by piece. The stream, the running decoded total, the completion flag and the single
 * raw-deflate retry all persist between calls, so each body needs its own decoder.
 */
#include "platform/net/content_decoder.h"

#include <zlib.h>

#include <cctype>

namespace talvenor::platform {

struct ContentDecoder::ZStream {
  z_stream stream{};
  ~ZStream() { inflateEnd(&stream); }
};

std::unique_ptr<ContentDecoder> ContentDecoder::create(const std::string& contentEncoding,
                                                      std::uint64_t maximumDecodedLength) {
  // Blanks are dropped and letters lower-cased, so " GZip " selects gzip.
  std::string coding;
  for (char c : contentEncoding) {
    if (c != ' ' && c != '\t') coding += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  bool deflate = coding == "deflate";
  if (coding != "gzip" && coding != "x-gzip" && !deflate) return nullptr;
  std::unique_ptr<ContentDecoder> decoder(new ContentDecoder());
  decoder->z_ = std::make_unique<ZStream>();
  // 32 added to the window bits lets zlib take a gzip or a zlib wrapper.
  if (inflateInit2(&decoder->z_->stream, 15 + 32) != Z_OK) return nullptr;
  decoder->rawDeflateAllowed_ = deflate;
  decoder->maximumDecodedLength_ = maximumDecodedLength;
  return decoder;
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::decode(const std::uint8_t* bytes, std::size_t length, Data& out) {
  z_stream& s = z_->stream;
  s.next_in = const_cast<Bytef*>(bytes);
  s.avail_in = static_cast<uInt>(length);
  std::uint8_t chunk[32768];
  while (s.avail_in > 0 && !complete_) {
    s.next_out = chunk;
    s.avail_out = sizeof chunk;
    int result = inflate(&s, Z_NO_FLUSH);
    // The raw retry is taken at most once, only for a "deflate" body, and only while nothing has
    // been decoded. The same bytes are then fed again to a headerless inflater.
    if (result == Z_DATA_ERROR && rawDeflateAllowed_ && !rawFallbackTried_ && s.total_out == 0) {
      // Some servers send "deflate" without the zlib wrapper.
      rawFallbackTried_ = true;
      inflateEnd(&s);
      s = z_stream{};
      if (inflateInit2(&s, -15) != Z_OK) return false;
      s.next_in = const_cast<Bytef*>(bytes);
      s.avail_in = static_cast<uInt>(length);
      continue;
    }
    // Z_BUF_ERROR only means no progress was possible in this round and is not treated as corrupt
    // data.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
    const std::size_t produced = sizeof chunk - s.avail_out;
    decodedLength_ += produced;
    if (decodedLength_ > maximumDecodedLength_) return false;
    out.insert(out.end(), chunk, chunk + produced);
    if (result == Z_STREAM_END) complete_ = true;
    // Output room left over after Z_BUF_ERROR means zlib needs more input, so the loop stops and
    // waits for the next call.
    if (result == Z_BUF_ERROR && s.avail_out != 0) break;
  }
  return true;
}

}  // namespace talvenor::platform
