// RunnerOpenScreen: the runner's `open NAME [ARGUMENTS]`, which opens a
// screen by name as the application would. Names:
//
//   paper BANK PAPER online|download [MODULE]
//       presents the question screen on the paper as a bank-menu row does
//       (module name "Examtest" when none is given): the screen's fields and
//       the current bank, paper and title in MangerCache as that opener
//       sets them; the title is the module name.
//   bank BANK online|download
//       slides in the bank menu of a downloaded bank, or of an online one
//       once its online menu has arrived.
//   tiles BANK online|download
//       slides in the bank's tile menu.
//   list wrong|favourites|results BANK online|download
//       slides in the bank's wrong-question, favourites or results list,
//       as the bank menu's pop-up entries do.
//   search
//       pushes the home tab's search screen, as its searchPressed does.
//   older-home
//       lays the older home page, in a tab bar controller of its own, over
//       the root controller's view (RunnerOlderHome); `back` closes it.
//   login | register | three-login | about | help | terms
//       slides the login screen, the sign-up screen or an information
//       page in over the front-most screen, as the settings tab does.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerOpenScreen final {
 public:
  // Opens the screen NAME with its arguments over the front-most screen;
  // fails (saying why) for an unknown name or arguments it cannot use.
  // BANK and PAPER are whole numbers.
  static RunnerOutcome open(const std::string& arguments);
};

}  // namespace talvenor
