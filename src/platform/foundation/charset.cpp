/*
 * Converts between UTF-8 text and the byte forms of the encodings in kEncodings, which pairs each
 * Encoding with the name reported for it and the ICU converter used. UTF-8 and ASCII are handled
 * directly. The other encodings go through ICU by way of UTF-16, stopping at the first byte or
 * character the converter cannot map, unless lossy encoding substitutes '?'.
 */
#include "platform/foundation/charset.h"

#include <unicode/ucnv.h>

#include <memory>

#include "platform/foundation/text.h"
#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

struct EncodingInfo {
  Encoding encoding;
  const char* ianaName;  // what the platform reports
  const char* icuName;   // the ICU converter that does the work
};

constexpr EncodingInfo kEncodings[] = {
    {Encoding::UTF8, "utf-8", "UTF-8"},
    {Encoding::ASCII, "us-ascii", "US-ASCII"},
    {Encoding::ISOLatin1, "iso-8859-1", "ISO-8859-1"},
    {Encoding::GB18030, "gb18030", "GB18030"},
    {Encoding::GBK, "gbk", "GBK"},
    {Encoding::GB2312, "gb2312", "GB2312"},
    {Encoding::Big5, "big5", "Big5"},
    {Encoding::Unicode, "utf-16", "UTF-16"},
    {Encoding::UTF16BigEndian, "utf-16be", "UTF-16BE"},
    {Encoding::UTF16LittleEndian, "utf-16le", "UTF-16LE"},
    {Encoding::UTF32, "utf-32", "UTF-32"},
    {Encoding::JapaneseEUC, "euc-jp", "EUC-JP"},
    {Encoding::ShiftJIS, "shift_jis", "Shift_JIS"},
    {Encoding::ISO2022JP, "iso-2022-jp", "ISO-2022-JP"},
    {Encoding::EUCKR, "euc-kr", "EUC-KR"},
    {Encoding::ISOLatin2, "iso-8859-2", "ISO-8859-2"},
    {Encoding::WindowsCP1250, "windows-1250", "windows-1250"},
    {Encoding::WindowsCP1251, "windows-1251", "windows-1251"},
    {Encoding::WindowsCP1252, "windows-1252", "windows-1252"},
    {Encoding::MacOSRoman, "macintosh", "macintosh"},
};

const EncodingInfo& infoFor(Encoding encoding) {
  for (const auto& info : kEncodings) {
    if (info.encoding == encoding) return info;
  }
  // An encoding not in the table falls back to the first entry, UTF-8.
  return kEncodings[0];
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

std::optional<std::string> decodeWithIcu(std::string_view bytes, const char* icuName) {
  Converter converter = openConverter(icuName);
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // STOP turns any invalid or unmappable byte sequence into an error, so decoding fails instead of
  // substituting.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // A first guess at the output size in UTF-16 units.
  std::u16string units(bytes.size() * 2 + 2, u'\0');
  int32_t length = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    // The converter is reset before each try so state left by an overflowed first try does not
    // carry over.
    ucnv_resetToUnicode(converter.get());
    length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &status);
    // On overflow ICU still reports the full length, so the second try gets that much room plus
    // one unit for the terminator.
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    units.assign(static_cast<std::size_t>(length) + 1, u'\0');
  }
  if (U_FAILURE(status)) return std::nullopt;
  units.resize(static_cast<std::size_t>(length));
  return fromUtf16(units);
}

std::optional<Data> encodeWithIcu(std::string_view text, const char* icuName, bool allowLossy) {
  Converter converter = openConverter(icuName);
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (allowLossy) {
    // Lossy: unmappable characters become '?' instead of stopping.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
  } else {
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  const std::u16string units = toUtf16(text);
  // First guess: 4 bytes per UTF-16 unit plus slack; an overflow is retried once at the reported
  // length.
  Data out(units.size() * 4 + 16);
  int32_t length = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter.get());
    length = ucnv_fromUChars(converter.get(), reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                             units.data(), static_cast<int32_t>(units.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    out.assign(static_cast<std::size_t>(length) + 1, 0);
  }
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::optional<Data> encodeAscii(std::string_view text, bool allowLossy) {
  Data out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = utf8::decode(text, &i);
    // A non-ASCII character, or a sequence utf8::decode rejects, fails the whole conversion, or
    // becomes '?' when lossy: "café" gives "caf?".
    if (c && *c < 0x80) {
      out.push_back(static_cast<std::uint8_t>(*c));
    } else if (allowLossy) {
      out.push_back('?');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<Encoding> encodingFromNumber(std::uint32_t number) {
  // Only numbers of encodings in the table are recognized.
  for (const auto& info : kEncodings) {
    if (static_cast<std::uint32_t>(info.encoding) == number) return info.encoding;
  }
  return std::nullopt;
}

std::optional<Data> dataUsingEncoding(std::string_view text, Encoding encoding, bool allowLossy) {
  switch (encoding) {
    case Encoding::UTF8: {
      // UTF-8 output always succeeds, whatever allowLossy is; the text is passed through
      // utf8::sanitized first.
      const std::string valid = utf8::sanitized(text);
      return Data(valid.begin(), valid.end());
    }
    case Encoding::ASCII: return encodeAscii(text, allowLossy);
    case Encoding::Unicode: {
      // The platform writes a byte-order mark and the machine's own order.
      auto body = encodeWithIcu(text, "UTF-16LE", allowLossy);
      if (!body) return std::nullopt;
      // So "A" becomes FF FE 41 00.
      body->insert(body->begin(), {0xFF, 0xFE});
      return body;
    }
    default: return encodeWithIcu(text, infoFor(encoding).icuName, allowLossy);
  }
}

std::optional<std::string> stringWithBytes(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::UTF8:
      if (!utf8::isValid(bytes)) return std::nullopt;
      return std::string(bytes);
    case Encoding::ASCII:
      // ASCII bytes are already UTF-8, so they are copied once every byte is checked.
      for (char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) return std::nullopt;
      }
      return std::string(bytes);
    default: return decodeWithIcu(bytes, infoFor(encoding).icuName);
  }
}

std::optional<std::string> stringWithData(const Data& data, Encoding encoding) {
  return stringWithBytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), encoding);
}

std::string ianaCharsetName(Encoding encoding) { return infoFor(encoding).ianaName; }

std::optional<Encoding> encodingForIanaCharsetName(std::string_view name) {
  // Names over 64 characters are rejected before the copy.
  if (name.empty() || name.size() > 64) return std::nullopt;
  const std::string wanted(name);
  for (const auto& info : kEncodings) {
    // ucnv_compareNames ignores case and non-alphanumeric characters, so "UTF8" matches "utf-8".
    if (ucnv_compareNames(wanted.c_str(), info.ianaName) == 0) return info.encoding;
  }
  // Aliases ("utf8", "latin1", "cp936", ...): compare ICU's canonical names.
  UErrorCode status = U_ZERO_ERROR;
  // Alias 0 is ICU's canonical converter name; an unknown name fails here.
  const char* canonical = ucnv_getAlias(wanted.c_str(), 0, &status);
  if (U_FAILURE(status) || !canonical) return std::nullopt;
  for (const auto& info : kEncodings) {
    status = U_ZERO_ERROR;
    const char* known = ucnv_getAlias(info.icuName, 0, &status);
    // The first table entry whose converter shares that canonical name wins.
    if (U_SUCCESS(status) && known && ucnv_compareNames(canonical, known) == 0) return info.encoding;
  }
  return std::nullopt;
}

}  // namespace talvenor::platform
