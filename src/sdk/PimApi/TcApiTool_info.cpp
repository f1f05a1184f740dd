// SDK and device information and the request sequence numbers.
#include <cstdlib>

#include "platform/foundation/collections.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

// Sequence numbers of the SDK's requests; main thread only.
unsigned long sequenceCounter = 0;

}  // namespace

platform::DictionaryRef TcApiTool::SDKInfo() {
  const std::string& version = platform::Device::currentDevice().systemVersion();
  return platform::Dictionary::make({
      {"sdkv", kSDKVersion},
      {"sdkp", "i"},
      {"status_os", version},
      {"status_machine", IVOSDKdeviceMachine()},
      {"status_version", std::to_string(platform::Value(version).intValue())},
  });
}

std::string TcApiTool::IVOSDKdeviceMachine() {
  const std::string& machine = platform::Device::currentDevice().machine();
  return machine.empty() ? "i386" : machine;
}

float TcApiTool::systemVersion() {
  return static_cast<float>(platform::Value(platform::Device::currentDevice().systemVersion()).doubleValue());
}

std::string TcApiTool::seq() { return std::to_string(++sequenceCounter); }

}  // namespace talvenor
