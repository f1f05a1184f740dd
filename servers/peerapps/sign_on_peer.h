// A simulated peer that takes the application's sign-on requests (the Pim
// and ZAver applications): installed with the probe schemes of a version,
// it keeps the requests opened into it until they are answered
// (SignOnAnswerer).
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "peerapps/sign_on_answerer.h"
#include "peerapps/simulated_peer.h"

namespace talvenor::peerapps {

class SignOnPeer : public SimulatedPeer {
 public:
  // Installs the probe schemes of `version` (1 up to the newest, each
  // version with the schemes of those before it); false for another one.
  bool installVersion(int version);

  // The newest sign-on request received since the last answer.
  std::optional<SignOnAnswerer::Request> pendingSignOn() const;
  // Answers it (approve or cancel) and opens the answer into the
  // application; false (and *error) when none waits or it cannot be left.
  bool answerSignOn(bool approve, std::string* error);
  // Answers it with an archived response, under its own command or
  // `command`.
  bool answerSignOnWithResponse(const APIResponse& response, const std::optional<std::string>& command,
                                std::string* error);

 protected:
  // `versionSchemes[i]` holds the schemes version i + 1 adds.
  SignOnPeer(std::string bundleIdentifier, const std::vector<std::string>& allSchemes,
             std::vector<std::vector<std::string>> versionSchemes);
  ~SignOnPeer() = default;

 private:
  std::optional<SignOnAnswerer::Request> takePending(std::string* error);

  SignOnAnswerer answerer_;
  std::vector<std::vector<std::string>> versionSchemes_;
  size_t answeredUpTo_ = 0;  // received URLs before this index are dealt with
};

}  // namespace talvenor::peerapps
