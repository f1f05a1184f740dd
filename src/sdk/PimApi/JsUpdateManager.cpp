/*
 * Keeps the script package in the caches folder current. update asks the package host for an offer
 * newer than the installed version, downloads it, then under the process-wide package-folder lock
 * unzips it into staging and validates it before installing. loadBundleJsZip installs the copy
 * built into the application the same way. unzip leaves staging_ and configDic_ for validate, so
 * the two run in that order under the lock. isWorking_ keeps one update running per manager at a
 * time.
 */
#include "sdk/PimApi/JsUpdateManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "codec/json/rd_json_categories.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"
#include "platform/foundation/utf8.h"
#include "platform/net/url_request.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/IVSDKUpdateVerify.h"
#include "sdk/PimApi/JsPackageFetch.h"
#include "sdk/PimApi/JsPackageStaging.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// What the check sends when nothing is installed.
constexpr const char* kNoVersion = "1";
// An offer is taken only when its type formats as this text.
constexpr const char* kOfferType = "1";

platform::FileManager& files() { return platform::FileManager::defaultManager(); }

std::string join(const std::string& folder, const std::string& name) {
  return platform::stringByAppendingPathComponent(folder, name);
}

// A number as the platform's default number formatter writes it: rounded
// to a whole number (half to even), without grouping. None for a value
// that is no number.
std::optional<std::string> formattedNumber(const platform::Value& value) {
  if (!value.isNumber()) return std::nullopt;
  const double rounded = std::nearbyint(value.doubleValue());
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", rounded == 0 ? 0.0 : rounded);
  return std::string(text);
}

std::optional<double> numberOf(const std::string& text) {
  // The whole text must be one finite number: "6" gives 6, while "12abc" and "inf" give none.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

platform::DictionaryRef dictionaryOfJSONBytes(const platform::Data& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Invalid UTF-8 is refused before it reaches the JSON parser.
  if (!platform::utf8::isValid(text)) return nullptr;
  return JSONValue(text).asDictionary();
}

// The file name the downloaded package takes: the URL's last path
// component, when it is a plain file name other than the built-in copy's.
std::optional<std::string> downloadFileName(const platform::URL& url) {
  const std::string name = url.lastPathComponent();
  // The built-in copy's name is refused because downloads and that copy share the temporary
  // folder, where a download under this name would replace the kept copy.
  if (!JsUpdateVersionController::isPlainFileKey(name) || name == "." || name == JsUpdateManager::kBundleZipName) {
    return std::nullopt;
  }
  return name;
}

bool isWebScheme(const std::optional<std::string>& scheme) {
  return scheme && (platform::caseInsensitiveCompare(*scheme, "http") == 0 ||
                    platform::caseInsensitiveCompare(*scheme, "https") == 0);
}

// Clears the flag whichever way the update ends.
class WorkingFlag final {
 public:
  // exchange(true) returns the earlier value, so only a caller that found the flag clear takes it,
  // and only that caller clears it. A refused caller leaves the running update's flag set.
  explicit WorkingFlag(std::atomic<bool>& flag) : flag_(flag), taken_(!flag.exchange(true)) {}
  ~WorkingFlag() {
    if (taken_) flag_ = false;
  }
  WorkingFlag(const WorkingFlag&) = delete;
  WorkingFlag& operator=(const WorkingFlag&) = delete;
  bool taken() const { return taken_; }

 private:
  std::atomic<bool>& flag_;
  const bool taken_;
};

}  // namespace

JsUpdateManager::JsUpdateManager()
    : libCachesFolderPath_(platform::searchPathForDirectory(platform::SearchPathDirectory::Caches)),
      jsTmpFolderPath_(join(libCachesFolderPath_, kTmpFolderName)),
      jsFinalFolderPath_(join(libCachesFolderPath_, kFinalFolderName)),
      versionController_(jsFinalFolderPath_) {}

JsUpdateManager::~JsUpdateManager() { stopTimer(); }

