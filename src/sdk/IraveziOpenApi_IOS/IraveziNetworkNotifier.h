// The network watch of the Pim web sign-in: while the sign-in page is up
// it probes the Pim portal's host and tells the user, with one "网络错误"
// alert at a time, when the network has gone. A repeating 1 s timer
// checks the host; a reachability change to "not reachable" stops the
// watch and tells the user too.
//
// Thread safety: main thread only (the timer and the change notice run
// on the main loop).
#pragma once

#include <memory>
#include <string>

namespace talvenor {

class IVOSDKReachability;

namespace platform {
class AlertView;
class Timer;
}  // namespace platform

class IraveziNetworkNotifier final {
 public:
  IraveziNetworkNotifier() = default;
  ~IraveziNetworkNotifier();
  IraveziNetworkNotifier(const IraveziNetworkNotifier&) = delete;
  IraveziNetworkNotifier& operator=(const IraveziNetworkNotifier&) = delete;

  // Stops a running watch and probes `hostName`: NO when it cannot be
  // reached now; otherwise starts the timer and the change notices and
  // answers whether the notices started.
  bool start(const std::string& hostName);
  // Stops the timer and the change notices.
  void stop();

  // What the timer and the change notice do (the tests call them too).
  void onTimer();
  void reachabilityChanged();

  bool isRunning() const { return timer_ != nullptr; }
  // Whether the probed host can be reached now (NO before start).
  bool isReachable() const;
  const std::shared_ptr<IVOSDKReachability>& reachHost() const { return reachHost_; }

  // The alert, shown unless one of the watch's is still on screen.
  void showNetworkAlert();

 private:
  std::shared_ptr<IVOSDKReachability> reachHost_;
  std::shared_ptr<platform::Timer> timer_;
  std::weak_ptr<platform::AlertView> alert_;
};

}  // namespace talvenor
