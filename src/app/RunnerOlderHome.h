// RunnerOlderHome: the runner's `open older-home`, which shows the older
// home page (VC_Talvenor, which no control of the application opens) as
// the first tab of a tab bar controller of three navigation stacks, laid
// over the root controller's view; and what `back` does while it shows:
// the front stack goes back a screen, and with only the page left the
// whole tab bar controller closes.
//
// The other two stacks hold plain titled screens standing for the user's
// banks and the account; the page's own tab buttons switch to them.
//
// Thread safety: main thread only.
#pragma once

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerOlderHome final {
 public:
  // Shows the page over the root controller's view; fails (saying why)
  // when there is no root controller or the page already shows.
  static RunnerOutcome open();
  // While the page shows: goes back a screen or closes it, and answers
  // true; false when it does not show.
  static bool back();
};

}  // namespace talvenor
