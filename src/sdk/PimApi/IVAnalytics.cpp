#include "sdk/PimApi/IVAnalytics.h"

#include "sdk/MX/MX4PC.h"
#include "sdk/MX/MX4PCConfig.h"

namespace talvenor {

void MX4PCAnalytics::start4PimConnect(const std::string& appKey) { MX4PC::getInstance()->start4PimConnect(appKey); }

void MX4PCAnalytics::setStatEnable(bool on) { MX4PCConfig::getInstance().setStatEnable(on); }

void MX4PCAnalytics::trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) {
  MX4PC::getInstance()->trackCustomEvent(eventId, args);
}

void MX4PCAnalytics::trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) {
  MX4PC::getInstance()->trackCustomKeyValueEvent(eventId, props);
}

void MX4PCAnalytics::trackCustomKeyValueEventBegin(const std::string& eventId,
                                                   const platform::DictionaryRef& props) {
  MX4PC::getInstance()->trackCustomKeyValueEventBegin(eventId, props);
}

void MX4PCAnalytics::trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props) {
  MX4PC::getInstance()->trackCustomKeyValueEventEnd(eventId, props);
}

void MX4PCAnalytics::reportPim(const std::string& account) { MX4PC::getInstance()->reportPim(account); }

}  // namespace talvenor
