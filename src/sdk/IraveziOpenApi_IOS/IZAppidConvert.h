// The two forms of a Pim app id: the decimal connection app id of the open
// platform (up to nine digits) and the mobile-Pim app id ("Pim" and eight
// hexadecimal digits) used towards the Pim application. CIZAppidConvert
// converts one into the other through a fixed table (GetAppIdTable); an id
// the table does not hold keeps its own number in the other form.
//
// Every IZAppidConvert shares one process-wide CIZAppidConvert: the latest
// InitWithAppId on any instance decides what every instance answers.
//
// Thread safety: none. The shared converter is used on the main thread
// only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvenor {

class CIZAppidConvert final {
 public:
  struct AppIdRow {
    std::uint32_t mobilePimNumber;
    std::uint32_t connectionNumber;
  };

  // The table, ended by a row {0, 0}.
  static const AppIdRow* GetAppIdTable();

  // Non-null, one to nine characters, digits only. (The empty text is no
  // id: converting it would make the id "0".)
  static bool IsConnectionAppId(const char* text);
  // Exactly "Pim" and eight hexadecimal digits of either case.
  static bool IsMPimAppId(const char* text);

  // Clears both forms, then fills them from an id of either form: 1 on
  // success, 0 (both left empty) for a text of neither form.
  int InitWithAppId(const char* text);

  // The forms as NUL-terminated texts; empty until a conversion succeeds.
  const char* connectionAppId() const { return connectionAppId_; }
  const char* mobilePimAppId() const { return mobilePimAppId_; }

 private:
  char connectionAppId_[12] = {};  // "%u", up to ten digits
  char mobilePimAppId_[12] = {};   // "Pim%08X"
};

class IZAppidConvert final {
 public:
  // YES when the text is an id of either form (its UTF-8 bytes are read).
  bool InitWithAppId(const std::optional<std::string>& appId);
  // The two forms; none while the shared converter holds no id.
  std::optional<std::string> GetConnectionAppId() const;
  std::optional<std::string> GetMPimAppId() const;
};

}  // namespace talvenor
