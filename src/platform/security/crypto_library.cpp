#include "platform/security/crypto_library.h"

#include <openssl/crypto.h>

namespace talvenor::platform {

void keepCryptoLibraryUntilExit() {
  static const bool initialized = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  static_cast<void>(initialized);
}

void releaseThreadCryptoState() { OPENSSL_thread_stop(); }

}  // namespace talvenor::platform
