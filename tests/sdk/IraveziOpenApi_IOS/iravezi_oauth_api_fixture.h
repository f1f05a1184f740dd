// The sign-in client's fixture with a signed-in session, the
// application's open-URL entry, and a delegate
// that takes every answer of the client's further API operations, writing
// each into its log by name. It lacks one response method
// (getVipRichInfoResponse), so the tests see an answer whose method the
// delegate lacks go nowhere.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "iravezi_oauth_fixture.h"
#include "open_url_entry.h"
#include "platform/foundation/date.h"
#include "platform/ui/view_controller.h"

namespace talvenor::testing {

class ApiRecordingDelegate final : public IraveziSessionDelegate, public IVAPIRequestDelegate {
 public:
  // Every response method but getVipRichInfoResponse, which it lacks.
#define TALVENOR_RECORD_RESPONSE(name)                                                   \
  bool name(const APIResponseRef& response) override {                                   \
    return std::string_view(#name) != "getVipRichInfoResponse" && record(#name, response); \
  }
  TALVENOR_IRAVEZI_RESPONSE_METHODS(TALVENOR_RECORD_RESPONSE)
#undef TALVENOR_RECORD_RESPONSE

  bool responseDidReceivedForMessage(const APIResponseRef& response, const std::string& message) override {
    return record("responseDidReceived " + message, response);
  }
  void cgiRequestDidResponse(IVAPIRequest&, const std::shared_ptr<APIResponse>& response) override {
    record("cgiRequest:didResponse", response);
  }
  void iraveziOAuthDidSendBodyData(IraveziOAuth&, long long, long long totalBytesWritten,
                                   long long totalBytesExpectedToWrite, const platform::Value& userData) override {
    progress.push_back({totalBytesWritten, totalBytesExpectedToWrite, userData});
  }
  void iraveziOAuthDoCloseViewController(IraveziOAuth&, const std::shared_ptr<platform::ViewController>& controller) override {
    log.push_back(std::string("close view controller ") + (controller ? "given" : "none"));
  }
  void iraveziDidLogin() override { log.push_back("did login"); }
  void iraveziDidNotLogin(bool cancelled) override {
    log.push_back(std::string("did not login, cancelled ") + (cancelled ? "YES" : "NO"));
  }

  // "<method> ret <retCode> detail <detailRetCode>".
  bool record(const std::string& what, const APIResponseRef& response) {
    log.push_back(what + " ret " + std::to_string(response->retCode()) + " detail " +
                  std::to_string(response->detailRetCode()));
    last = response;
    return true;
  }

  struct Progress {
    long long written;
    long long expected;
    platform::Value userData;
  };
  Log log;
  APIResponseRef last;
  std::vector<Progress> progress;
};

class IraveziOAuthApiTest : public IraveziOAuthTest {
 protected:
  // The stand-in's signed-in user (servers/data/peers/pim.json).
  static constexpr const char* kToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
  static constexpr const char* kOpenId = "5F2C0D41A7E94B03B1C8E6D2F0A39B71";

  void SetUp() override {
    IraveziOAuthTest::SetUp();
    platform::Application::sharedApplication()->setDelegate(std::make_shared<OpenURLEntry>());
    if (client_) client_->setSessionDelegate(api_);
  }

  void signIn() {
    client_->setAccessToken(std::string(kToken));
    client_->setOpenId(std::string(kOpenId));
    client_->setExpirationDate(platform::Date::now().dateByAddingTimeInterval(3600));
  }

  bool heard(const std::string& line) const {
    return std::find(api_->log.begin(), api_->log.end(), line) != api_->log.end();
  }
  bool waitToHear(const std::string& line) { return runUntil([&] { return heard(line); }); }

  std::shared_ptr<ApiRecordingDelegate> api_ = std::make_shared<ApiRecordingDelegate>();
};

}  // namespace talvenor::testing
