// The device and its main screen, as settings: the facts code branches on
// (system version, model, idiom, screen size and scale, multitasking) have
// realistic defaults — system "7.0", an "iPhone" with a 320 x 568 point
// screen at scale 2 — and tests and the runner change them to cover the
// other branches. resetToDefaults() puts every fact back.
//
// Thread safety: the device's facts may be read and set from any thread
// (request threads read them); its orientation notifications are posted
// on the thread that changes the orientation. The screen is main thread
// only.
#pragma once

#include <mutex>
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

  std::string systemName() const { return read(systemName_); }
  std::string systemVersion() const { return read(systemVersion_); }
  void setSystemVersion(std::string version) { write(systemVersion_, std::move(version)); }
  // The leading number of the system version ("7.0.4" -> 7.0).
  double systemVersionNumber() const;
  std::string model() const { return read(model_); }
  void setModel(std::string model) { write(model_, std::move(model)); }
  std::string localizedModel() const { return read(model_); }
  std::string name() const { return read(name_); }
  void setName(std::string name) { write(name_, std::move(name)); }
  // The hardware identifier uname() reports ("iPhone6,1").
  std::string machine() const { return read(machine_); }
  void setMachine(std::string machine) { write(machine_, std::move(machine)); }
  UserInterfaceIdiom userInterfaceIdiom() const { return read(idiom_); }
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { write(idiom_, idiom); }
  bool isMultitaskingSupported() const { return read(multitasking_); }
  void setMultitaskingSupported(bool on) { write(multitasking_, on); }
  std::string identifierForVendor() const { return read(vendorIdentifier_); }
  void setIdentifierForVendor(std::string id) { write(vendorIdentifier_, std::move(id)); }

  DeviceOrientation orientation() const { return read(orientation_); }
  // Changes the orientation and, while notifications are generated, posts
  // the orientation-change notification.
  void setOrientation(DeviceOrientation orientation);
  void beginGeneratingDeviceOrientationNotifications();
  void endGeneratingDeviceOrientationNotifications();
  bool isGeneratingDeviceOrientationNotifications() const { return read(generating_) > 0; }

  // Facts the analytics layer reports, settings of the simulated device
  // (never read from the host machine): the advertising identifier, the
  // carrier's mobile country and network codes, the hardware address of
  // "en0" (none by default each), and whether the two jailbreak marker
  // paths exist (no by default).
  std::optional<std::string> advertisingIdentifier() const { return read(advertisingIdentifier_); }
  void setAdvertisingIdentifier(std::optional<std::string> id) { write(advertisingIdentifier_, std::move(id)); }
  std::optional<std::string> carrierCodes() const { return read(carrierCodes_); }
  void setCarrierCodes(std::optional<std::string> codes) { write(carrierCodes_, std::move(codes)); }
  std::optional<std::string> hardwareAddress() const { return read(hardwareAddress_); }
  void setHardwareAddress(std::optional<std::string> address) { write(hardwareAddress_, std::move(address)); }
  bool hasJailbreakMarkers() const { return read(jailbreakMarkers_); }
  void setHasJailbreakMarkers(bool present) { write(jailbreakMarkers_, present); }

  void resetToDefaults();

 private:
  Device() { resetToDefaults(); }

  // Every fact is read and written under the lock: request threads read
  // the device (a User-Agent, the analytics environment) while the main
  // thread may change it.
  template <typename T>
  T read(const T& fact) const {
    std::lock_guard guard(mutex_);
    return fact;
  }
  template <typename T, typename U>
  void write(T& fact, U&& value) {
    std::lock_guard guard(mutex_);
    fact = std::forward<U>(value);
  }

  mutable std::mutex mutex_;
  std::string systemName_;
  std::string systemVersion_;
  std::string model_;
  std::string name_;
  std::string machine_;
  std::string vendorIdentifier_;
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  bool multitasking_ = true;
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
