#include "codec/zip/zip_cipher.h"

#include <zlib.h>

#include <algorithm>
#include <random>

// minizip's crypt.h is written for C: it declares a local `register`
// variable, which C++17 no longer accepts.
#define register
#include <crypt.h>
#undef register

namespace talvenor {

ZipTraditionalCipher::ZipTraditionalCipher(const char* password) {
  // crypt.h works on a table of unsigned long; zlib's entries are 32-bit.
  const z_crc_t* table = get_crc_table();
  std::copy(table, table + crcTable_.size(), crcTable_.begin());
  init_keys(password, keys_.data(), crcTable_.data());
}

void ZipTraditionalCipher::decrypt(std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    int c = bytes[i];
    zdecode(keys_.data(), crcTable_.data(), c);
    bytes[i] = static_cast<std::uint8_t>(c);
  }
}

void ZipTraditionalCipher::encrypt(std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    int t = 0;
    bytes[i] = static_cast<std::uint8_t>(zencode(keys_.data(), crcTable_.data(), bytes[i], t));
  }
}

std::array<std::uint8_t, ZipTraditionalCipher::kHeaderLength> ZipTraditionalCipher::makeHeader(std::uint32_t crc) {
  std::array<std::uint8_t, kHeaderLength> header{};
  std::random_device random;
  for (std::size_t i = 0; i < kHeaderLength - 2; ++i) header[i] = static_cast<std::uint8_t>(random());
  header[kHeaderLength - 2] = static_cast<std::uint8_t>((crc >> 16) & 0xFF);
  header[kHeaderLength - 1] = static_cast<std::uint8_t>((crc >> 24) & 0xFF);
  encrypt(header.data(), header.size());
  return header;
}

}  // namespace talvenor
