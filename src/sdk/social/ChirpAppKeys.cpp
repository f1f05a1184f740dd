/*
 * Reads each of the three settings from the environment and falls back to a built-in value; the
 * redirect default is the current web site host followed by "/".
 */
#include "sdk/social/ChirpAppKeys.h"

#include "net/ServiceHosts.h"
#include "sdk/social/SocialSetting.h"

namespace talvenor {

ChirpAppKeys ChirpAppKeys::current() {
  return ChirpAppKeys{
      socialSettingOr(kAppKeyVariable, "3718064259"),
      socialSettingOr(kAppSecretVariable, "e2ff559d85f87cc640c8c156a8a0a37b"),
      socialSettingOr(kRedirectURIVariable, ServiceHosts::current().webSiteHost() + "/"),
  };
}

}  // namespace talvenor
