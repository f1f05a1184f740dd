/*
 * Forwards each analytics call unchanged to an MX4PC facade, or for setStatEnable to MX4PCConfig
 * settings. Injected instances are used when given; otherwise the process-wide ones are looked up
 * on every call.
 */
#include "sdk/PimApi/IVAnalytics.h"

#include "sdk/MX/MX4PC.h"
#include "sdk/MX/MX4PCConfig.h"

namespace talvenor {

// The instance is looked up per call rather than cached, so a default-built object follows
// whatever MX4PC::getInstance returns at that moment.
MX4PC& MX4PCAnalytics::facade() const { return facade_ ? *facade_ : *MX4PC::getInstance(); }

MX4PCConfig& MX4PCAnalytics::config() const { return config_ ? *config_ : MX4PCConfig::getInstance(); }

void MX4PCAnalytics::start4PimConnect(const std::string& appKey) { facade().start4PimConnect(appKey); }

void MX4PCAnalytics::setStatEnable(bool on) { config().setStatEnable(on); }

void MX4PCAnalytics::trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) {
  facade().trackCustomEvent(eventId, args);
}

void MX4PCAnalytics::trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) {
  facade().trackCustomKeyValueEvent(eventId, props);
}

void MX4PCAnalytics::trackCustomKeyValueEventBegin(const std::string& eventId,
                                                   const platform::DictionaryRef& props) {
  facade().trackCustomKeyValueEventBegin(eventId, props);
}

void MX4PCAnalytics::trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props) {
  facade().trackCustomKeyValueEventEnd(eventId, props);
}

void MX4PCAnalytics::reportPim(const std::string& account) { facade().reportPim(account); }

}  // namespace talvenor
