// Packing messages for the Pim applications: the archive of a request or
// response, the validity of the messages it carries, and placing an
// archive on the general pasteboard under the application's item type
// (the MD5 of its bundle identifier, or of "kIraveziApiPastBoard") with
// the response URL of the ZAver application.
//
// Thread safety: main thread only (the general pasteboard).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class IraveziMessagePack final {
 public:
  // The response URL's parts and query keys.
  static constexpr const char* kZAverMessageScheme = "iraveziapi.zaver.reqContent";
  static constexpr const char* kMessageHost = "kIravziReqContent";
  static constexpr const char* kRequestPath = "kIraveziReqContent";
  static constexpr const char* kResponsePath = "kIraveziRespContent";
  static constexpr const char* kPasteboardNameKey = "kPastboardName";
  static constexpr const char* kPasteboardTypeKey = "kPastboardType";
  static constexpr const char* kDefaultItemText = "kIraveziApiPastBoard";

  // The item type T: 32 lower-case hexadecimal characters.
  static std::string itemType();

  // The keyed archive of a request or response under "object"; none for
  // anything else.
  static std::optional<platform::Data> dataWithIraveziReqMessage(const platform::Value& message);
  // NO as soon as a message object of the carried array (a response's
  // request's, a request's own) is not valid; other elements are not
  // checked.
  static bool messageVaild(const platform::Value& message);
  // Places the archive under T; for platform 1 answers the ZAver response
  // URL naming the general pasteboard and T, otherwise none.
  static std::optional<platform::URL> packIraveziRespMessage(const platform::Data& data, int platform);
  // Places the archive under T; answers none (the app id is not used). A
  // response is awaited from then on.
  static std::optional<platform::URL> packIraveziReqMessage(const platform::Data& data, const std::string& appId);
  // Whether a request placed by packIraveziReqMessage waits for its
  // response; responseArrived ends the wait.
  static bool isResponseAwaited();
  static void responseArrived();
};

}  // namespace talvenor
