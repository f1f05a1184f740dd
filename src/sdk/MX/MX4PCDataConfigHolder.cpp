/*
 * Keeps the two online configuration blocks and applies them. updateOnlineConfig splits the
 * collector's reply into its "1" and "2" blocks, and updateConfig takes a block only when its
 * version beats the held one. setConfig then parses the block's JSON content and either pushes the
 * strategy and hibernation into the settings (type 1) or keeps the content as the application
 * properties (type 2), after which the store saves the block. encode sends back only the held
 * versions. One lock guards the held blocks and properties, and a separate one guards the
 * process's holder.
 */
#include "sdk/MX/MX4PCDataConfigHolder.h"

#include <cctype>

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/collections.h"
#include "sdk/MX/MX4PCConfig.h"
#include "sdk/MX/MX4PCStore.h"

namespace talvenor {

namespace {

std::mutex& singletonMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<MX4PCDataConfigHolder>& singleton() {
  static std::shared_ptr<MX4PCDataConfigHolder> holder;
  return holder;
}

// The next run of digits or of other characters.
std::string nextRun(const std::string& text, size_t* at) {
  // Needs `*at < text.size()` so a first character exists; returns the run and leaves `*at` just
  // past it.
  const size_t start = *at;
  const bool digits = std::isdigit(static_cast<unsigned char>(text[start])) != 0;
  while (*at < text.size() && (std::isdigit(static_cast<unsigned char>(text[*at])) != 0) == digits) ++*at;
  return text.substr(start, *at - start);
}

}  // namespace

// `block` runs after the lock is released, so it may call getInstance without deadlocking; it runs
// on every call, not only when the holder is first made.
std::shared_ptr<MX4PCDataConfigHolder> MX4PCDataConfigHolder::initSingleton(
    const std::function<void(MX4PCDataConfigHolder&)>& block) {
  std::shared_ptr<MX4PCDataConfigHolder> holder;
  {
    std::lock_guard lock(singletonMutex());
    // The process's holder applies to the process's settings and saves to the process's store.
    if (!singleton()) singleton() = std::make_shared<MX4PCDataConfigHolder>(&MX4PCConfig::getInstance(), MX4PCStore::getInstance());
    holder = singleton();
  }
  if (block) block(*holder);
  return holder;
}

std::shared_ptr<MX4PCDataConfigHolder> MX4PCDataConfigHolder::getInstance() {
  std::lock_guard lock(singletonMutex());
  return singleton();
}

MX4PCDataConfigHolder::MX4PCDataConfigHolder(MX4PCConfig* config, std::shared_ptr<MX4PCStore> store)
    : config_(config), store_(std::move(store)) {}

int MX4PCDataConfigHolder::compareNumerically(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::string left = nextRun(a, &i);
    const std::string right = nextRun(b, &j);
    const bool leftDigits = std::isdigit(static_cast<unsigned char>(left[0])) != 0;
    const bool rightDigits = std::isdigit(static_cast<unsigned char>(right[0])) != 0;
    if (leftDigits && rightDigits) {
      // Strips leading zeros but keeps at least one digit, so "007" becomes "7" and "000" becomes
      // "0".
      const std::string l = left.substr(std::min(left.find_first_not_of('0'), left.size() - 1));
      const std::string r = right.substr(std::min(right.find_first_not_of('0'), right.size() - 1));
      // After stripping, the longer number is the larger; numbers of equal length compare as text,
      // so "10" is greater than "9".
      if (l.size() != r.size()) return l.size() < r.size() ? -1 : 1;
      if (l != r) return l < r ? -1 : 1;
    } else if (left != right) {
      return left < right ? -1 : 1;
    }
  }
  // When every compared run is equal, the text with characters left over is the greater, so "0.5"
  // is less than "0.5.1".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void MX4PCDataConfigHolder::setConfig(const MX4PCDataConfig& block) {
  const platform::DictionaryRef parsed = objectFromJSONString(block.content, 0).asDictionary();
  if (!parsed) return;
  // Content that is not a JSON dictionary was already rejected above, whatever the type.
  if (block.type == 1) {
    {
      std::lock_guard lock(mutex_);
      sdkCfg_ = block;
    }
    if (!config_) return;
    const platform::Value& strategy = parsed->objectForKey("rs");
    // A missing, non-numeric or non-positive "rs" leaves the strategy as it is.
    if (strategy.isNumber() && strategy.longLongValue() > 0) {
      config_->setReportStrategy(static_cast<std::int32_t>(strategy.longLongValue()));
    }
    const platform::Value& hibernate = parsed->objectForKey("__HIBERNATE__");
    // A non-string value is tested through its description text.
    const std::string text = hibernate.isString() ? *hibernate.asString() : hibernate.description();
    // Only a version text counts; anything else is ignored.
    if (!hibernate.isAbsent() && !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0 &&
        compareNumerically(text, kSDKVersion) >= 0) {
      config_->setStatEnable(false);
    }
  } else if (block.type == 2) {
    std::lock_guard lock(mutex_);
    appCfg_ = block;
    // The parsed dictionary is kept whole, and getAppProperty reads its entries by key.
    appProperties_ = parsed;
  }
}

std::optional<MX4PCDataConfig> MX4PCDataConfigHolder::getConfig(std::uint32_t type) const {
  std::lock_guard lock(mutex_);
  if (type == 1) return sdkCfg_;
  if (type == 2) return appCfg_;
  return std::nullopt;
}

void MX4PCDataConfigHolder::updateConfig(const platform::DictionaryRef& block, std::uint32_t type) {
  MX4PCDataConfig config;
  if (!config.decode(block)) return;
  config.type = type;
  const auto held = getConfig(type);
  // With no block of this type held, the version must be above 0 to be taken; an equal or older
  // version is dropped.
  if (config.version <= (held ? held->version : 0)) return;
  setConfig(config);
  // The block is saved after it has been applied, so the store holds what is now in effect.
  if (store_) store_->storeConfig(config);
}

void MX4PCDataConfigHolder::updateOnlineConfig(const platform::DictionaryRef& reply) {
  // A missing reply or a "cfg" that is not a dictionary changes nothing.
  const platform::DictionaryRef cfg = reply ? reply->objectForKey("cfg").asDictionary() : nullptr;
  if (!cfg) return;
  if (const auto sdk = cfg->objectForKey("1").asDictionary()) updateConfig(sdk, 1);
  if (const auto app = cfg->objectForKey("2").asDictionary()) updateConfig(app, 2);
}

void MX4PCDataConfigHolder::encode(const platform::DictionaryRef& into) const {
  if (!into) return;
  const auto versions = platform::Dictionary::make();
  for (std::uint32_t type : {1u, 2u}) {
    const auto block = platform::Dictionary::make();
    // A type with no held block is sent as an empty dictionary.
    if (const auto held = getConfig(type)) held->encodeWithNoContent(block);
    versions->setObject(platform::Value(block), std::to_string(type));
  }
  into->setObject(platform::Value(versions), "cfg");
}

platform::Value MX4PCDataConfigHolder::getAppProperty(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // Returns an absent value until an application block has been applied.
  return appProperties_ ? appProperties_->objectForKey(key) : platform::Value();
}

}  // namespace talvenor
