// ZipEntryReader: reads the data of an archive's current entry. Plain
// entries go through minizip as they are. Entries under the traditional
// PKWARE password are read through minizip's raw mode, decrypted with
// ZipTraditionalCipher and inflated with zlib (the minizip build this
// program links leaves decryption out).
//
// Every entry, plain or encrypted, yields exactly its declared size: the
// data stops there whatever more it would inflate to, data that ends
// sooner is an error, and at the end the CRC-32 of what was read must
// match the entry's. So a wrong password fails when the entry is opened
// (the check byte of the encryption header) or, at the latest, at the end.
//
// Thread safety: none; one archive handle, one thread.
#pragma once

#include <unzip.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/zip/zip_cipher.h"

namespace talvenor {

class ZipEntryReader final {
 public:
  explicit ZipEntryReader(unzFile archive) : archive_(archive) {}
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;
  ~ZipEntryReader() { close(); }

  // Opens the current entry. An encrypted entry needs `password`; a plain
  // one ignores it. False when the entry cannot be opened.
  bool open(const char* password);
  // As unzReadCurrentFile: the number of bytes read, 0 at the end of the
  // entry, negative on an error: UNZ_BADZIPFILE when the data ends before
  // the declared size, UNZ_CRCERROR when its CRC-32 does not match.
  int read(void* buffer, unsigned size);
  // Closes the entry (also done on destruction).
  void close();

 private:
  bool openEncrypted(const char* password, const unz_file_info64& info);
  int readEncrypted(std::uint8_t* buffer, unsigned size);
  // Reads raw (still encrypted) bytes and decrypts them in place.
  int readDecrypted(std::uint8_t* buffer, unsigned size);

  unzFile archive_;
  bool open_ = false;
  bool encrypted_ = false;
  int method_ = 0;
  std::uint64_t declaredSize_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t expectedCrc_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
  std::unique_ptr<ZipTraditionalCipher> cipher_;
  z_stream inflater_{};
  bool inflaterReady_ = false;
  std::vector<std::uint8_t> input_;
};

}  // namespace talvenor
