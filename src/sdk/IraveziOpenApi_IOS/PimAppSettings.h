// The application's Pim registration and the Pim sign-on's one setting,
// read from the process environment with the application's own values as
// defaults:
//
//   TALVENOR_PIM_APP_ID             the Pim app id ("107364825"); the
//                                   application declares the reply scheme
//                                   "iravezi" + this id
//   TALVENOR_PIM_PASTEBOARD_PREFIX  the Pim vendor's reverse-DNS prefix,
//                                   ending in a dot ("com.iravezi."), that
//                                   heads general-pasteboard item types
//
// An empty value leaves the default. A prefix without its closing dot
// stops the launch (LaunchSettings): the item type would run the vendor's
// name into the scheme that follows it.
//
// Thread safety: a plain value; current() reads the environment
// (REQUIRES: nothing changes the environment meanwhile).
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

struct PimAppSettings {
  static constexpr const char* kAppIdVariable = "TALVENOR_PIM_APP_ID";
  static constexpr const char* kPasteboardPrefixVariable = "TALVENOR_PIM_PASTEBOARD_PREFIX";
  static constexpr const char* kDefaultAppId = "107364825";
  static constexpr const char* kDefaultPasteboardPrefix = "com.iravezi.";

  std::string appId;
  std::string pasteboardPrefix;

  static PimAppSettings current();
  // Whether `text` ends in the dot that parts it from the scheme after it.
  static bool isPasteboardPrefix(std::string_view text);
};

}  // namespace talvenor
