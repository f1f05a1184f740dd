// ZipTraditionalCipher: the traditional PKWARE cipher of password-protected
// zip entries, over the routines minizip publishes in its crypt.h and
// zlib's CRC-32 table.
//
// The minizip build this program links cannot be used for these entries
// itself: its reader leaves decryption out, and its writer runs the cipher
// over zlib's 32-bit CRC table read as a table of 64-bit values, producing
// entries that no standard reader opens. The archive wrappers therefore
// read and write encrypted entries through minizip's raw mode and this
// cipher.
//
// Thread safety: an instance belongs to one thread; it holds the running
// key state of one entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace talvenor {

class ZipTraditionalCipher final {
 public:
  // The encryption header that precedes an encrypted entry's data.
  static constexpr std::size_t kHeaderLength = 12;

  // REQUIRES: `password` is not null.
  explicit ZipTraditionalCipher(const char* password);

  void decrypt(std::uint8_t* bytes, std::size_t length);
  void encrypt(std::uint8_t* bytes, std::size_t length);

  // A fresh encrypted header: ten random bytes, then the two high bytes of
  // the entry's CRC-32, which a reader checks the password against.
  std::array<std::uint8_t, kHeaderLength> makeHeader(std::uint32_t crc);

 private:
  std::array<unsigned long, 3> keys_{};
  std::array<unsigned long, 256> crcTable_{};
};

}  // namespace talvenor