std::recursive_mutex& JsUpdateManager::packageFolderMutex() {
  // All managers share one mutex because they work on the same folders. It is recursive because
  // update and validate hold it while calling unzip and verifyFolder, which lock it again.
  static std::recursive_mutex mutex;
  return mutex;
}

// ---- Timer -------------------------------------------------------------------

void JsUpdateManager::setTimer(unsigned interval, unsigned delay) {
  stopTimer();
  updateTimer_ = std::make_unique<JsUpdateTimer>(interval, delay);
}

void JsUpdateManager::startTimer(const std::string& bizId) {
  if (!updateTimer_) return;
  // The weak pointer lets the manager be destroyed while its timer is set. A manager not owned by
  // a shared_ptr has an empty weak_from_this, so its timer never updates.
  std::weak_ptr<JsUpdateManager> weakSelf = weak_from_this();
  updateTimer_->start([weakSelf, bizId] {
    if (auto self = weakSelf.lock()) self->update(bizId);
  });
}

void JsUpdateManager::stopTimer() {
  if (updateTimer_) updateTimer_->stop();
}

// ---- Steps -------------------------------------------------------------------

void JsUpdateManager::update(const std::string& bizId) {
  WorkingFlag working(isWorking_);
  if (!working.taken() || !checkUpdate(bizId)) return;
  // The download runs outside the lock so other managers are not blocked during it, and the
  // version is checked again once the lock is held.
  const std::string downloaded = downloadOffer();
  std::lock_guard lock(packageFolderMutex());
  // Another manager may have installed this version while we downloaded.
  const std::optional<double> installed = installedVersion();
  const std::optional<double> offered = numberOf(zipVersion_);
  // With 5 installed, an offer of "6" goes on. An offer of "5", or one that is no number while
  // something is installed, stops here.
  if (installed && (!offered || *offered <= *installed)) return;
  zipLocalPath_ = downloaded;
  unzip();
  validate(true);
}

bool JsUpdateManager::checkUpdate(const std::string& bizId) {
  std::string version = versionController_.latestVersion().value_or("");
  if (version.empty()) version = kNoVersion;
  const std::string address =
      PeerHosts::current().pimPackageHost() + "/" + kCheckPath + kCheckQuery + version + "&biz=" + bizId;
  platform::URLRequest request(platform::URL::URLWithString(address));
  request.setTimeoutInterval(kCheckTimeout);
  // The check reply is held to the same byte cap as a package download.
  const std::optional<platform::Data> reply = JsPackageFetch::get(request, JsPackageFetch::maxBytes());
  if (!reply) return false;
  const std::string_view raw(reinterpret_cast<const char*>(reply->data()), reply->size());
  if (!platform::utf8::isValid(raw)) return false;
  const platform::DictionaryRef offer =
      JSONValue(platform::stringByTrimmingCharactersInSet(raw, platform::CharacterSet::WhitespaceAndNewline))
          .asDictionary();
  if (!offer) return false;
  const std::optional<std::string> type = formattedNumber(offer->objectForKey("type"));
  const std::optional<std::string> offered = formattedNumber(offer->objectForKey("version"));
  const std::string* url = offer->objectForKey("url").asString();
  // A type of 1.0 formats as "1" and passes; a missing url or any other type refuses the offer.
  if (type != kOfferType || !url) return false;
  // An offer must be newer than what is installed.
  const std::optional<double> installed = installedVersion();
  if (installed && (!offered || *numberOf(*offered) <= *installed)) return false;
  zipRequestPath_ = *url;
  zipVersion_ = offered.value_or("");
  return true;
}

void JsUpdateManager::loadZip() {
  const std::string downloaded = downloadOffer();
  std::lock_guard lock(packageFolderMutex());
  zipLocalPath_ = downloaded;
}

