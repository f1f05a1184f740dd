// How the package downloader judges a reply from its status and headers:
// redirects wait for the final reply, ranges must continue the saved bytes
// exactly, a 416 tells a whole saved file from a wrong one, and encodings
// other than gzip are refused.
#include "net/PackageReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvenor {
namespace {

using Kind = PackageReply::Kind;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Case {
  const char* name;
  int status;
  Headers headers;
  bool sentRange;
  std::uint64_t saved;
  Kind kind;
  bool discardSaved = false;
  bool gzip = false;
  std::uint64_t firstByte = 0;
  std::optional<std::uint64_t> fileLength = std::nullopt;
};

platform::DictionaryRef dictionaryOf(const Headers& headers) {
  auto dictionary = platform::Dictionary::make();
  for (const auto& [name, value] : headers) dictionary->setObject(platform::Value(value), name);
  return dictionary;
}

TEST(PackageReply, RepliesAreJudgedByStatusRangeAndEncoding) {
  const std::vector<Case> cases = {
      {"redirect 302", 302, {{"Location", "/mirror/p"}}, true, 100, Kind::kRedirect},
      {"redirect 307", 307, {{"Location", "/mirror/p"}}, false, 0, Kind::kRedirect},
      {"whole file", 200, {{"Content-Length", "5000"}}, false, 0, Kind::kWholeFile, false, false, 0, 5000},
      {"whole file despite Range", 200, {{"content-length", "5000"}}, true, 1000, Kind::kWholeFile, false, false, 0,
       5000},
      {"whole file without length", 200, {}, false, 0, Kind::kWholeFile},
      {"gzip whole file has no file length", 200, {{"Content-Encoding", "gzip"}, {"Content-Length", "900"}}, false,
       0, Kind::kWholeFile, false, true},
      {"identity is no encoding", 200, {{"Content-Encoding", " identity "}}, false, 0, Kind::kWholeFile},
      {"other encodings refused", 200, {{"Content-Encoding", "br"}}, false, 0, Kind::kRefused},
      {"continuation", 206, {{"Content-Range", "bytes 1000-4999/5000"}, {"Content-Length", "4000"}}, true, 1000,
       Kind::kContinuation, false, false, 1000, 5000},
      {"continuation without length", 206, {{"Content-Range", "bytes 1000-4999/5000"}}, true, 1000,
       Kind::kContinuation, false, false, 1000, 5000},
      {"206 without a Range asked", 206, {{"Content-Range", "bytes 0-4999/5000"}}, false, 0, Kind::kRefused, true},
      {"206 without Content-Range", 206, {}, true, 1000, Kind::kRefused, true},
      {"206 malformed range", 206, {{"Content-Range", "bytes 1000-abc/5000"}}, true, 1000, Kind::kRefused, true},
      {"206 star range", 206, {{"Content-Range", "bytes */5000"}}, true, 1000, Kind::kRefused, true},
      {"206 at another offset", 206, {{"Content-Range", "bytes 2000-4999/5000"}}, true, 1000, Kind::kRefused, true},
      {"206 beyond the file", 206, {{"Content-Range", "bytes 1000-9999/5000"}}, true, 1000, Kind::kRefused, true},
      {"206 ending before it starts", 206, {{"Content-Range", "bytes 1000-10/5000"}}, true, 1000, Kind::kRefused,
       true},
      {"206 length disagrees", 206, {{"Content-Range", "bytes 1000-4999/5000"}, {"Content-Length", "10"}}, true, 1000,
       Kind::kRefused, true},
      {"206 encoded", 206, {{"Content-Range", "bytes 1000-4999/5000"}, {"Content-Encoding", "gzip"}}, true, 1000,
       Kind::kRefused, true},
      {"206 overflowing numbers", 206, {{"Content-Range", "bytes 1000-99999999999999999999/99999999999999999999"}},
       true, 1000, Kind::kRefused, true},
      {"416 saved file whole", 416, {{"Content-Range", "bytes */5000"}}, true, 5000, Kind::kAlreadyWhole, false,
       false, 0, 5000},
      {"416 saved file longer", 416, {{"Content-Range", "bytes */5000"}}, true, 6000, Kind::kFetchAgain},
      {"416 without Content-Range", 416, {}, true, 5000, Kind::kFetchAgain},
      {"416 for an empty saved file", 416, {{"Content-Range", "bytes */0"}}, true, 0, Kind::kFetchAgain},
      {"416 without a Range asked", 416, {{"Content-Range", "bytes */5000"}}, false, 0, Kind::kRefused},
      {"error status keeps the saved bytes", 404, {}, true, 1000, Kind::kRefused},
      {"server error", 500, {}, false, 0, Kind::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackageReply reply = judgePackageReply(c.status, dictionaryOf(c.headers), c.sentRange, c.saved);
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.discardSaved, c.discardSaved);
    EXPECT_EQ(reply.gzipEncoded, c.gzip);
    EXPECT_EQ(reply.firstByte, c.firstByte);
    EXPECT_EQ(reply.fileLength, c.fileLength);
  }
}

}  // namespace
}  // namespace talvenor
