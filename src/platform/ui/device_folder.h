// The folder of the sandbox that stands for what the phone keeps outside
// any one application: the pasteboards and the registry of installed
// applications. Simulated peer applications running beside the
// application (in tests and the runner) read and write the same folder.
//
// Thread safety: free functions; the folder is made on first use.
#pragma once

#include <string>

namespace talvenor::platform {

// "<sandbox home>/Device", made owner-only (0700) when missing. Empty when
// it cannot be made.
std::string deviceFolder();

}  // namespace talvenor::platform
