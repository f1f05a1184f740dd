#include "Tools/SqlKit/sql_busy_retry.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace talvenor {

bool SqlBusyRetry::isBusy(int resultCode) { return resultCode == SQLITE_BUSY || resultCode == SQLITE_LOCKED; }

bool SqlBusyRetry::pauseAndRetry() {
  std::this_thread::sleep_for(std::chrono::microseconds(20));
  // The counter is compared before it grows, so the call gives up on the
  // (T + 2)th busy answer rather than the (T + 1)th.
  return !(timeout_ > 0 && retries_++ > timeout_);
}

}  // namespace talvenor
