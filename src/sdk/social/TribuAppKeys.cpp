/*
 * Gathers the app id, API key, secret key and pay password, each read through socialSettingOr from
 * its setting variable with a built-in fallback value.
 */
#include "sdk/social/TribuAppKeys.h"

#include "sdk/social/SocialSetting.h"

namespace talvenor {

TribuAppKeys TribuAppKeys::current() {
  return TribuAppKeys{
      socialSettingOr(kAppIdVariable, "614372"),
      socialSettingOr(kApiKeyVariable, "5befaea681ad7144d28d9ac73042f13e"),
      socialSettingOr(kSecretKeyVariable, "c4d4cc66f827d4bf59c3dcab0ef060e5"),
      socialSettingOr(kPayPasswordVariable, "3a2da4fcbff9e7f7"),
  };
}

}  // namespace talvenor
