// The settings tab's version check: the store's lookup for this
// application, the version dot, the two upgrade alerts and the store page.
#include "account/AccountForms.h"
#include "account/AppVersion.h"
#include "account/VC_More.h"
#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqUrl.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/application.h"

namespace talvenor {

namespace {

constexpr const char* kUpgradeTitle = "有新版本，是否升级？";

// A value that is not a string gives "".
std::string text(const platform::Value& value) {
  const std::string* found = value.asString();
  return found ? *found : std::string();
}

// The first result of a lookup reply when it names an upgrade, else null.
platform::DictionaryRef upgradeIn(const platform::Value& reply) {
  // Null unless the first result has a string version that storeVersionIsUpgrade ranks above the
  // bundle's CFBundleVersion.
  const platform::ArrayRef results = replyField(reply, "results").asArray();
  if (!results || results->count() == 0) return nullptr;
  const platform::DictionaryRef first = results->objectAtIndex(0).asDictionary();
  if (!first) return nullptr;
  const platform::Value version = first->objectForKey("version");
  if (!version.asString()) return nullptr;
  const std::string appVersion = text(platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion"));
  return storeVersionIsUpgrade(*version.asString(), appVersion) ? first : nullptr;
}

}  // namespace

// The automatic check shows no loading overlay and no alert on failure.
void VC_More::autoCheckSoftwareVersion() { lookUpVersion(false); }

void VC_More::btn_update() {
  // After an automatic check found an upgrade, the entry shows that alert at once with the stored
  // notes, which are then dropped, so a second press shows it with no message.
  if (trackViewUrl_ && !trackViewUrl_->empty()) {
    showUpgradeAlert(kUpgradeFoundAlertTag, releaseNotes_);
    releaseNotes_.reset();
    return;
  }
  // The loading overlay comes off in versionLookedUp or, on failure, in the failed block.
  Unity::addLoadingView(nullptr, kOverlayTag, "正在检查更新，请稍后...");
  lookUpVersion(true);
}

void VC_More::lookUpVersion(bool manual) {
  auto request = accountFormRequest(ReqUrl::getCheckUpdateURL().absoluteString(),
                                    {{"id", ServiceHosts::current().storeAppId()}}, kLookupTimeout);
  std::weak_ptr<VC_More> weak = self();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weak, weakRequest, manual] {
    auto screen = weak.lock();
    auto finished = weakRequest.lock();
    if (screen && finished) screen->versionLookedUp(JSONValue(finished->responseString()), manual);
  });
  request->setFailedBlock([weak, manual] {
    if (!manual || !weak.lock()) return;  // the automatic check fails silently
    Unity::removeLoadingView(nullptr, kOverlayTag);
    Unity::showAlert("网络连接错误！请稍后再试！");
  });
  (manual ? manualLookup_ : autoLookup_) = request;
  // The request was just stored in the field for its kind, which keeps it alive while it runs; the
  // next lookup of that kind takes its place.
  request->startAsynchronous();
}

void VC_More::versionLookedUp(const platform::Value& reply, bool manual) {
  const platform::DictionaryRef upgrade = upgradeIn(reply);
  // The automatic check stays silent: it only stores the store page, shows the version dot and
  // keeps non-empty notes for btn_update.
  if (!manual) {
    if (!upgrade) return;
    trackViewUrl_ = text(upgrade->objectForKey("trackViewUrl"));
    addRedPointHintNew();
    const std::string notes = text(upgrade->objectForKey("releaseNotes"));
    if (!notes.empty()) releaseNotes_ = notes;
    return;
  }
  Unity::removeLoadingView(nullptr, kOverlayTag);
  // The manual check reports either that the version is current or the upgrade alert with the
  // fetched notes.
  if (!upgrade) {
    auto alert = std::make_shared<platform::AlertView>("提示", "当前版本已经是最新，无需升级！",
                                                       std::weak_ptr<platform::AlertViewDelegate>(), "确定");
    alert->show();
    return;
  }
  trackViewUrl_ = text(upgrade->objectForKey("trackViewUrl"));
  showUpgradeAlert(kUpgradeCheckedAlertTag, text(upgrade->objectForKey("releaseNotes")));
}

void VC_More::showUpgradeAlert(int tag, const std::optional<std::string>& message) {
  auto alert = std::make_shared<platform::AlertView>(kUpgradeTitle, message.value_or(""),
                                                     std::static_pointer_cast<platform::AlertViewDelegate>(self()),
                                                     "取消", std::vector<std::string>{"升级"});
  // The tag tells alertViewClickedButtonAtIndex which check raised the alert.
  alert->setTag(tag);
  alert->show();
}

void VC_More::alertViewClickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
  // Only the two upgrade alerts are handled; the found alert removes the version dot whichever
  // button is pressed.
  if (alert.tag() != kUpgradeFoundAlertTag && alert.tag() != kUpgradeCheckedAlertTag) return;
  if (alert.tag() == kUpgradeFoundAlertTag) removeRedPintHintNew();
  // Index 1 is "升级", the one button after "取消".
  if (buttonIndex == 1) openStorePage();
  // The page is forgotten after either button, so the next press of the entry looks the version up
  // again.
  trackViewUrl_.reset();
}

void VC_More::openStorePage() {
  // Nothing to open when no lookup stored a page.
  if (!trackViewUrl_) return;
  const auto url = platform::URL::URLWithString(*trackViewUrl_);
  // The address comes from the store's reply: only a web page is opened.
  const std::string scheme = url ? url->scheme().value_or("") : std::string();
  if (scheme == "http" || scheme == "https") platform::Application::sharedApplication()->openURL(*url);
}

}  // namespace talvenor
