#include "app/RunnerTribuRest.h"

#include <sstream>

#include "app/RunnerUsage.h"
#include "codec/json/rd_json.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/image.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuSessionStore.h"

namespace talvenor {

namespace {

std::string errorLine(const platform::ErrorRef& error) {
  if (!error) return "?";
  return std::to_string(error->code()) + " " + ROError::localizedDescription(*error);
}

}  // namespace

// Prints what the facade reports.
class RunnerTribuRestReporter final : public TribuDelegate {
 public:
  explicit RunnerTribuRestReporter(std::ostream& out) : out_(out) {
    userIdToken_ = platform::NotificationCenter::defaultCenter()->addObserver(
        Tribu::kNotificationDidGetLoggedInUserId, nullptr, [this](const platform::Notification&) {
          out_ << "tribu-rest: user id " << TribuSessionStore::userId().value_or("?") << "\n";
        });
  }

  void tribuDidLogin(Tribu&) override { out_ << "tribu-rest: logged in\n"; }
  void tribuLoginFailWithError(Tribu&, const platform::ErrorRef& error) override {
    out_ << "tribu-rest: login failed: " << errorLine(error) << "\n";
  }
  void tribuRequestDidReturnResponse(Tribu&, const ROResponseRef& response) override {
    RDJSON json;
    const platform::Value root = response ? response->rootObject() : platform::Value();
    out_ << "tribu-rest: reply " << json.stringWithObject(root).value_or(root.description()) << "\n";
  }
  void tribuRequestFailWithError(Tribu&, const platform::ErrorRef& error) override {
    out_ << "tribu-rest: request failed: " << errorLine(error) << "\n";
  }

 private:
  std::ostream& out_;
  platform::NotificationToken userIdToken_;
};

RunnerTribuRest::RunnerTribuRest(std::ostream& out)
    : out_(out), reporter_(std::make_shared<RunnerTribuRestReporter>(out)) {}

RunnerTribuRest::~RunnerTribuRest() = default;

RunnerOutcome RunnerTribuRest::run(const std::string& arguments) {
  std::istringstream words(arguments);
  std::string command, first, second;
  words >> command >> first >> second;
  const auto tribu = Tribu::sharedTribu();
  if (command == "login" && !first.empty() && !second.empty()) {
    auto param = std::make_shared<ROPasswordFlowRequestParam>();
    param->userName = first;
    param->passWord = second;
    param->secretKey = TribuAppKeys::current().secretKey;
    tribu->passwordFlowAuthorizationWithParam(param, reporter_);
    if (tribu->isSessionValid()) out_ << "tribu-rest: already logged in\n";
    return RunnerOutcome::done();
  }
  if (command == "call" && !first.empty()) {
    const bool sent = tribu->requestWithParams(platform::Dictionary::make({{"method", first}}), reporter_) != nullptr;
    return RunnerOutcome::of(sent, "not logged in to Tribu (sdk tribu-rest login or authorize first)");
  }
  if (command == "authorize") {
    tribu->authorizationWithPermisson({"photo_upload"}, reporter_);
    out_ << (tribu->isSessionValid() ? "tribu-rest: already logged in\n" : "tribu-rest: the authorisation page is shown\n");
    return RunnerOutcome::done();
  }
  if (command == "publish-photo") {
    // A plain picture of our own, captioned; the dialog's buttons are
    // tapped like any screen's.
    auto picture = platform::Image::imageWithPixels(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 180));
    const bool signedIn = tribu->isSessionValid();
    tribu->publishPhotoSimplyWithImage(picture, "来自题库的照片");
    out_ << (signedIn ? "tribu-rest: the publish dialog is shown\n"
                      : "tribu-rest: the publish dialog waits for the authorisation page\n");
    return RunnerOutcome::done();
  }
  if (command == "widget" && !first.empty()) {
    tribu->dialog(first, platform::Dictionary::make(), reporter_);
    out_ << "tribu-rest: the widget page is shown\n";
    return RunnerOutcome::done();
  }
  return RunnerOutcome::wrongArgument(command.empty() ? "no tribu-rest command given"
                                                      : "tribu-rest takes no such words",
                                      runner_usage::kSdkTribuRest);
}

}  // namespace talvenor
