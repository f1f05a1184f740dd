// The limits every archive extraction keeps to, so that an archive built to
// expand without end (a "zip bomb") stops with an error instead of filling
// the disk: a cap on the bytes written in total and one on the number of
// entries. Both are settings with generous defaults; tests lower them.
//
// Thread safety: current() and setCurrent() may be called from any thread;
// an extraction reads the limits once when it starts.
#pragma once

#include <cstdint>

namespace talvenor {

struct ZipExtractionLimits {
  std::uint64_t maxTotalBytes = std::uint64_t{2} << 30;  // 2 GiB of extracted data per archive
  std::uint64_t maxEntries = 65536;                      // entries per archive

  static ZipExtractionLimits current();
  static void setCurrent(const ZipExtractionLimits& limits);
};

}  // namespace talvenor
