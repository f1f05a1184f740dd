// Text encodings: conversion between UTF-8 strings and bytes in the
// platform's encodings, and the IANA character-set names of those
// encodings in both directions. Conversions other than UTF-8 and ASCII go
// through ICU converters.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor::platform {

// The platform's encoding numbers, as callers store and compare them
// (4 is UTF-8).
enum class Encoding : std::uint32_t {
  ASCII = 1,
  JapaneseEUC = 3,
  UTF8 = 4,
  ISOLatin1 = 5,
  ShiftJIS = 8,
  ISOLatin2 = 9,
  Unicode = 10,  // UTF-16 with a byte-order mark
  WindowsCP1251 = 11,
  WindowsCP1252 = 12,
  WindowsCP1250 = 15,
  ISO2022JP = 21,
  MacOSRoman = 30,
  UTF16BigEndian = 0x90000100,
  UTF16LittleEndian = 0x94000100,
  UTF32 = 0x8c000100,
  GB2312 = 0x80000930,  // EUC-CN
  GBK = 0x80000631,
  GB18030 = 0x80000632,
  Big5 = 0x80000A03,
  EUCKR = 0x80000940,
};

// The encoding with a platform number, or nullopt for a number this
// platform does not know.
std::optional<Encoding> encodingFromNumber(std::uint32_t number);

// The text in an encoding. Without lossy conversion a character the
// encoding cannot hold gives nullopt; with it, such a character becomes "?".
// Invalid UTF-8 in the text reads as U+FFFD.
std::optional<Data> dataUsingEncoding(std::string_view text, Encoding encoding, bool allowLossy = false);

// Bytes read in an encoding, strictly: bytes that are not valid in the
// encoding (an invalid UTF-8 sequence, a byte above 0x7F in ASCII) give
// nullopt. UTF-16 ("utf-16") reads a leading byte-order mark and is
// big-endian without one.
std::optional<std::string> stringWithBytes(std::string_view bytes, Encoding encoding);
std::optional<std::string> stringWithData(const Data& data, Encoding encoding);

// The lower-case IANA name ("utf-8", "iso-8859-1", "gb18030", "us-ascii",
// "utf-16", ...).
std::string ianaCharsetName(Encoding encoding);

// The encoding an IANA name or one of its aliases stands for, compared
// without regard to case ("UTF-8", "utf8", "latin1", "GB18030"); nullopt
// for a name no encoding here answers to.
std::optional<Encoding> encodingForIanaCharsetName(std::string_view name);

}  // namespace talvenor::platform