std::string JsUpdateManager::downloadOffer() const {
  const std::optional<platform::URL> url = platform::URL::URLWithString(zipRequestPath_);
  // Only http or https with a non-empty host is downloaded. Every failure returns an empty path,
  // which unzip then treats as nothing to unpack.
  if (!url || !isWebScheme(url->scheme()) || !url->host() || url->host()->empty()) return {};
  const std::optional<std::string> name = downloadFileName(*url);
  if (!name) return {};
  const std::optional<platform::Data> bytes = JsPackageFetch::get(platform::URLRequest(url), JsPackageFetch::maxBytes());
  const std::string path = join(platform::temporaryDirectory(), *name);
  if (!bytes || !files().writeData(*bytes, path, true)) return {};
  return path;
}

void JsUpdateManager::unzip() {
  std::lock_guard lock(packageFolderMutex());
  // Staging and configuration are reset first, so a failed unzip leaves validate nothing to
  // install.
  staging_ = nullptr;
  configDic_ = nullptr;
  if (zipLocalPath_.empty()) return;
  clearJsTmpStorage();
  staging_ = JsPackageStaging::create(libCachesFolderPath_);
  if (!staging_) return;
  if (!staging_->unpack(zipLocalPath_)) {
    staging_ = nullptr;
    return;
  }
  // configDic_ stays null when config.json is missing or not a JSON dictionary, and validate
  // refuses that.
  if (const auto config = files().contentsAtPath(staging_->configPath())) configDic_ = dictionaryOfJSONBytes(*config);
}

bool JsUpdateManager::validate(bool downloaded) {
  std::lock_guard lock(packageFolderMutex());
  // Taking the staging folder over means it is removed when this returns, whatever the outcome,
  // and a second validate finds nothing.
  std::unique_ptr<JsPackageStaging> staging = std::move(staging_);
  if (!staging || !configDic_ || !verifyFolder(staging->scriptsFolder())) return false;
  // The version that counts is the one the signature covers; a package
  // that states another one (in its unsigned "config.json", or in the
  // offer it was downloaded for) has been tampered with.
  const platform::DictionaryRef signedConfig = signedConfigOf(staging->scriptsFolder());
  const std::optional<std::string> version =
      signedConfig ? formattedNumber(signedConfig->objectForKey("version")) : std::nullopt;
  if (!version || formattedNumber(getVersion()) != version) return false;
  // An offer of "6" whose signed configuration says 7 is refused. An installed version equal to
  // the package's passes the next check, unlike in update.
  if (downloaded && !zipVersion_.empty() && zipVersion_ != *version) return false;
  const std::optional<double> installed = installedVersion();
  if (installed && *numberOf(*version) < *installed) return false;
  if (!staging->dropUnlistedFiles() ||
      !staging->install(jsFinalFolderPath_, join(libCachesFolderPath_, kConfigFileName))) {
    return false;
  }
  // The frequency comes from the signed configuration, not from config.json.
  versionController_.setVersionInfo(*version, signedConfig->objectForKey("frequency"), downloaded);
  return true;
}

bool JsUpdateManager::loadBundleJsZip() {
  std::lock_guard lock(packageFolderMutex());
  // No package in place (an install killed half-way, a cleared caches
  // folder): the saved version names nothing, and must not keep the
  // built-in package out as older.
  if (!versionController_.getJsInfo()) versionController_.clearVersionInfo();
  const std::string copy = join(platform::temporaryDirectory(), kBundleZipName);
  // A copy already in the temporary folder is reused as it stands; the bundle's package is copied
  // only when there is none.
  const bool kept = files().fileExistsAtPath(copy);
  if (installBundleCopy(copy, kept)) return true;
  // A copy kept from an earlier build of the application may no longer
  // pass; the bundle's own package is tried afresh.
  return kept && installBundleCopy(copy, false);
}

