// The runner's commands over the Pim client's further API operations, the
// runner standing for an application that uses them:
//
//   sdk pim albums                   asks for the user's albums
//   sdk pim avatar [PICTURE]         opens the avatar screen with the picture
//                                    file (the bundle's "icon.png" without
//                                    one); "选取" uploads the square
//   sdk pim story                    shares a story with one friend
//   sdk pim invite                   sends an application invitation
//   sdk pim challenge pk|brag        challenges a friend, or brags
//   sdk pim gift request|freegift    asks a friend for a gift, or gives one
//
// The client is made on first use with the application's Pim app id. A
// command without a session first signs the user in through the client's
// login (the Pim application then waits for `peer answer pim approve`)
// and runs once that succeeds. Below the ZAver version a dialog needs, its
// page shows and is tapped like any screen ("发送", "取消"); otherwise the
// ZAver application gets the command (`peer answer zaver approve|cancel`).
// Every answer the client's delegate hears prints as a line starting
// "pim: " (never a token).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/RunnerOutcome.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"

namespace talvenor {

class IraveziOAuth;

class RunnerPimApi final : public IraveziSessionDelegate, public std::enable_shared_from_this<RunnerPimApi> {
 public:
  explicit RunnerPimApi(std::ostream& out);
  ~RunnerPimApi() override;
  RunnerPimApi(const RunnerPimApi&) = delete;
  RunnerPimApi& operator=(const RunnerPimApi&) = delete;

  // Whether `command` is one of the commands above.
  static bool takes(const std::string& command);
  // Runs the command with its argument; fails (saying why) when it cannot.
  RunnerOutcome run(const std::string& command, const std::string& argument);

  // ---- IraveziSessionDelegate ----
#define TALVENOR_RUNNER_RESPONSE_METHOD(name) bool name(const APIResponseRef& response) override;
  TALVENOR_IRAVEZI_RESPONSE_METHODS(TALVENOR_RUNNER_RESPONSE_METHOD)
#undef TALVENOR_RUNNER_RESPONSE_METHOD
  bool responseDidReceivedForMessage(const APIResponseRef& response, const std::string& message) override;
  void iraveziDidLogin() override;
  void iraveziDidNotLogin(bool cancelled) override;
  void iraveziDidNotNetWork() override;
  void iraveziOAuthDoCloseViewController(IraveziOAuth& oauth,
                                         const std::shared_ptr<platform::ViewController>& controller) override;

 private:
  RunnerOutcome perform(const std::string& command, const std::string& argument);
  RunnerOutcome openAvatarScreen(const std::string& picturePath);
  // Prints the answer; true (the delegate takes every answer).
  bool print(const std::string& method, const APIResponseRef& response);

  std::ostream& out_;
  std::shared_ptr<IraveziOAuth> client_;
  // The command waiting for the sign-in.
  std::optional<std::pair<std::string, std::string>> pending_;
};

}  // namespace talvenor
