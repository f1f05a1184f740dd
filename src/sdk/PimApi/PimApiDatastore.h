// The Pim share API's single store: the registration values (the scheme
// the application registered with Pim, the connection app id, the signed-in
// user's open id, the display name) and the four pasteboards shared with
// the Pim application:
//
//   "ziz.iravezi.mpim.api.registerAppPlugin"  array   one PimPluginMetadata per bundle identifier
//   "ziz.iravezi.mpim.api.aditems"            array   PimApiAdItem records
//   "ziz.iravezi.mpim.api.apiMessage"         object  the pending PimApiMessage
//   "ziz.iravezi.mpim.api.apiLargeData"       object  the pending share's large-data dictionary
//
// Writers answer 0, or -1 when the pasteboard cannot be had or the record
// cannot be stored (registerWithMetadata also for none; the others clear
// their item for none); readers answer none for a missing, refused or
// damaged record.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor {

class PimApiMessage;
class PimPluginMetadata;

class PimApiDatastore final {
 public:
  static constexpr const char* kPluginRegistryPasteboard = "ziz.iravezi.mpim.api.registerAppPlugin";
  static constexpr const char* kAdItemsPasteboard = "ziz.iravezi.mpim.api.aditems";
  static constexpr const char* kMessagePasteboard = "ziz.iravezi.mpim.api.apiMessage";
  static constexpr const char* kLargeDataPasteboard = "ziz.iravezi.mpim.api.apiLargeData";
  // Keys of the large-data dictionary; a key is there only with a value.
  static constexpr const char* kPreviewImageDataKey = "previewimagedata";
  static constexpr const char* kFileDataKey = "file_data";
  static constexpr const char* kImageDataListKey = "image_data_list";
  // Installed when Pim reads large data from the general pasteboard.
  static constexpr const char* kGeneralPasteboardScheme = "mpimopensdkapiV2://";

  // The single store, made on first use and never destroyed.
  static PimApiDatastore& instance();
  PimApiDatastore(const PimApiDatastore&) = delete;
  PimApiDatastore& operator=(const PimApiDatastore&) = delete;

  const std::optional<std::string>& scheme() const { return scheme_; }
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> appId) { appId_ = std::move(appId); }
  const std::optional<std::string>& openId() const { return openId_; }
  void setOpenId(std::optional<std::string> openId) { openId_ = std::move(openId); }
  const std::optional<std::string>& appName() const { return appName_; }
  void setAppName(std::optional<std::string> appName) { appName_ = std::move(appName); }

  // Replaces the stored record with the same bundle identifier (compared
  // exactly), else appends the record.
  int registerWithMetadata(const std::shared_ptr<PimPluginMetadata>& metadata);
  // Clears the ad pasteboard, then adds each item in order (none leaves it
  // cleared).
  int setAdItemArray(const platform::ArrayRef& items);
  platform::ArrayRef getAdItemArray();

  // None clears the item.
  int setApiMessage(const std::shared_ptr<PimApiMessage>& message);
  std::shared_ptr<PimApiMessage> getApiMessage();
  void clearApiMessage();

  // None clears the item; else the dictionary goes to the general
  // pasteboard when Pim reads it there (isPimSupportApiGeneralPastboard),
  // to the named one otherwise.
  int setApiLargeData(const platform::DictionaryRef& largeData);
  // From the named pasteboard, as Pim lays it for the application.
  platform::DictionaryRef getApiLargeData();
  platform::DictionaryRef getApiLargeDataByGeneralPastboard();
  void clearApiLargeData();
  bool isPimSupportApiGeneralPastboard() const;

 private:
  PimApiDatastore() = default;

  std::optional<std::string> scheme_;
  std::optional<std::string> appId_;
  std::optional<std::string> openId_;
  std::optional<std::string> appName_;
};

}  // namespace talvenor
