// The user profile: the script asks "user/get_user_info" and answers
// through one of the two user-info routes. The nickname is kept
// HTML-unescaped; the application hears the reply only when it asked.
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"

namespace talvenor {

namespace {
constexpr const char* kInfoCategory = "iravezi.info";
constexpr const char* kInfoMethod = "getUserInfo";
}  // namespace

// Both user-info calls run the same script method. Only the callback route differs, and that route
// decides whether the application may hear the reply.
bool IraveziOAuth::getUserInfo() { return jsCall(kInfoMethod, kInfoCategory, kUserInfoCallback); }

bool IraveziOAuth::getUserInfoNotShow() { return jsCall(kInfoMethod, kInfoCategory, kUserInfoNotShowCallback); }

void IraveziOAuth::httpJsResponseCallbackUserInfo(const platform::DictionaryRef& params) {
  deliverUserInfo(params, true);
}

void IraveziOAuth::httpJsResponseNotShowCallbackUserInfo(const platform::DictionaryRef& params) {
  deliverUserInfo(params, false);
}

void IraveziOAuth::deliverUserInfo(const platform::DictionaryRef& params, bool mayCallDelegate) {
  // Nothing happens without a parked response for these parameters.
  const auto response = takeParkedResponse(params);
  if (!response) return;
  // The application is told only on the showing route, and only when the script confirms it asked.
  const bool applicationAsked =
      mayCallDelegate && evaluate("iravezi.result.shouldUserGetUserInfo()") == "true";
  const std::string* nickname =
      response->jsonResponse() ? response->jsonResponse()->objectForKey("nickname").asString() : nullptr;
  // The nickname is stored only for a zero return code with a text nickname.
  if (response->retCode() == 0 && nickname) {
    userNick_ = IraveziOAuthText::stringByIVOSDKReplacingHtmlEscapes(*nickname);
    if (!applicationAsked) {
      // The avatar screen shows the nickname.
      if (setUserHeaderImageKit_) setUserHeaderImageKit_->setViewControllerData(platform::Dictionary::make({{"nick", *userNick_}}));
      return;
    }
  }
  // A failed reply still reaches the application when it asked. Otherwise it is dropped.
  if (!applicationAsked) return;
  if (auto delegate = sessionDelegate()) delegate->getUserInfoResponse(response);
}

void IraveziOAuth::getUserInfoNotUserResponse(const std::shared_ptr<APIResponse>& response) {
  // Handles only the nickname and never tells the application.
  if (!response) return;
  const std::string* nickname =
      response->jsonResponse() ? response->jsonResponse()->objectForKey("nickname").asString() : nullptr;
  if (response->retCode() != 0 || !nickname) return;
  userNick_ = IraveziOAuthText::stringByIVOSDKReplacingHtmlEscapes(*nickname);
  if (setUserHeaderImageKit_) setUserHeaderImageKit_->setViewControllerData(platform::Dictionary::make({{"nick", *userNick_}}));
}

}  // namespace talvenor
