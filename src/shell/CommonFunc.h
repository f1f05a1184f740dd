// CommonFunc: class operations that encrypt and decrypt short texts with
// DES and convert between bytes and standard Base64 text (RFC 4648, no
// line breaks).
//
//   - ECB with PKCS#7 padding under a key text: its first 8 UTF-8 bytes,
//     zero-filled when shorter (longer keys are cut to 8 bytes as well).
//     The fixed key of getEncryptDataFromStr and the bundle identifier
//     (base64StringFromText / textFromBase64String) are the two keys used.
//   - CBC with PKCS#7 padding under a given key and a fixed initialisation
//     vector (encrypt).
//
// The fixed key and initialisation vector are settings: the user defaults
// "CommonFuncDESKey" and "CommonFuncDESInitialisationVector", which fall
// back to the values the texts were always encrypted with. Every cipher
// call's status is checked: a failure gives nothing, never stray bytes.
//
// Thread safety: no state of its own; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

inline constexpr const char* kCommonFuncKeyDefault = "CommonFuncDESKey";
inline constexpr const char* kCommonFuncIVDefault = "CommonFuncDESInitialisationVector";
// The values the settings fall back to.
inline constexpr const char* kCommonFuncFixedKey = "q7#Lm2@x";
inline constexpr const char* kCommonFuncFixedIV = "64091735";

enum CommonFuncOperation : int { CommonFuncEncrypt = 0, CommonFuncDecrypt = 1 };

class CommonFunc final {
 public:
  CommonFunc() = delete;

  // DES-ECB with PKCS#7 padding; nothing when the cipher fails.
  static std::optional<platform::Data> DESEncrypt(const platform::Data& data, std::string_view key);
  static std::optional<platform::Data> DESDecrypt(const platform::Data& data, std::string_view key);
  // DESEncrypt of the text's UTF-8 bytes with the fixed key; nothing for
  // an absent or empty text.
  static std::optional<platform::Data> getEncryptDataFromStr(const std::optional<std::string>& text);
  // The Base64 text of the text encrypted with the bundle identifier; ""
  // for an absent or empty text (and when the cipher fails).
  static std::string base64StringFromText(const std::optional<std::string>& text);
  // The inverse of base64StringFromText; "" for an absent or empty text
  // and when the text does not decode, decrypt or read as UTF-8.
  static std::string textFromBase64String(const std::optional<std::string>& base64);
  // Base64 of the bytes; "" for none.
  static std::string base64EncodedStringFrom(const platform::Data& data);
  // Decodes Base64 text, skipping white space and every padding character;
  // nothing for text that is not pure ASCII, holds any other character
  // outside the alphabet, or ends in a lone character. An absent text
  // raises NSInvalidArgumentException; an empty one gives empty bytes.
  static std::optional<platform::Data> dataWithBase64EncodedString(const std::optional<std::string>& text);
  // DES-CBC with PKCS#7 padding over the text's UTF-8 bytes with the fixed
  // initialisation vector; the produced bytes read as UTF-8, nothing when
  // they are not valid UTF-8 or the cipher fails.
  static std::optional<std::string> encrypt(std::string_view text, int operation, std::string_view key);
};

}  // namespace talvenor
