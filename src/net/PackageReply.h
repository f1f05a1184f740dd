// PackageReply: how the bank package downloader takes one reply to a
// package request, judged from its status and headers alone, before any
// body byte is kept. Packages are zips and must arrive as byte ranges of
// the file on the server, so the rules are strict:
//
// - 3xx: a redirect; the engine follows it and only the final reply counts.
// - 200: the whole file from byte 0 (also the answer of a server that
//   ignores Range). Content-Encoding gzip is decoded by the caller; any
//   other coding is refused.
// - 206, only to a request that sent Range: "Content-Range: bytes F-L/T"
//   with F the saved length and F <= L < T; anything else means the saved
//   bytes do not match the server's file, so they are discarded. An
//   encoded 206 is a range of the encoded stream and is refused likewise.
// - 416 to a request that sent Range: "Content-Range: bytes */T" with T the
//   saved length means the saved file is already whole; any other 416 means
//   the saved bytes are wrong and the file is fetched again from byte 0.
// - Anything else is refused and keeps the saved bytes.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/collections.h"

namespace talvenor {

struct PackageReply {
  enum class Kind {
    kRedirect,      // not the final reply: wait for the next one
    kWholeFile,     // the body is the file from byte 0
    kContinuation,  // the body continues the saved bytes
    kAlreadyWhole,  // the saved bytes are the whole file; no body to keep
    kFetchAgain,    // discard the saved bytes and ask for the whole file
    kRefused,       // fail the transfer
  };
  Kind kind = Kind::kRefused;
  // Refused because the saved bytes do not belong to the server's file.
  bool discardSaved = false;
  // The body arrives gzip-encoded and must be decoded before it is written.
  bool gzipEncoded = false;
  // Where the body starts in the file, and the file's whole length when the
  // reply says (never for an encoded body, whose length says nothing).
  std::uint64_t firstByte = 0;
  std::optional<std::uint64_t> fileLength;
  // The body's own length as sent (Content-Length), when given.
  std::optional<std::uint64_t> bodyLength;
};

// Judges a reply. `sentRange` says whether the request asked for the bytes
// after `savedLength`.
PackageReply judgePackageReply(int status, const platform::DictionaryRef& headers, bool sentRange,
                               std::uint64_t savedLength);

}  // namespace talvenor
