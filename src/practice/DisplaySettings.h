// The display settings of question pages: text size, text colour and
// background colour, stored as text in the user record and handed to a
// page's "textset" function. Only the values listed here ever reach a
// page: a stored value outside its list reads as the setting's default.
//
// Thread safety: constants and pure functions.
#pragma once

#include <array>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor {

struct DisplaySetting {
  const char* key;                    // the user record's key
  std::array<const char*, 3> values;  // in the order of the settings page's option tags 1, 2, 3
  const char* fallback;               // the value when none of these is stored
};

inline constexpr DisplaySetting kTextSizeSetting{"textsize", {"18", "14", "12"}, "14"};
inline constexpr DisplaySetting kTextColourSetting{"textcolor", {"#666666", "#000000", "#0b426b"}, "#000000"};
inline constexpr DisplaySetting kBackgroundSetting{"bgcolor", {"#dfeed6", "#ffffff", "#e7f5ff"}, "#ffffff"};

// The record's value of the setting when it is one of its values, else
// the default.
std::string storedDisplaySetting(const DisplaySetting& setting, const platform::DictionaryRef& record);

// The page call that applies the settings: "textset('<size>px','<colour>','<background>');".
std::string textsetCall(const std::string& size, const std::string& colour, const std::string& background);

}  // namespace talvenor
