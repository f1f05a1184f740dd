// TemporaryAccount: registers the temporary account a first start signs in
// with, when no user id is stored. Each attempt is a fresh form POST of
// "username" and "password" to the bank service's "MobileUserReg.ashx".
//
// An accepted reply stores the checked record every sign-in stores
// (signedInUserRecord: a usable id and a bounded name, nothing else of the
// reply) as the user's record and posts "LoginSuccess" with
// {"username": its "user_name"} (no user info without a name). A refusal,
// an acceptance without a record that check takes, or a failure (a
// transport error, a reply that is not JSON) is tried again after a pause
// that starts at 1 s and doubles up to a cap, on the main run loop's clock.
// Once a usable user id is stored by any path (this registration or
// another way of signing in), no further attempt is sent and a reply still
// on its way is dropped, so it cannot replace the signed-in user; a stored
// id that is not usable counts as none. After a refusal or an unusable
// acceptance the next attempt uses a fresh name, never the one just spent,
// so a name the service already holds is not offered again; names are the
// zero-padded local date and time with a short random suffix.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/calendar.h"
#include "platform/foundation/collections.h"

namespace talvenor {

class WireHTTPRequestDelegate;

class TemporaryAccount final : public std::enable_shared_from_this<TemporaryAccount> {
 public:
  static constexpr double kFirstRetryDelay = 1.0;  // seconds
  static constexpr double kRetryDelayCap = 60.0;   // seconds

  // `delegate` (not retained) also hears of every attempt's request, as the
  // application delegate does on the phone.
  static std::shared_ptr<TemporaryAccount> create(std::weak_ptr<WireHTTPRequestDelegate> delegate);
  ~TemporaryAccount();
  TemporaryAccount(const TemporaryAccount&) = delete;
  TemporaryAccount& operator=(const TemporaryAccount&) = delete;

  // "tv" + yyyyMMddHHmmss + a four-digit suffix + "@" + domain.
  static std::string makeAccountName(const platform::DateComponents& when, unsigned suffix, std::string_view domain);

  // Builds a name and sends the first attempt.
  void start();
  // Sends an attempt now with the current name (handleNoAccountIssue).
  void sendAttempt();
  // Whether an attempt is still wanted: nothing registered yet and no
  // usable user id stored.
  bool isNeeded() const;

  const std::string& userName() const { return userName_; }
  int attempts() const { return attempts_; }
  bool isRegistered() const { return registered_; }
  // The pause before the next attempt after a refusal or failure.
  double nextRetryDelay() const { return retryDelay_; }

  // Replaces the random name suffix, so a test can make a draw repeat.
  void setSuffixSourceForTesting(std::function<unsigned()> source) { suffixSourceForTesting_ = std::move(source); }

 private:
  explicit TemporaryAccount(std::weak_ptr<WireHTTPRequestDelegate> delegate);
  void makeFreshName();
  void accepted(const platform::DictionaryRef& record);
  void retryLater(bool freshName);

  std::weak_ptr<WireHTTPRequestDelegate> delegate_;
  std::string userName_;
  int attempts_ = 0;
  bool registered_ = false;
  double retryDelay_ = kFirstRetryDelay;
  std::function<unsigned()> suffixSourceForTesting_;  // none outside tests
};

}  // namespace talvenor
