// Transactions: the settings under which standalone layers animate their
// changes. begin and commit nest; a setting made inside a transaction holds
// until its commit, and inner transactions see the settings of the outer
// ones until they set their own. Outside any transaction changes animate
// for the platform's default 0.25 s.
//
// Thread safety: main thread only.
#pragma once

namespace talvenor::platform {

inline constexpr double kDefaultTransactionDuration = 0.25;  // seconds

class Transaction final {
 public:
  Transaction() = delete;

  static void begin();
  // Closes the innermost transaction; nothing when none is open.
  static void commit();

  // Seconds an implicit animation lasts; 0 applies changes at once.
  static double animationDuration();
  static void setAnimationDuration(double seconds);
  // Whether implicit animations are off.
  static bool disableActions();
  static void setDisableActions(bool disable);
};

}  // namespace talvenor::platform
