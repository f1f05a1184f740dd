// The process's one-time set-up of libcrypto.
//
// libcrypto normally frees its tables from an exit handler. Worker threads
// and the network I/O thread are detached and may still be hashing or talking
// TLS while exit handlers run, which then crashes them; so libcrypto is set up
// without that clean-up and its memory is left for the system to reclaim.
// Only the first set-up in a process decides: the library runs this as the
// program loads, and code that reaches libcrypto from a background thread
// (directly or through libcurl) still calls it first.
//
// Thread safety: may be called from any thread, any number of times.
#pragma once

namespace talvenor::platform {

void keepCryptoLibraryUntilExit();

// Frees libcrypto's state for the calling thread (its error queue). A
// long-lived thread that evaluated certificates calls this as it ends,
// since with the set-up above nothing else frees it before the process
// exits.
void releaseThreadCryptoState();

}  // namespace talvenor::platform