bool JsUpdateManager::installBundleCopy(const std::string& copy, bool reuse) {
  zipLocalPath_ = copy;
  // If any lookup (main bundle, resource bundle, js.zip) or the copy fails, zipLocalPath_ is
  // cleared, so unzip unpacks nothing and validate returns false.
  if (!reuse) {
    auto main = platform::Bundle::mainBundle();
    const auto bundlePath = main ? main->pathForResource(IVSDKRSACryptor::kResourceBundleName, "bundle") : std::nullopt;
    const auto resources = bundlePath ? platform::Bundle::bundleWithPath(*bundlePath) : nullptr;
    const auto builtIn = resources ? resources->pathForResource("js", "zip") : std::nullopt;
    files().removeItemAtPath(copy);
    if (!builtIn || !files().copyItemAtPath(*builtIn, copy)) zipLocalPath_.clear();
  }
  unzip();
  return validate(false);
}

void JsUpdateManager::recoverInterruptedInstall() {
  // Holding the lock meets the staging recovery's requirement.
  std::lock_guard lock(packageFolderMutex());
  JsPackageStaging::recoverInterruptedInstall(jsFinalFolderPath_);
}

// ---- Helpers -----------------------------------------------------------------

long JsUpdateManager::getFrequency() const {
  const platform::Value frequency = configDic_ ? configDic_->objectForKey("frequency") : platform::Value();
  // Gives 0 without a configuration or when its frequency is not a number.
  return frequency.isNumber() ? frequency.asNumber()->integerValue() : 0;
}

platform::Value JsUpdateManager::getVersion() const {
  return configDic_ ? configDic_->objectForKey("version") : platform::Value();
}

void JsUpdateManager::clearJsTmpStorage() {
  std::lock_guard lock(packageFolderMutex());
  deleteFolder(jsTmpFolderPath_);
}

void JsUpdateManager::clearJsFinalStorage() {
  std::lock_guard lock(packageFolderMutex());
  deleteFolder(jsFinalFolderPath_);
}

void JsUpdateManager::deleteFolder(const std::string& path) {
  if (files().fileExistsAtPath(path)) files().removeItemAtPath(path);
}

bool JsUpdateManager::renameFolder(const std::string& folder, const std::string& newName) {
  std::lock_guard lock(packageFolderMutex());
  // The folder takes the place of newName inside the caches folder, and the earlier one is kept
  // until the move succeeded.
  return JsPackageStaging::replaceFolder(folder, join(libCachesFolderPath_, newName));
}

bool JsUpdateManager::verifyFolder(const std::string& folder) const {
  std::lock_guard lock(packageFolderMutex());
  return IVSDKUpdateVerify::isNativeResourceFileValid(folder);
}

bool JsUpdateManager::cryptoVerifyFolder(const std::optional<std::string>& folder) {
  // With no folder this returns false without taking the lock.
  if (!folder) return false;
  std::lock_guard lock(packageFolderMutex());
  return IVSDKUpdateVerify::isNativeResourceFileValid(*folder);
}

platform::Value JsUpdateManager::JSONValue(std::string_view text) { return talvenor::JSONValue(text); }

platform::DictionaryRef JsUpdateManager::signedConfigOf(const std::string& checkedFolder) {
  const std::string verifyPath = join(checkedFolder, IVSDKUpdateVerify::kVerifyFileName);
  const auto listed = files().contentsAtPath(verifyPath);
  const platform::DictionaryRef digests = listed ? dictionaryOfJSONBytes(*listed) : nullptr;
  // The configuration is read only when the verify list names it, so the version comes only from a
  // file listed for checking.
  if (!digests || !digests->containsKey(JsUpdateVersionController::kSignedConfigKey)) return nullptr;
  const auto config = files().contentsAtPath(join(checkedFolder, JsUpdateVersionController::kSignedConfigFileName));
  return config ? dictionaryOfJSONBytes(*config) : nullptr;
}

std::optional<double> JsUpdateManager::installedVersion() const {
  // Gives none until the controller reports an install, or when the recorded version is not a
  // number.
  if (!versionController_.isUpdated()) return std::nullopt;
  return numberOf(versionController_.latestVersion().value_or(""));
}

}  // namespace talvenor
