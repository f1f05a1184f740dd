// What the usage reports ask of the SDK's policy settings: a refresh when
// they are due, and whether reports may be sent. The policy manager of the
// sign-in side (ConfigManager) provides it and installs itself with
// IVDataReport::setReportPolicy.
//
// Thread safety: main thread only.
#pragma once

namespace talvenor {

class IVReportPolicy {
 public:
  virtual ~IVReportPolicy() = default;
  // Refreshes the settings from the policy service when they are old.
  virtual void updateConfig() = 0;
  virtual bool isDataReportEnable() const = 0;
};

}  // namespace talvenor
