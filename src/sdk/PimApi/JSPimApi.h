// The native side of sharing that the Pim scripts reach through their
// object "nativeApi": the class methods of JSPimApi. Most of them work on
// the pending share, the PimApiMessage the script bridge parks in its
// module pool under "shareToPim_Message": its large-data checks, laying its
// large data on the pasteboards, and starting the download of a link's
// missing preview. Texts answered to the scripts are "YES" and "NO".
//
// scriptObject() gives the operations as the script object "nativeApi"
// with their script names and type codes, for whoever registers it with
// the scripts' run environment.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor {

class IraveziJSObject;
class IraveziScriptTarget;
class PimApiMessage;

class JSPimApi final {
 public:
  static constexpr const char* kScriptObjectName = "nativeApi";
  // The largest image or file data and preview (bytes) a share may carry.
  static constexpr std::size_t kMaxLargeDataBytes = 5242880;
  static constexpr std::size_t kMaxPreviewBytes = 1048576;
  // Answers of "resendUrlObjectSyncShare".
  static constexpr int kPreviewDownloadStarted = 7;
  static constexpr int kPreviewDownloadNotStarted = 123;
  // Answers of "openURL".
  static constexpr int kIllegalURL = 5;
  // The application's name when the bundle gives none.
  static constexpr const char* kDefaultAppName = "返回";

  JSPimApi() = delete;

  // The share the scripts are deciding on; none without a bridge or share.
  static std::shared_ptr<PimApiMessage> pendingMessage();

  // ---- Operations with a script name ----
  static std::string js_isRegistScheme();
  static std::string js_checkPimApiURLMessage();
  // 7 when a preview download task took the running slot, else 123: the
  // share is already associated with a task, its object is no link with a
  // preview URL, it has preview bytes already, or another task is running.
  static int js_resendUrlObjectSyncShare();
  static std::string js_getPimScheme();
  static std::string js_getAPPName();
  static void setImageObjectPasteBoardDatas();
  static void setURLObjectPasteBoardDatas();
  static void setExtendObjectPasteBoardDatas();
  static void setCommonObjectPasteBoardDatas();
  static std::string js_getSDKInfo();
  // 0 when the device multitasks and the URL was opened, else 1.
  static int js_openH5PimToShare(const std::optional<std::string>& text);
  // 5 (logged) when no URL can be made of the text; 0 when it was opened,
  // else -1.
  static int js_openURL(const std::optional<std::string>& text);
  // The size checks of the pending share for a kind ("img", "file", "url";
  // any other kind passes); a failing check is logged.
  static std::string js_isLargeDataLengthLegal(const std::optional<std::string>& kind);
  static std::string js_appCanOpenURL(const platform::DictionaryRef& dictionary);

  // ---- Operations without a script name ----
  static std::string js_isPimInstalled();
  static std::string js_isPimSupportApi();
  static std::string js_isPimSupportApiForWallet();
  static std::string js_isPimSupportApiGeneralPastboard();
  static std::string js_getPimInstallURL();
  static std::string js_isPimAppSatisfy(const std::optional<std::string>& text);
  // Opens the URL, else the store page; 0.
  static int js_handleWPAMessageShare(const std::optional<std::string>& text);
  // Hands the message to the bridge's share; the integer value of the
  // scripts' answer (0 without a bridge).
  static int js_sendMessageToPim(const std::shared_ptr<PimApiMessage>& message);
  // Whether the whole text scans as one integer.
  static bool isPureInt(const std::string& text);
  static bool isNewPimBrowserInstall();
  static bool isOldPimBrowserInstall();

  // ---- Registration ----
  // The process's target serving the scripted operations by their
  // selectors ("js_openURL:"), made on first use and kept.
  static std::shared_ptr<IraveziScriptTarget> scriptTarget();
  // "nativeApi": the target with each scripted operation, its script name
  // and type codes.
  static std::shared_ptr<IraveziJSObject> scriptObject();
};

}  // namespace talvenor
