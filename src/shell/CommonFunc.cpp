/*
 * Wraps DES through the platform cryptor, with keys taken from the defaults, fixed fallbacks or
 * the bundle identifier, and converts results to and from Base64. The DES helpers use ECB with
 * PKCS7 padding, while encrypt uses the IV from the defaults. Failures come back as nullopt or as
 * empty text.
 */
#include "shell/CommonFunc.h"

#include <array>

#include "codec/json/base64.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/error.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/utf8.h"
#include "platform/security/cryptor.h"

namespace talvenor {

using platform::CryptAlgorithm;
using platform::CryptOperation;
using platform::CryptorStatus;
using platform::Data;

namespace {

// The first 8 bytes of the key text, zero-filled.
std::array<std::uint8_t, platform::kCryptKeySizeDES> keyBytes(std::string_view key) {
  std::array<std::uint8_t, platform::kCryptKeySizeDES> bytes{};
  // A longer key is cut after 8 bytes and a shorter one is padded, so "abc" gives a, b, c and five
  // zero bytes.
  for (std::size_t i = 0; i < bytes.size() && i < key.size(); ++i) bytes[i] = static_cast<std::uint8_t>(key[i]);
  return bytes;
}

std::string setting(const char* key, const char* fallback) {
  auto value = platform::UserDefaults::standardUserDefaults()->stringForKey(key);
  // A missing or empty stored value falls back to the given text.
  return value && !value->empty() ? *value : std::string(fallback);
}

std::string bundleKey() {
  return platform::Bundle::mainBundle()->bundleIdentifier().value_or("");
}

Data bytesOf(std::string_view text) {
  return Data(text.begin(), text.end());
}

std::optional<Data> desECB(CryptOperation operation, const Data& data, std::string_view key) {
  const auto keyData = keyBytes(key);
  // PKCS7 adds at most one 8-byte block, so 16 extra bytes leave room for it; the buffer is then
  // cut to the bytes written.
  Data out(data.size() + 16);
  std::size_t moved = 0;
  const CryptorStatus status = platform::crypt(operation, CryptAlgorithm::DES,
                                               platform::CryptOption::PKCS7Padding | platform::CryptOption::ECBMode,
                                               keyData, {}, data, out, &moved);
  if (status != CryptorStatus::Success) return std::nullopt;
  out.resize(moved);
  return out;
}

// The Base64 alphabet's value of a character, or -1.
int alphabetValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isBase64Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<Data> CommonFunc::DESEncrypt(const Data& data, std::string_view key) {
  return desECB(CryptOperation::Encrypt, data, key);
}

std::optional<Data> CommonFunc::DESDecrypt(const Data& data, std::string_view key) {
  return desECB(CryptOperation::Decrypt, data, key);
}

std::optional<Data> CommonFunc::getEncryptDataFromStr(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return DESEncrypt(bytesOf(*text), setting(kCommonFuncKeyDefault, kCommonFuncFixedKey));
}

std::string CommonFunc::base64StringFromText(const std::optional<std::string>& text) {
  if (!text || text->empty()) return "";
  // The main bundle's identifier is the key here, not the stored setting; empty text comes back
  // both for empty input and for a failure.
  auto encrypted = DESEncrypt(bytesOf(*text), bundleKey());
  return encrypted ? base64EncodedStringFrom(*encrypted) : "";
}

std::string CommonFunc::textFromBase64String(const std::optional<std::string>& base64) {
  if (!base64 || base64->empty()) return "";
  // The null check above means the decoder's exception cannot come from this call.
  auto data = dataWithBase64EncodedString(base64);
  if (!data) return "";
  auto decrypted = DESDecrypt(*data, bundleKey());
  if (!decrypted) return "";
  std::string text(decrypted->begin(), decrypted->end());
  // Decrypted bytes that are not valid UTF-8 also read as empty text.
  return platform::utf8::isValid(text) ? text : "";
}

std::string CommonFunc::base64EncodedStringFrom(const Data& data) {
  return base64EncodedString(data).value_or("");
}

std::optional<Data> CommonFunc::dataWithBase64EncodedString(const std::optional<std::string>& text) {
  if (!text) {
    throw platform::Exception(platform::NSInvalidArgumentException, "dataWithBase64EncodedString: nil string");
  }
  Data out;
  out.reserve((text->size() + 3) / 4 * 3);
  std::uint32_t group = 0;
  int inGroup = 0;
  for (char c : *text) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;  // not ASCII
    // Blanks and '=' are skipped wherever they stand, so padding ends the text only by leaving a
    // short group.
    if (isBase64Blank(c) || c == '=') continue;
    const int value = alphabetValue(c);
    if (value < 0) return std::nullopt;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++inGroup == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      inGroup = 0;
    }
  }
  switch (inGroup) {
    // One leftover character holds only 6 bits, less than a byte, so the text is rejected.
    case 1:
      return std::nullopt;
    case 2:
      // Two characters carry 12 bits; dropping the low 4 leaves one byte.
      out.push_back(static_cast<std::uint8_t>(group >> 4));
      break;
    // For "TWE=" the group is 19, 22 and 4, or 79236, which gives bytes 77 and 97.
    case 3:
      out.push_back(static_cast<std::uint8_t>(group >> 10));
      out.push_back(static_cast<std::uint8_t>(group >> 2));
      break;
    default:
      break;
  }
  return out;
}

std::optional<std::string> CommonFunc::encrypt(std::string_view text, int operation, std::string_view key) {
  const Data input = bytesOf(text);
  const auto keyData = keyBytes(key);
  const std::string iv = setting(kCommonFuncIVDefault, kCommonFuncFixedIV);
  // The buffer is the length rounded up past the next multiple of 8, so 5 bytes get 8 and 8 bytes
  // get 16.
  Data out((input.size() + platform::kCryptBlockSizeDES) / platform::kCryptBlockSizeDES * platform::kCryptBlockSizeDES);
  std::size_t moved = 0;
  const CryptorStatus status = platform::crypt(
      operation == CommonFuncDecrypt ? CryptOperation::Decrypt : CryptOperation::Encrypt, CryptAlgorithm::DES,
      platform::CryptOption::PKCS7Padding, keyData, platform::bytesOf(iv), input, out, &moved);
  if (status != CryptorStatus::Success) return std::nullopt;
  std::string result(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(moved));
  // The bytes come back as text only when they form valid UTF-8, whichever way they were
  // transformed.
  if (!platform::utf8::isValid(result)) return std::nullopt;
  return result;
}

}  // namespace talvenor
