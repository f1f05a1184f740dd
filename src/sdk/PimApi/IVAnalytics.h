// The SDK's door to the analytics library: the calls the usage reports
// make of it. MX4PCAnalytics passes them to the process's MX4PC facade and
// MX4PCConfig; tests give IVDataReport a recording one.
//
// Thread safety: as the implementation's (MX4PC queues its work).
#pragma once

#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

class IVAnalytics {
 public:
  virtual ~IVAnalytics() = default;
  // Configures the library for the Pim connect SDK (sending every 1440
  // minutes, report strategy 5, channel "PimConnect") and starts it with
  // the key "Iqc" followed by the app key.
  virtual void start4PimConnect(const std::string& appKey) = 0;
  virtual void setStatEnable(bool on) = 0;
  virtual void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) = 0;
  virtual void trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) = 0;
  virtual void trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef& props) = 0;
  virtual void trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props) = 0;
  virtual void reportPim(const std::string& account) = 0;
};

// The process's analytics library.
class MX4PCAnalytics final : public IVAnalytics {
 public:
  void start4PimConnect(const std::string& appKey) override;
  void setStatEnable(bool on) override;
  void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) override;
  void trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) override;
  void trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef& props) override;
  void trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props) override;
  void reportPim(const std::string& account) override;
};

}  // namespace talvenor
