// SqlBusyRetry: the retry policy for SQLite calls that answer SQLITE_BUSY or
// SQLITE_LOCKED because another connection holds a lock. The caller pauses
// 20 microseconds after each busy answer and tries again; with a timeout T
// above 0 it gives up once T + 2 busy answers have come in a row, with 0 it
// never gives up.
//
// Thread safety: one instance per call, used by the calling thread only.
#pragma once

namespace talvenor {

class SqlBusyRetry final {
 public:
  explicit SqlBusyRetry(int timeout) : timeout_(timeout) {}

  // Whether a result code means "try again later".
  static bool isBusy(int resultCode);

  // Call after a busy answer: pauses, then answers whether to try again
  // (false once the retry limit has been passed).
  bool pauseAndRetry();

 private:
  int timeout_;      // 0 means no limit
  int retries_ = 0;  // pauses taken so far in this call
};

}  // namespace talvenor
