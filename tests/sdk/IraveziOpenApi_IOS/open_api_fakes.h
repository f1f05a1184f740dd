// A login object and a session delegate that write what they hear into
// one log, for the sign-on tests.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor::testing {

using Log = std::vector<std::string>;

// Stands in for the login object that OpenApi::registerApp takes. It keeps whatever open id, token
// and expiry it is given, and writes handled URLs and login callbacks into the shared log. Each of
// its lines starts with "client", so a test can tell them from the delegate's "delegate" lines.
class FakeLoginObject final : public OpenApiClient {
 public:
  // The log is shared with FakeSessionDelegate, so one vector holds the calls to both objects in
  // the order they came.
  explicit FakeLoginObject(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  void setOpenId(std::optional<std::string> value) override { openId_ = std::move(value); }
  void setAccessToken(std::optional<std::string> value) override { accessToken_ = std::move(value); }
  void setExpirationDate(std::optional<platform::Date> value) override { expiration_ = value; }
  std::optional<std::string> openId() const override { return openId_; }
  std::optional<std::string> accessToken() const override { return accessToken_; }
  std::optional<platform::Date> expirationDate() const override { return expiration_; }
  // Keeps the token in the public encryToken so a test can read it back, and always reports
  // success.
  bool setEncryToken(const std::string& token) override {
    encryToken = token;
    return true;
  }
  // Logs the URL's absolute string, e.g. "client handles <url>", and always claims the URL as
  // handled.
  std::optional<bool> handleOpenURL(const platform::URL& url) override {
    log_->push_back("client handles " + url.absoluteString());
    return true;
  }
  // Answers canHandle, which stays false unless a test sets it.
  std::optional<bool> oldCanhandleOpenURL(const platform::URL&) override { return canHandle; }
  void iraveziDidLogin() override { log_->push_back("client: did login"); }
  void iraveziDidNotLogin(bool cancelled) override {
    log_->push_back(std::string("client: did not login, cancelled ") + (cancelled ? "YES" : "NO"));
  }

  std::optional<std::string> encryToken;
  bool canHandle = false;

 private:
  std::shared_ptr<Log> log_;
  std::optional<std::string> openId_;
  std::optional<std::string> accessToken_;
  std::optional<platform::Date> expiration_;
};

// Stands in for the application's session delegate. Each response it accepts becomes one log line
// with the response's seq, and the response is kept in last for closer checks.
class FakeSessionDelegate final : public IraveziSessionDelegate {
 public:
  explicit FakeSessionDelegate(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  // When takesStories is false, it returns false before record, so nothing is logged and last
  // keeps the earlier response.
  bool sendStoryResponse(const APIResponseRef& response) override {
    if (!takesStories) return false;
    return record("sendStoryResponse", response);
  }
  bool addShareResponse(const APIResponseRef& response) override { return record("addShareResponse", response); }
  // The message becomes part of the line, e.g. "responseDidReceived AppChallenge seq 0", which is
  // how the ZAver tests tell the dialog commands apart.
  bool responseDidReceivedForMessage(const APIResponseRef& response, const std::string& message) override {
    return record("responseDidReceived " + message, response);
  }
  void iraveziDidLogin() override { log_->push_back("delegate: did login"); }
  void iraveziDidNotLogin(bool cancelled) override {
    log_->push_back(std::string("delegate: did not login, cancelled ") + (cancelled ? "YES" : "NO"));
  }

  bool takesStories = true;
  APIResponseRef last;

 private:
  // Writes "<what> seq <n>" and keeps the response; it always returns true, so every call that
  // reaches it counts as taken.
  bool record(const std::string& what, const APIResponseRef& response) {
    log_->push_back(what + " seq " + std::to_string(response->seq()));
    last = response;
    return true;
  }
  std::shared_ptr<Log> log_;
};

}  // namespace talvenor::testing
