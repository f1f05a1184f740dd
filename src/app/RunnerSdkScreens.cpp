#include "app/RunnerSdkScreens.h"

#include <sstream>

#include "sdk/PimApi/IVUiKit.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/TribParamCatalogue.h"
#include "sdk/social/TribService.h"
#include "sdk/social/TribuAppKeys.h"

namespace talvenor {

namespace {
// The app id the runner's pages are opened for.
constexpr const char* kRunnerAppId = "100000";
}  // namespace

// Prints what the Tribu client reports (never a token or key).
class RunnerTribuReporter final : public TribLoginDelegate, public TribServiveDelegate {
 public:
  explicit RunnerTribuReporter(std::ostream& out) : out_(out) {}

  void tribLoginSuccess() override { out_ << "tribu: logged in, uid " << TribClient::uid().value_or("?") << "\n"; }
  void tribLogoutSuccess() override { out_ << "tribu: logged out\n"; }
  void tribLoginCancelded() override { out_ << "tribu: login cancelled\n"; }
  void tribLoginDidFailWithError(const platform::ErrorRef& error) override {
    out_ << "tribu: login failed: " << (error ? error->domain() : "") << "\n";
  }
  void tribServiceRequestSuccessWithResponse(TribService&, const platform::Value& response) override {
    const auto users = response.asArray();
    const auto user = users && !users->empty() ? users->firstObject().asDictionary() : nullptr;
    if (!user) {
      out_ << "tribu: no user in the reply\n";
      return;
    }
    out_ << "tribu: user " << user->objectForKey("id").stringValue() << " " << user->objectForKey("name").stringValue()
         << "\n";
  }
  void tribServiceRequestFailWithError(TribService&, const platform::ErrorRef& error) override {
    out_ << "tribu: request failed: " << (error ? error->domain() : "") << "\n";
  }

 private:
  std::ostream& out_;
};

RunnerSdkScreens::RunnerSdkScreens() = default;

RunnerSdkScreens::~RunnerSdkScreens() = default;

bool RunnerSdkScreens::run(const std::string& arguments, std::ostream& out) {
  std::istringstream words(arguments);
  std::string sdk, screen, url;
  words >> sdk >> screen >> url;
  if (sdk == "tribu") return runTribu(screen, out);
  if (sdk != "pim" || screen != "page" || url.empty()) {
    out << "  usage: sdk pim page URL [TITLE] | sdk tribu login|user\n";
    return false;
  }
  std::string title;
  std::getline(words >> std::ws, title);
  if (!pimUiKit_) pimUiKit_ = std::make_unique<IVUiKit>(kRunnerAppId);
  return pimUiKit_->popWebViewWnd(url, title, {});
}

bool RunnerSdkScreens::runTribu(const std::string& command, std::ostream& out) {
  if (!tribuReporter_) tribuReporter_ = std::make_shared<RunnerTribuReporter>(out);
  if (command == "login") {
    const auto keys = TribuAppKeys::current();
    TribClient::initWithAppId(keys.appId, keys.apiKey, keys.secretKey);
    TribClient::loginWithDelegate(tribuReporter_);
    const auto& service = TribLoginService::sharedTribLoginService();
    if (service.isAwaitingSSOReply()) out << "tribu: waiting for the Tribu application\n";
    if (service.authorizeView() && service.authorizeView()->isShown() && !TribClient::isAuthorizeValid()) {
      out << "tribu: the web authorize dialog is shown\n";
    }
    return true;
  }
  if (command == "user") {
    if (!TribClient::isLogin()) {
      out << "tribu: not logged in\n";
      return false;
    }
    BatchUserParam param;
    param.setStrings("userIds", std::vector<std::string>{TribClient::uid().value_or("")});
    TribClient::sendAsynRequest(param, tribuReporter_);
    return true;
  }
  out << "  usage: sdk tribu login|user\n";
  return false;
}

}  // namespace talvenor
