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

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::peerapps {

class TribuApplication final {
 public:
  static constexpr const char* kName = "tribu";
  static constexpr const char* kBundleIdentifier = "com.tribu.client";

  static const std::vector<std::string>& allSchemes();

  // With the data of the peer stand-in's data folder.
  TribuApplication();
  TribuApplication(const TribuApplication&) = delete;
  TribuApplication& operator=(const TribuApplication&) = delete;

  // Installs with `schemes` (all when empty). False for a scheme it does
  // not have.
  bool install(const std::vector<std::string>& schemes = {});
  void remove();
  // The URLs the application opened into it, oldest first.
  const std::vector<platform::URL>& receivedURLs() const { return state_->received; }
  // Whether an authorize request waits for an answer.
  bool hasPendingAuthorization() const { return state_->pending.has_value(); }

  // Answers the waiting authorize request and opens the reply into the
  // application. False (and *error) when none waits.
  bool answer(bool approve, std::string* error);
  // The reply URL the answer would open, without opening it.
  std::optional<platform::URL> replyFor(const platform::URL& authorize, bool approve) const;

 private:
  struct State {
    std::vector<platform::URL> received;
    std::optional<platform::URL> pending;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  platform::DictionaryRef data_;
};

}  // namespace talvenor::peerapps
