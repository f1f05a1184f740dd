/*
 * Wraps the platform cryptor for an in-place RC4 pass, and zlib for whole-buffer gzip compression
 * and its inverse, plus the device's hardware-address lookup. The dispatcher compresses with GZip
 * before enciphering with ChiperRC4, and deciphers flagged replies with ChiperRC4 again.
 */
#include "sdk/MX/MX4PCHelper.h"

#include <zlib.h>

#include "platform/security/cryptor.h"
#include "platform/ui/device.h"
#include "sdk/MX/MX4PCUploadSettings.h"

namespace talvenor {

namespace {

// While deflate runs out of room, its output buffer grows in steps of this many bytes.
constexpr size_t kGZipStep = 8192;

}  // namespace

bool MX4PCHelper::ChiperRC4(platform::Data& data) {
  return ChiperRC4(data, MX4PCUploadSettings::current().analyticsKey);
}

bool MX4PCHelper::ChiperRC4(platform::Data& data, std::string_view key) {
  // Empty data or an empty key returns true with nothing changed, so callers treat both cases as
  // success.
  if (data.empty() || key.empty()) return true;
  platform::Data out(data.size());
  std::size_t moved = 0;
  const auto status = platform::crypt(
      platform::CryptOperation::Encrypt, platform::CryptAlgorithm::RC4, 0,
      platform::ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), {}, data, out, &moved);
  // The output is swapped in only when the cipher succeeded and produced exactly as many bytes as
  // it took; on failure the input stays intact.
  if (status != platform::CryptorStatus::Success || moved != data.size()) return false;
  data.swap(out);
  return true;
}

int MX4PCHelper::GZip(const platform::Data& in, platform::Data* out) {
  if (in.empty() || out == nullptr) return -1;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  platform::Data buffer(kGZipStep);
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  do {
    // The buffer grows only once it is full, and next_out points at its unused tail, so earlier
    // output is kept; total_out counts all output so far.
    if (stream.total_out >= buffer.size()) buffer.resize(buffer.size() + kGZipStep);
    stream.next_out = buffer.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(buffer.size() - stream.total_out);
    rc = deflate(&stream, Z_FINISH);
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  const uLong produced = stream.total_out;
  // The zlib state is freed before the result check, so the failure path frees it too.
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return -1;
  buffer.resize(produced);
  *out = std::move(buffer);
  return 0;
}

int MX4PCHelper::GUnzip(const platform::Data& in, platform::Data* out) {
  if (in.empty() || out == nullptr) return -1;
  z_stream stream{};
  if (inflateInit2(&stream, 47) != Z_OK) return -1;
  // The first guess is one and a half times the input size; each refill adds half the input size,
  // and at least one byte.
  platform::Data buffer(in.size() + in.size() / 2);
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (stream.total_out >= buffer.size()) buffer.resize(buffer.size() + std::max<size_t>(in.size() / 2, 1));
    stream.next_out = buffer.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(buffer.size() - stream.total_out);
    rc = inflate(&stream, Z_SYNC_FLUSH);
    // A buffer error with no input left means the stream was cut short: the loop stops, and the
    // missing Z_STREAM_END makes the call fail. With input left, the error only means the output
    // was full.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) break;
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) return -1;
  buffer.resize(produced);
  *out = std::move(buffer);
  return 0;
}

std::string MX4PCHelper::getMacAddress() {
  // When the device has no hardware address, this literal text is returned in its place.
  return platform::Device::currentDevice().hardwareAddress().value_or("if_nametoindex failure");
}

}  // namespace talvenor
