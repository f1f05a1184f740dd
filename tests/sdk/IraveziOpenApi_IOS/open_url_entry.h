// The application delegate's open-URL entry as the application has it:
// every URL the application is opened with goes to the Pim SDK.
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/application.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"

namespace talvenor::testing {

class OpenURLEntry final : public platform::ApplicationDelegate {
 public:
  std::optional<bool> applicationOpenURL(platform::Application&, const platform::URL& url, const std::string&,
                                         const platform::Value&) override {
    return IraveziOAuth::HandleOpenURL(url);
  }
};

}  // namespace talvenor::testing
