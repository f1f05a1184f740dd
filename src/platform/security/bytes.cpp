/*
 * Turns bytes into hexadecimal text through libcrypto, then lower-cases it when asked.
 */
#include "platform/security/bytes.h"

#include <openssl/crypto.h>

#include <cctype>

namespace talvenor::platform {

std::string hexString(ByteView bytes, HexCase letterCase) {
  if (bytes.empty()) return {};
  // libcrypto writes upper-case digits and a terminating zero.
  std::string text(bytes.size() * 2 + 1, '\0');
  size_t written = 0;
  // The '\0' separator means none, so 3 bytes give 6 digits plus a terminator, which the resize
  // drops; a failure gives empty text, as empty input does.
  if (OPENSSL_buf2hexstr_ex(text.data(), text.size(), &written, bytes.data(), bytes.size(), '\0') != 1) {
    return {};
  }
  text.resize(bytes.size() * 2);
  if (letterCase == HexCase::Lower) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace talvenor::platform
