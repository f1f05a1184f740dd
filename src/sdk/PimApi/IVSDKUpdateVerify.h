// The check of an unpacked script package folder: "verify.signature" must
// be the certificate's signature of the exact bytes of "verify.json", and
// every file "verify.json" lists must have the listed lower-case SHA-1.
// A key that is no plain file name ("/", "\", "..", NUL, empty) fails the
// check, as do upper-case digests and missing files.
//
// Thread safety: class functions without shared state.
#pragma once

#include <string>

namespace talvenor {

class IVSDKUpdateVerify final {
 public:
  static constexpr const char* kVerifyFileName = "verify.json";
  static constexpr const char* kSignatureFileName = "verify.signature";

  static bool isNativeResourceFileValid(const std::string& folder);
  // YES when the file can be read and its lower-case hexadecimal SHA-1
  // equals `digest` exactly.
  static bool verifyFile(const std::string& path, const std::string& digest);
};

}  // namespace talvenor
