/*
 * Turns byte blocks and dates into minizip entries. Without a password, addEntry lets minizip
 * deflate the contents as they are written. With a password, it deflates and encrypts the contents
 * itself, then hands minizip the finished bytes in raw mode together with the real size and
 * CRC-32. setZipDate and modificationDateOfFile supply the dates the callers put on entries.
 */
#include "codec/zip/zip_writing.h"

#include <zlib.h>

#include "codec/zip/zip_cipher.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/file_manager.h"

namespace talvenor::zip_writing {

// Fills the fields from the current calendar's components, so the stored time is local wall-clock
// time; for example, March gives tm_mon 2.
void setZipDate(zip_fileinfo& info, platform::Date date) {
  const platform::DateComponents parts = platform::Calendar::currentCalendar().components(date);
  info.dosDate = 0;
  info.tmz_date.tm_sec = static_cast<uInt>(parts.second);
  info.tmz_date.tm_min = static_cast<uInt>(parts.minute);
  info.tmz_date.tm_hour = static_cast<uInt>(parts.hour);
  info.tmz_date.tm_mday = static_cast<uInt>(parts.day);
  info.tmz_date.tm_mon = static_cast<uInt>(parts.month - 1);
  info.tmz_date.tm_year = static_cast<uInt>(parts.year);
}

namespace {

// The whole block as a raw deflate stream (no zlib or gzip wrapper), as zip
// entries hold it.
std::optional<platform::Data> rawDeflate(const platform::Data& contents) {
  z_stream stream{};
  // A negative window size (-MAX_WBITS) makes zlib write a raw stream with no header or trailer.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  // deflateBound gives the largest output possible, so a single Z_FINISH call can finish the
  // stream; if it does not, the status is not Z_STREAM_END and nullopt is returned.
  platform::Data out(deflateBound(&stream, static_cast<uLong>(contents.size())));
  stream.next_in = const_cast<Bytef*>(contents.data());
  stream.avail_in = static_cast<uInt>(contents.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  // Trimmed to the bytes actually produced.
  out.resize(stream.total_out);
  // The stream is freed before the status check, so failure paths free it too.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

bool addEncryptedEntry(zipFile archive, const std::string& name, const zip_fileinfo& info,
                       const platform::Data& contents, const char* password) {
  // CRC-32 of the uncompressed bytes, needed both for the cipher header and for the raw close,
  // since minizip never sees the plain data.
  const auto crc =
      static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), contents.data(), static_cast<uInt>(contents.size())));
  std::optional<platform::Data> compressed = rawDeflate(contents);
  if (!compressed) return false;
  ZipTraditionalCipher cipher(password);
  // The header is made before the data is encrypted, because the traditional scheme runs the
  // header and data through one key stream in that order.
  const auto header = cipher.makeHeader(crc);
  cipher.encrypt(compressed->data(), compressed->size());
  // Raw mode takes the bytes as they are; flag bit 0 marks them encrypted.
  constexpr uLong kEncryptedFlag = 1;
  // The 1 after the level turns on raw mode, so minizip stores the bytes unchanged while recording
  // the method as deflate; the password argument is null, so minizip does not encrypt them again.
  if (zipOpenNewFileInZip4(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                           Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                           kEncryptedFlag) != ZIP_OK) {
    return false;
  }
  // The header must precede the data; if it fails to write, the data write is skipped.
  bool written = zipWriteInFileInZip(archive, header.data(), static_cast<unsigned>(header.size())) == ZIP_OK;
  written =
      written && zipWriteInFileInZip(archive, compressed->data(), static_cast<unsigned>(compressed->size())) == ZIP_OK;
  // The close is always attempted so the entry is finished even after a failed write; raw mode
  // needs the uncompressed size and CRC given here.
  const bool closed = zipCloseFileInZipRaw64(archive, contents.size(), crc) == ZIP_OK;
  return written && closed;
}

}  // namespace

bool addEntry(zipFile archive, const std::string& name, const zip_fileinfo& info, const platform::Data& contents,
              const char* password) {
  // An empty password counts as none.
  if (password && *password) return addEncryptedEntry(archive, name, info, contents, password);
  if (zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION) != ZIP_OK) {
    return false;
  }
  const bool written = zipWriteInFileInZip(archive, contents.data(), static_cast<unsigned>(contents.size())) == ZIP_OK;
  const bool closed = zipCloseFileInZip(archive) == ZIP_OK;
  return written && closed;
}

std::optional<platform::Date> modificationDateOfFile(const std::string& path) {
  platform::DictionaryRef attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(path);
  // A missing item or one without a modification date gives nullopt.
  if (!attributes) return std::nullopt;
  const platform::Date* date = attributes->objectForKey(platform::NSFileModificationDate).asDate();
  if (!date) return std::nullopt;
  return *date;
}

}  // namespace talvenor::zip_writing
