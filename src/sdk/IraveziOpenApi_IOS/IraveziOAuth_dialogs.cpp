// The client's four social dialogs (story, invitation, challenge, gift):
// each needs the session and open id, checks its parameters (an alert for
// bad ones), and goes to the ZAver application when its API version is at
// the dialog's threshold, else to the SDK bundle's own page in the social
// kit. The page's results come back as navigations to the reply scheme.
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/ui/alert_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSocialDialogs.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/IVUiKit.h"

namespace talvenor {

namespace social = iravezi_social;

namespace {

// sendStory writes the story and the friend list under these bridge pool keys, and sendStoryImple
// reads them back from the same keys.
constexpr const char* kStoryPoolKey = "sendStoryParams";
constexpr const char* kStoryFriendsPoolKey = "sendStoryIdArray";
// Used as the script method name, the callback name and the user-dictionary key.
constexpr const char* kStoryCall = "sendStory";
constexpr const char* kStoryCategory = "iravezi.localresult";
// The usage report of a story sent to friends.
constexpr const char* kStoryToFriendsAction = "10784";
constexpr const char* kStoryApiName = "story";

// The alert has no delegate, so its button only dismisses it.
void showParameterAlert(const social::Alert& alert) {
  auto view = std::make_shared<platform::AlertView>(alert.title, alert.message,
                                                    std::weak_ptr<platform::AlertViewDelegate>(), alert.button);
  view->show();
}

}  // namespace

// None unless both the session and the open id are valid. An absent token or open id becomes an
// empty string.
std::optional<iravezi_social::Session> IraveziOAuth::dialogSession() const {
  if (!isSessionValid() || !isOpenIdValid()) return std::nullopt;
  return social::Session{appId_, accessToken().value_or(""), openId().value_or(""), localEncrytedToken()};
}

// Without the page, a story goes to ZAver as share data and the other dialogs as a command. With
// the page, a missing local URL returns false, and the web-view kit is created once and reused.
bool IraveziOAuth::openDialog(const iravezi_social::Dialog& dialog) {
  if (!social::showsPage(dialog, OpenApi::zaverVersion())) {
    return dialog.interface == social::kStoryInterface
               ? OpenApi::shareWithZAverWithData(dialog.commandParameters)
               : OpenApi::sendCommandToZAver(dialog.interface, dialog.commandParameters);
  }
  const std::optional<std::string> url = social::localPageURL(dialog.pageParameters);
  if (!url) return false;
  if (!ivUiKit_) ivUiKit_ = std::make_shared<IVUiKit>(appId_);
  return ivUiKit_->popWebViewWnd(*url, dialog.pageTitle, std::weak_ptr<IVWebViewKitDelegate>(weak_from_this()));
}

// ---- Story --------------------------------------------------------------------------------

bool IraveziOAuth::sendStory(const platform::DictionaryRef& story, const platform::ArrayRef& friendList) {
  // Parks the inputs and calls the script's "iravezi.localresult.sendStory". The result is whether
  // the script returned "true".
  if (!dialogSession()) return false;
  auto bridge = IVOSDKJSBridge::shareInstance();
  if (!bridge) return false;
  // A null story or list is stored as an empty value, so a value left from an earlier call is
  // overwritten.
  bridge->setPoolObject(kStoryPoolKey, story ? platform::Value(story) : platform::Value());
  bridge->setPoolObject(kStoryFriendsPoolKey, friendList ? platform::Value(friendList) : platform::Value());
  // The user dictionary gets a mutable copy of the story, not the caller's dictionary.
  IVOSDKJSBridge::addUserDictionary(story ? platform::Value(story->mutableCopy()) : platform::Value(), kStoryCall);
  return jsCall(kStoryCall, kStoryCategory, kStoryCall);
}

std::string IraveziOAuth::sendStoryImple(const platform::DictionaryRef&) {
  const auto session = dialogSession();
  auto bridge = IVOSDKJSBridge::shareInstance();
  // Answers the script with the text "YES" or "NO".
  if (!session || !bridge) return "NO";
  const platform::ArrayRef friends = bridge->getPoolObject(kStoryFriendsPoolKey).asArray();
  const auto dialog = social::storyDialog(*session, bridge->getPoolObject(kStoryPoolKey).asDictionary(), friends);
  if (!dialog) {
    showParameterAlert(social::kStoryTitleAlert);
    return "NO";
  }
  // The send-to-friends usage report is made only when the list has entries.
  if (friends && !friends->empty()) {
    IVDataReport::reportDataWithTime(false, platform::Value(kStoryToFriendsAction), appId_,
                                     platform::Date::now().timeIntervalSince1970(), std::nullopt);
  }
  // The result of openDialog is ignored; "YES" is returned even if nothing opened.
  openDialog(*dialog);
  IVDataReport::mxReportApi(kStoryApiName);
  return "YES";
}

// ---- Invitation, challenge, gift ------------------------------------------------------------

bool IraveziOAuth::sendAppInvitationWithDescription(const std::optional<std::string>& description,
                                                    const std::optional<std::string>& imageURL,
                                                    const std::optional<std::string>& source) {
  const auto session = dialogSession();
  // An invitation always builds a dialog, so there is no parameter alert here.
  return session && openDialog(social::invitationDialog(*session, description, imageURL, source));
}

bool IraveziOAuth::sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
                                 const std::optional<std::string>& imageURL,
                                 const std::optional<std::string>& message,
                                 const std::optional<std::string>& source) {
  const auto session = dialogSession();
  if (!session) return false;
  // Returns none for bad parameters, which are shown in an alert before returning false.
  const auto dialog = social::challengeDialog(*session, receiver, type, imageURL, message, source);
  if (!dialog) {
    showParameterAlert(social::kChallengeAlert);
    return false;
  }
  return openDialog(*dialog);
}

bool IraveziOAuth::sendGiftRequest(const std::optional<std::string>& receiver,
                                   const std::optional<std::string>& exclude,
                                   const std::optional<std::string>& specified, long only,
                                   const std::optional<std::string>& type, const std::optional<std::string>& title,
                                   const std::optional<std::string>& message,
                                   const std::optional<std::string>& imageURL,
                                   const std::optional<std::string>& source) {
  const auto session = dialogSession();
  if (!session) return false;
  const auto dialog =
      social::giftDialog(*session, receiver, exclude, specified, only, type, title, message, imageURL, source);
  if (!dialog) {
    showParameterAlert(social::kGiftAlert);
    return false;
  }
  return openDialog(*dialog);
}

// ---- The dialog page's results ----------------------------------------------------------------

bool IraveziOAuth::socialPageShouldStartLoad(IVWebViewKit& kit, const platform::URLRequest& request) {
  // A request without a URL is never loaded.
  if (!request.url()) return false;
  const social::PageResult result = social::readPageResult(*request.url(), appId_);
  // A result that does not close the page only decides whether this navigation may load.
  if (!result.closesPage) return result.mayLoad;
  kit.doClose();
  const auto delegate = sessionDelegate();
  if (!delegate || !result.host || !result.response) return false;
  // If the delegate's sendStoryResponse returns true for a story, the story is handled and the
  // general response is skipped; otherwise it falls through to responseDidReceivedForMessage.
  if (*result.host == social::kStoryInterface && delegate->sendStoryResponse(result.response)) return false;
  delegate->responseDidReceivedForMessage(result.response, *result.host);
  // A closing result is never loaded, whether or not it reached a delegate.
  return false;
}

}  // namespace talvenor
