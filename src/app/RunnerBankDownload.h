// RunnerBankDownload: the runner's `download-bank ID`. Fetches a bank from
// the package host the way the user's banks tab does: the bank's update
// file first, then every part it lists, one after another, through the
// application's one package downloader; a complete bank is then added to
// the user's banks as downloaded.
//
// Thread safety: main thread only; runs the main loop while it waits.
#pragma once

#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerBankDownload final {
 public:
  // Downloads and adds the bank, printing what it did; fails (saying why)
  // when the id is not a bank id, the update file or a part failed, or the
  // download did not end within `maxSeconds` of real time.
  static RunnerOutcome download(const std::string& examId, std::ostream& out, double maxSeconds = 60);
};

}  // namespace talvenor
