/*
 * Builds a sign-on peer from its per-version scheme lists. Its answers are sent through one
 * SignOnAnswerer. An index into the received URLs marks which requests are already answered.
 */
#include "peerapps/sign_on_peer.h"

namespace talvenor::peerapps {

SignOnPeer::SignOnPeer(std::string bundleIdentifier, const std::vector<std::string>& allSchemes,
                       std::vector<std::vector<std::string>> versionSchemes)
    : SimulatedPeer(bundleIdentifier, allSchemes),
      answerer_(bundleIdentifier),
      versionSchemes_(std::move(versionSchemes)) {}

bool SignOnPeer::installVersion(int version) {
  if (version < 1 || version > static_cast<int>(versionSchemes_.size())) return false;
  std::vector<std::string> schemes;
  // Version v installs the schemes of lists 0 through v - 1, so version 2 of a peer with
  // {{"mzaver"}, {"mzaveropensdk"}} installs both; an all-empty union would make install take
  // every scheme.
  for (int v = 0; v < version; ++v) {
    schemes.insert(schemes.end(), versionSchemes_[v].begin(), versionSchemes_[v].end());
  }
  return install(schemes);
}

std::optional<SignOnAnswerer::Request> SignOnPeer::pendingSignOn() const {
  return SignOnAnswerer::newestRequest(receivedURLs(), answeredUpTo_);
}

std::optional<SignOnAnswerer::Request> SignOnPeer::takePending(std::string* error) {
  auto pending = pendingSignOn();
  if (!pending) {
    *error = "no sign-on request waits for an answer";
    return std::nullopt;
  }
  // Every URL received so far is marked dealt with before the answer is tried, so a failed answer
  // still uses up the request.
  answeredUpTo_ = receivedURLs().size();
  return pending;
}

bool SignOnPeer::answerSignOn(bool approve, std::string* error) {
  const auto pending = takePending(error);
  // When nothing waits, takePending has already set *error.
  return pending && answerer_.answerLogin(*pending, approve, error);
}

bool SignOnPeer::answerSignOnWithResponse(const APIResponse& response, const std::optional<std::string>& command,
                                          std::string* error) {
  const auto pending = takePending(error);
  return pending && answerer_.answerWithResponse(*pending, response, command, error);
}

}  // namespace talvenor::peerapps
