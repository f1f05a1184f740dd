// The SDK's door to the analytics library: the calls the usage reports
// make of it. MX4PCAnalytics passes them to the process's MX4PC facade and
// MX4PCConfig; tests give IVDataReport a recording one.
//
// Thread safety: as the implementation's (MX4PC queues its work).
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

class MX4PC;
class MX4PCConfig;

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

// The analytics library: the process's MX4PC facade and settings, or the
// facade and settings given.
class MX4PCAnalytics final : public IVAnalytics {
 public:
  MX4PCAnalytics() = default;
  MX4PCAnalytics(std::shared_ptr<MX4PC> facade, MX4PCConfig& config) : facade_(std::move(facade)), config_(&config) {}

  void start4PimConnect(const std::string& appKey) override;
  void setStatEnable(bool on) override;
  void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) override;
  void trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) override;
  void trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef& props) override;
  void trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props) override;
  void reportPim(const std::string& account) override;

 private:
  MX4PC& facade() const;
  MX4PCConfig& config() const;

  std::shared_ptr<MX4PC> facade_;  // none: the process's
  MX4PCConfig* config_ = nullptr;  // none: the process's
};

}  // namespace talvenor
