// The Tribu application as a simulated peer on the phone, installed with
// its two URL schemes ("tribuapi", "tribuios"). The application's single
// sign-on opens "tribuios://authorize?..." into it; it keeps that request
// until the user answers. Approving checks the client's ids (app id and
// API key) against the Tribu data (servers/data/peers/tribu.json) and
// opens the success reply, with a token of that data ("mac" when the
// client asked for one, else "bearer"), into the application through its
// reply scheme; a mismatch or cancelling opens the cancel reply.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peerapps/simulated_peer.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::peerapps {

class TribuApplication final : public SimulatedPeer {
 public:
  static constexpr const char* kName = "tribu";
  static constexpr const char* kBundleIdentifier = "com.tribu.client";

  static const std::vector<std::string>& allSchemes();

  // With the data of the peer stand-in's data folder.
  TribuApplication();
  TribuApplication(const TribuApplication&) = delete;
  TribuApplication& operator=(const TribuApplication&) = delete;

  // Whether an authorize request waits for an answer.
  bool hasPendingAuthorization() const { return pendingAuthorization().has_value(); }
  // Forgets what waits, as the application does when it is closed.
  void dismiss() { answeredUpTo_ = receivedURLs().size(); }

  // Answers the waiting authorize request and opens the reply into the
  // application. False (and *error) when none waits.
  bool answer(bool approve, std::string* error);
  // The reply URL the answer would open, without opening it.
  std::optional<platform::URL> replyFor(const platform::URL& authorize, bool approve) const;

 private:
  // The newest authorize request received since the last answer.
  std::optional<platform::URL> pendingAuthorization() const;

  size_t answeredUpTo_ = 0;  // received URLs before this index are dealt with
  platform::DictionaryRef data_;
};

}  // namespace talvenor::peerapps
