#include "codec/zip/zip_entry_reader.h"

#include <algorithm>

namespace talvenor {

namespace {

constexpr unsigned kEncryptionHeaderLength = ZipTraditionalCipher::kHeaderLength;
// Raw bytes pulled from the archive at a time.
constexpr std::size_t kRawPieceLength = 4096;

}  // namespace

bool ZipEntryReader::open(const char* password) {
  close();
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  declaredSize_ = info.uncompressed_size;
  produced_ = 0;
  expectedCrc_ = static_cast<std::uint32_t>(info.crc);
  crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  if ((info.flag & 1) == 0) {
    open_ = unzOpenCurrentFile(archive_) == UNZ_OK;
    encrypted_ = false;
    return open_;
  }
  if (!password || !*password) return false;
  return openEncrypted(password, info);
}

bool ZipEntryReader::openEncrypted(const char* password, const unz_file_info64& info) {
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return false;
  // Raw mode hands out the stored bytes untouched; the method is taken
  // from the entry's information.
  int rawMethod = 0;
  int level = 0;
  if (unzOpenCurrentFile2(archive_, &rawMethod, &level, 1) != UNZ_OK) return false;
  open_ = true;
  encrypted_ = true;
  method_ = static_cast<int>(info.compression_method);
  finished_ = false;

  cipher_ = std::make_unique<ZipTraditionalCipher>(password);

  std::uint8_t header[kEncryptionHeaderLength];
  if (readDecrypted(header, kEncryptionHeaderLength) != static_cast<int>(kEncryptionHeaderLength)) {
    close();
    return false;
  }
  // The last header byte repeats the high byte of the CRC (or, for entries
  // whose sizes follow the data, of the time field).
  const auto check = header[kEncryptionHeaderLength - 1];
  const bool matches = check == ((info.crc >> 24) & 0xFF) || ((info.flag & 8) && check == ((info.dosDate >> 8) & 0xFF));
  if (!matches) {
    close();
    return false;
  }
  if (method_ == Z_DEFLATED) {
    inflater_ = z_stream{};
    if (inflateInit2(&inflater_, -MAX_WBITS) != Z_OK) {
      close();
      return false;
    }
    inflaterReady_ = true;
  }
  return true;
}

int ZipEntryReader::readDecrypted(std::uint8_t* buffer, unsigned size) {
  const int read = unzReadCurrentFile(archive_, buffer, size);
  if (read > 0) cipher_->decrypt(buffer, static_cast<std::size_t>(read));
  return read;
}

int ZipEntryReader::read(void* buffer, unsigned size) {
  if (!open_) return UNZ_PARAMERROR;
  if (size == 0) return 0;
  // The entry ends at its declared size whatever its data holds beyond;
  // there its CRC-32 must match.
  const std::uint64_t left = declaredSize_ - produced_;
  if (left == 0) return crc_ == expectedCrc_ ? 0 : UNZ_CRCERROR;
  const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(size, left));
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  const int read = encrypted_ ? readEncrypted(bytes, wanted) : unzReadCurrentFile(archive_, bytes, wanted);
  if (read < 0) return read;
  if (read == 0) return UNZ_BADZIPFILE;  // the data ended short of the declared size
  produced_ += static_cast<std::uint64_t>(read);
  crc_ = static_cast<std::uint32_t>(crc32(crc_, bytes, static_cast<uInt>(read)));
  return read;
}

int ZipEntryReader::readEncrypted(std::uint8_t* buffer, unsigned size) {
  if (finished_ || size == 0) return 0;
  int produced = 0;
  if (method_ == 0) {
    produced = readDecrypted(buffer, size);
    if (produced < 0) return produced;
    if (produced == 0) finished_ = true;
  } else {
    inflater_.next_out = buffer;
    inflater_.avail_out = size;
    while (inflater_.avail_out == size) {
      if (inflater_.avail_in == 0) {
        input_.resize(kRawPieceLength);
        const int raw = readDecrypted(input_.data(), static_cast<unsigned>(input_.size()));
        if (raw < 0) return raw;
        if (raw == 0) {
          finished_ = true;  // the data ended: take what inflate gave
          break;
        }
        inflater_.next_in = input_.data();
        inflater_.avail_in = static_cast<uInt>(raw);
      }
      const int status = inflate(&inflater_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        finished_ = true;
        break;
      }
      if (status != Z_OK) return Z_DATA_ERROR;
    }
    produced = static_cast<int>(size - inflater_.avail_out);
  }
  return produced;
}

void ZipEntryReader::close() {
  if (!open_) return;
  if (inflaterReady_) inflateEnd(&inflater_);
  inflaterReady_ = false;
  unzCloseCurrentFile(archive_);
  cipher_.reset();
  open_ = false;
}

}  // namespace talvenor
