/*
 * Assembles the feedback upload and returns the request unstarted. The text fields come first, in
 * fixed order, filled from the user record, the device and the stored token. Each picture that
 * encodes to JPEG is then added as a numbered file part.
 */
#include "account/IssueFeedBackPost.h"

#include "account/AccountForms.h"
#include "shell/Unity.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/format.h"
#include "platform/ui/device.h"
#include "store/TalvenorClient.h"

namespace talvenor {

std::shared_ptr<WireFormDataRequest> IssueFeedBackPost::make(
    const std::string& text, const std::string& contact, const std::vector<std::shared_ptr<platform::Image>>& pictures) {
  // With no stored record, the userName field is sent empty.
  const platform::DictionaryRef record = TalvenorClient::readUserinfo();
  auto request = accountFormRequest(ServiceHosts::current().webSiteHost() + "/virude/Ajax/AppManagement.ashx?",
                                    {{"action", "104"},
                                     {"appName", "voRqIphone"},
                                     {"appVersion", "1.0"},
                                     {"feedContent", text},
                                     {"userName", record ? record->stringForKey("user_name") : std::string()},
                                     {"userContactWay", contact},
                                     {"device", platform::format("ios-%@版本", platform::Device::currentDevice().systemVersion())},
                                     {"sdkVersion", "ios7.0"},
                                     {"token", Unity::getToken().value_or("")}},
                                    kTimeout);
  // number advances only for pictures that encoded. If the second of three pictures fails, the
  // parts are still named img1.jpeg and img2.jpeg.
  int number = 0;
  for (const auto& picture : pictures) {
    // A null picture is skipped the same way as one that fails to encode.
    const std::optional<platform::Data> jpeg = picture ? platform::ImageJPEGRepresentation(*picture, kJPEGQuality)
                                                       : std::nullopt;
    if (!jpeg) continue;
    // Every part has the same file name, "image.jpeg"; only the img<N>.jpeg key tells the parts
    // apart.
    request->addData(*jpeg, std::string("image.jpeg"), std::string("image/jpeg;application/octet-stream"),
                     platform::format("img%d.jpeg", ++number));
  }
  return request;
}

}  // namespace talvenor
