/*
 * Converts a Pim app id between its decimal connection form and its "Pim" plus eight-hex-digit
 * form. The wrapper hands the text to one shared CIZAppidConvert. Its InitWithAppId checks the
 * form, parses the number, looks it up in GetAppIdTable through findRow and formats both texts
 * into fixed buffers. The getters read those buffers, so they answer whatever the latest call left
 * there.
 */
#include "sdk/IraveziOpenApi_IOS/IZAppidConvert.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace talvenor {

namespace {

constexpr const char* kMobilePimPrefix = "Pim";
// Nine decimal digits reach at most 999,999,999, which fits a 32-bit unsigned number; eight hex
// digits fill one exactly.
constexpr size_t kMaxConnectionDigits = 9;
constexpr size_t kMobilePimDigits = 8;

// The one converter every IZAppidConvert shares.
CIZAppidConvert& sharedConverter() {
  static CIZAppidConvert converter;
  return converter;
}

std::uint32_t parseNumber(const char* digits, int base) {
  std::uint32_t number = 0;
  for (const char* c = digits; *c; ++c) {
    // No digit check here: callers pass only text already checked for its form. A letter maps to
    // 10 and up, so "1A" in base 16 gives 26.
    const int digit = std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0'
                                                                   : std::toupper(static_cast<unsigned char>(*c)) - 'A' + 10;
    number = number * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
  }
  return number;
}

// The first row the test picks, or none before the end row.
template <typename Test>
const CIZAppidConvert::AppIdRow* findRow(Test test) {
  for (const CIZAppidConvert::AppIdRow* row = CIZAppidConvert::GetAppIdTable();
       row->mobilePimNumber != 0 || row->connectionNumber != 0; ++row) {
    if (test(*row)) return row;
  }
  return nullptr;
}

}  // namespace

bool CIZAppidConvert::IsConnectionAppId(const char* text) {
  if (!text) return false;
  const size_t length = std::strlen(text);
  if (length == 0 || length > kMaxConnectionDigits) return false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool CIZAppidConvert::IsMPimAppId(const char* text) {
  if (!text || std::strlen(text) != std::strlen(kMobilePimPrefix) + kMobilePimDigits) return false;
  if (std::strncmp(text, kMobilePimPrefix, std::strlen(kMobilePimPrefix)) != 0) return false;
  for (const char* c = text + std::strlen(kMobilePimPrefix); *c; ++c) {
    if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
  }
  return true;
}

int CIZAppidConvert::InitWithAppId(const char* text) {
  // Both buffers are cleared first, so a failed conversion also wipes the previous result and the
  // getters then answer none.
  connectionAppId_[0] = '\0';
  mobilePimAppId_[0] = '\0';
  std::uint32_t connection = 0;
  std::uint32_t mobilePim = 0;
  if (IsConnectionAppId(text)) {
    connection = parseNumber(text, 10);
    const AppIdRow* row = findRow([&](const AppIdRow& r) { return r.connectionNumber == connection; });
    // An id absent from the table keeps its number: connection "123" becomes "Pim0000007B".
    mobilePim = row ? row->mobilePimNumber : connection;
  } else if (IsMPimAppId(text)) {
    mobilePim = parseNumber(text + std::strlen(kMobilePimPrefix), 16);
    const AppIdRow* row = findRow([&](const AppIdRow& r) { return r.mobilePimNumber == mobilePim; });
    // Likewise, "Pim0000001A" with no row gives the connection id "26".
    connection = row ? row->connectionNumber : mobilePim;
  } else {
    return 0;
  }
  std::snprintf(connectionAppId_, sizeof connectionAppId_, "%u", static_cast<unsigned>(connection));
  // %08X pads to eight uppercase digits, so a lowercase input such as "Pim0000001a" comes back as
  // "Pim0000001A".
  std::snprintf(mobilePimAppId_, sizeof mobilePimAppId_, "Pim%08X", static_cast<unsigned>(mobilePim));
  return 1;
}

bool IZAppidConvert::InitWithAppId(const std::optional<std::string>& appId) {
  // A text with a NUL inside is no id, whatever stands before the NUL.
  const bool usable = appId && appId->find('\0') == std::string::npos;
  // A missing text, or one with a NUL inside, reaches the converter as null, which both form
  // checks reject, so the call still clears the shared forms.
  return sharedConverter().InitWithAppId(usable ? appId->c_str() : nullptr) == 1;
}

std::optional<std::string> IZAppidConvert::GetConnectionAppId() const {
  const CIZAppidConvert& converter = sharedConverter();
  if (converter.connectionAppId()[0] == '\0') return std::nullopt;
  return std::string(converter.connectionAppId());
}

std::optional<std::string> IZAppidConvert::GetMPimAppId() const {
  const CIZAppidConvert& converter = sharedConverter();
  // Both buffers are filled or cleared together, so testing the connection form also decides for
  // the mobile-Pim one.
  if (converter.connectionAppId()[0] == '\0') return std::nullopt;
  return std::string(converter.mobilePimAppId());
}

}  // namespace talvenor
