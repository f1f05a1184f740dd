// MX4PCDataConfigHolder: the online configuration the collector sends
// back: the SDK's block (type 1: "rs" sets the report strategy, an
// "__HIBERNATE__" version not below the SDK's "0.5.5" switches statistics
// off) and the application's (type 2: its entries are the application
// properties). A block replaces the held one of its type only when its
// version is newer; it is then saved in the event store, whose blocks are
// applied again at the next start.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "sdk/MX/MX4PCRecords.h"

namespace talvenor {

class MX4PCConfig;
class MX4PCStore;

class MX4PCDataConfigHolder final {
 public:
  static constexpr const char* kSDKVersion = "0.5.5";

  // Makes the process's holder (once) and runs `block` on it.
  static std::shared_ptr<MX4PCDataConfigHolder> initSingleton(
      const std::function<void(MX4PCDataConfigHolder&)>& block);
  // The holder made by initSingleton; none before.
  static std::shared_ptr<MX4PCDataConfigHolder> getInstance();

  // A holder that applies to `config` and saves to `store` (either may be
  // none).
  MX4PCDataConfigHolder(MX4PCConfig* config, std::shared_ptr<MX4PCStore> store);

  // Applies a block (its JSON content): nothing when it is not a JSON
  // dictionary or of another type.
  void setConfig(const MX4PCDataConfig& block);
  // 1 the SDK's, 2 the application's, else none.
  std::optional<MX4PCDataConfig> getConfig(std::uint32_t type) const;
  // A block of the collector's "cfg": applied and saved when newer.
  void updateConfig(const platform::DictionaryRef& block, std::uint32_t type);
  // The collector's reply: its "cfg" dictionary's "1" and "2".
  void updateOnlineConfig(const platform::DictionaryRef& reply);
  // "cfg" = {"1": {"v": version} or {}, "2": ...} into `into`.
  void encode(const platform::DictionaryRef& into) const;
  platform::Value getAppProperty(const std::string& key) const;

  // Compares version texts number by number ("0.5.10" > "0.5.9"); -1, 0, 1.
  static int compareNumerically(const std::string& a, const std::string& b);

 private:
  MX4PCConfig* config_;
  std::shared_ptr<MX4PCStore> store_;
  mutable std::mutex mutex_;
  std::optional<MX4PCDataConfig> sdkCfg_;
  std::optional<MX4PCDataConfig> appCfg_;
  platform::DictionaryRef appProperties_;
};

}  // namespace talvenor
