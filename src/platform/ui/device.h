// The device and its main screen, as settings: the facts code branches on
// (system version, model, idiom, screen size and scale, multitasking) have
// realistic defaults — system "7.0", an "iPhone" with a 320 x 568 point
// screen at scale 2 — and tests and the runner change them to cover the
// other branches. resetToDefaults() puts every fact back.
//
// Thread safety: main thread only, except isMultitaskingSupported(), which
// the request engine reads on its network thread when a request finishes.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "platform/graphics/geometry.h"

namespace talvenor::platform {

enum class UserInterfaceIdiom { Phone, Pad };
enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

inline constexpr const char* kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

class Device final {
 public:
  // The single device (currentDevice).
  static Device& currentDevice();

  const std::string& systemName() const { return systemName_; }
  const std::string& systemVersion() const { return systemVersion_; }
  void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
  // The leading number of the system version ("7.0.4" -> 7.0).
  double systemVersionNumber() const;
  const std::string& model() const { return model_; }
  void setModel(std::string model) { model_ = std::move(model); }
  const std::string& localizedModel() const { return model_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // The hardware identifier uname() reports ("iPhone6,1").
  const std::string& machine() const { return machine_; }
  void setMachine(std::string machine) { machine_ = std::move(machine); }
  UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }
  bool isMultitaskingSupported() const { return multitasking_.load(std::memory_order_relaxed); }
  void setMultitaskingSupported(bool on) { multitasking_ = on; }
  const std::string& identifierForVendor() const { return vendorIdentifier_; }
  void setIdentifierForVendor(std::string id) { vendorIdentifier_ = std::move(id); }

  DeviceOrientation orientation() const { return orientation_; }
  // Changes the orientation and, while notifications are generated, posts
  // the orientation-change notification.
  void setOrientation(DeviceOrientation orientation);
  void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
  void endGeneratingDeviceOrientationNotifications() {
    if (generating_ > 0) --generating_;
  }
  bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

  // Facts the analytics layer reports, settings of the simulated device
  // (never read from the host machine): the advertising identifier, the
  // carrier's mobile country and network codes, the hardware address of
  // "en0" (none by default each), and whether the two jailbreak marker
  // paths exist (no by default).
  const std::optional<std::string>& advertisingIdentifier() const { return advertisingIdentifier_; }
  void setAdvertisingIdentifier(std::optional<std::string> id) { advertisingIdentifier_ = std::move(id); }
  const std::optional<std::string>& carrierCodes() const { return carrierCodes_; }
  void setCarrierCodes(std::optional<std::string> codes) { carrierCodes_ = std::move(codes); }
  const std::optional<std::string>& hardwareAddress() const { return hardwareAddress_; }
  void setHardwareAddress(std::optional<std::string> address) { hardwareAddress_ = std::move(address); }
  bool hasJailbreakMarkers() const { return jailbreakMarkers_; }
  void setHasJailbreakMarkers(bool present) { jailbreakMarkers_ = present; }

  void resetToDefaults();

 private:
  Device() { resetToDefaults(); }

  std::string systemName_;
  std::string systemVersion_;
  std::string model_;
  std::string name_;
  std::string machine_;
  std::string vendorIdentifier_;
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  std::atomic<bool> multitasking_ = true;
  DeviceOrientation orientation_ = DeviceOrientation::Portrait;
  int generating_ = 0;
  std::optional<std::string> advertisingIdentifier_;
  std::optional<std::string> carrierCodes_;
  std::optional<std::string> hardwareAddress_;
  bool jailbreakMarkers_ = false;
};

class Screen final {
 public:
  // The single main screen (mainScreen).
  static Screen& mainScreen();

  // In points, origin at zero.
  Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
  double scale() const { return scale_; }
  // The pixel size of the current mode (currentMode.size).
  Size currentModeSize() const { return Size{size_.width * scale_, size_.height * scale_}; }
  // The bounds without the 20-point status bar.
  Rect applicationFrame() const { return Rect(0, 20, size_.width, size_.height - 20); }
  void setSize(Size points) { size_ = points; }
  void setScale(double scale) { scale_ = scale; }
  double brightness() const { return brightness_; }
  void setBrightness(double b) { brightness_ = b; }

  void resetToDefaults();

 private:
  Screen() { resetToDefaults(); }

  Size size_;
  double scale_ = 2;
  double brightness_ = 0.5;
};

}  // namespace talvenor::platform
