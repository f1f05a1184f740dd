// The Pim avatar upload: the avatar screen shown through its kit for a
// picture it takes (the nickname fetched first when the client has none),
// the chosen square posted to "user/set_user_face", the answer handed to
// the screen and the delegate, and the screen closed 0.1 s after the user
// cancels it.
#include "platform/foundation/collections.h"
#include "platform/foundation/timer.h"
#include "sdk/IraveziOpenApi_IOS/IVOpenSDKErrorUtil.h"
#include "sdk/IraveziOpenApi_IOS/IraveziAvatarUpload.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"

namespace talvenor {

namespace avatar = iravezi_avatar;

namespace {

// Seconds between the user's cancel and the closing of the avatar screen.
constexpr double kCloseDelay = 0.1;

struct Picture {
  std::shared_ptr<platform::Image> image;
  std::string fileName;
};

// Reads the image from "pic" and the name from "filename". Null parameters give an empty picture,
// which showAvatarScreen answers as too large.
Picture pictureOf(const platform::DictionaryRef& params) {
  if (!params) return {};
  const std::string* name = params->objectForKey("filename").asString();
  return {params->objectForKey("pic").asObjectOf<platform::Image>(), name ? *name : std::string()};
}

}  // namespace

bool IraveziOAuth::setUserHeadpic(const platform::DictionaryRef& params) { return showAvatarScreen(params, nullptr); }

bool IraveziOAuth::setUserHeadpic(const platform::DictionaryRef& params,
                                  std::shared_ptr<platform::ViewController>* viewController) {
  return showAvatarScreen(params, viewController);
}

// Returns false only when the session or open id is invalid. A missing or oversized picture still
// returns true after the delegate has been given the too-large response.
bool IraveziOAuth::showAvatarScreen(const platform::DictionaryRef& params,
                                    std::shared_ptr<platform::ViewController>* viewController) {
  if (!isSessionValid() || !isOpenIdValid()) return false;
  const Picture picture = pictureOf(params);
  if (!picture.image || !avatar::fitsTheScreen(*picture.image)) {
    if (auto delegate = sessionDelegate()) delegate->setUserHeadpicResponse(avatar::tooLargeResponse());
    return true;
  }
  // The kit is created once per client and reused for later uploads.
  if (!setUserHeaderImageKit_) setUserHeaderImageKit_ = std::make_shared<SetUserHeaderImageUiKit>(appId_);
  // With no nickname yet, a user-info fetch is started, with userGetUserInfo_ cleared first. The
  // screen still opens now with whatever userNick_ holds.
  if (!userNick_ || userNick_->empty()) {
    userGetUserInfo_ = false;
    getUserInfoNotShow();
  }
  // The kit gets a weak reference to this client as its head-image delegate.
  const std::weak_ptr<setHeadImageDelegate> self(std::static_pointer_cast<setHeadImageDelegate>(shared_from_this()));
  // When the caller passes an out-pointer it gets the controller to present itself. Otherwise the
  // kit pops its own window.
  if (viewController) {
    *viewController = setUserHeaderImageKit_->getHeadImageViewController(self, picture.image, picture.fileName, userNick_);
  } else {
    setUserHeaderImageKit_->popSetHeadImageViewWnd(self, picture.image, picture.fileName, userNick_);
  }
  return true;
}

// Returns -1 when no upload parameters can be built from the image, otherwise the new request's
// seq.
std::optional<std::int32_t> IraveziOAuth::didFinishedSetUserLocalPic(SetHeadImageViewController&,
                                                                     const std::shared_ptr<platform::Image>& image,
                                                                     const std::string& fileName) {
  const platform::DictionaryRef params = avatar::uploadParameters(image, fileName);
  if (!params) return -1;
  auto call = newCall(&IraveziOAuth::setUserHeadpicResponse, "POST");
  call->openUrl(PeerHosts::current().pimOpenApiBase() + avatar::kUploadPath, accessToken_, openId_, appId_, params);
  IVDataReport::mxReportApi(avatar::kUploadPath);
  return call->seq();
}

void IraveziOAuth::setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response) {
  // The finished request is dropped from the pending ones by its seq before the answer is passed
  // on.
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  // The screen is updated even when no delegate is set.
  if (setUserHeaderImageKit_) setUserHeaderImageKit_->setViewControllerResponse(response);
  auto delegate = sessionDelegate();
  if (!delegate) return;
  // The screen has shown the server's answer; the delegate gets the SDK's
  // codes for it.
  if (response->retCode() == 0) IVOpenSDKErrorUtil::apiResponseConvert(response);
  delegate->setUserHeadpicResponse(response);
}

std::optional<bool> IraveziOAuth::didCancelled(std::int32_t) {
  // An earlier pending close is cancelled, so repeated cancels lead to a single close.
  if (avatarCloseTimer_) avatarCloseTimer_->invalidate();
  std::weak_ptr<IraveziOAuth> weakSelf = weak_from_this();
  // The timer holds only a weak reference; if the client is gone when it fires, nothing happens.
  avatarCloseTimer_ = platform::Timer::scheduledTimer(kCloseDelay, false, [weakSelf](platform::Timer&) {
    if (auto self = weakSelf.lock()) self->onTimerCloseTcWindow();
  });
  return true;
}

// Prefers the kit's controller, falls back to its window's root controller, and is null when
// neither exists.
std::shared_ptr<platform::ViewController> IraveziOAuth::shownAvatarScreen() const {
  if (!setUserHeaderImageKit_) return nullptr;
  if (const auto& screen = setUserHeaderImageKit_->headImageViewController()) return screen;
  const auto& window = setUserHeaderImageKit_->window();
  return window ? window->rootViewController() : nullptr;
}

void IraveziOAuth::onTimerCloseTcWindow() {
  // Cleared first, so a later cancel starts a fresh timer.
  avatarCloseTimer_.reset();
  if (auto delegate = sessionDelegate()) delegate->iraveziOAuthDoCloseViewController(*this, shownAvatarScreen());
  if (setUserHeaderImageKit_) setUserHeaderImageKit_->doClose();
}

}  // namespace talvenor
