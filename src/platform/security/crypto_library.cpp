#include "platform/security/crypto_library.h"

#include <openssl/crypto.h>

namespace talvenor::platform {

void keepCryptoLibraryUntilExit() {
  static const bool initialized = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  static_cast<void>(initialized);
}

void releaseThreadCryptoState() { OPENSSL_thread_stop(); }

namespace {

// Any first use of libcrypto decides whether it frees its tables at exit,
// and many paths reach it without passing through the call above (random
// bytes, keys, signatures, TLS in the test servers). Setting it up as the
// program loads, before any of them can run, makes the choice hold for every
// program that links the security library.
[[gnu::constructor]] void keepCryptoLibraryFromLoad() { keepCryptoLibraryUntilExit(); }

}  // namespace

}  // namespace talvenor::platform
