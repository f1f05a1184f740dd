// What a route of the test server answers, with the knobs network tests
// need: framing, keep-alive, gzip, byte ranges, stalls that the test
// releases, and connections dropped at chosen points.
//
// Thread safety: a plain value built by a handler on a server thread. The
// gates it points to must outlive the server (tests own them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/http_server/gate.h"

namespace talvenor::test {

struct TestResponse {
  enum class Framing {
    ContentLength,  // "Content-Length" header
    Chunked,        // "Transfer-Encoding: chunked"
    CloseDelimited, // no length: the body ends when the server closes
  };
  enum class Drop {
    None,
    BeforeHeaders,  // close without writing anything
    AfterHeaders,   // write the header block, then close
    MidBody,        // write dropAfterBodyBytes bytes of the body, then close
  };

  int status = 200;
  std::string reason;  // empty: the standard phrase for the status
  std::string version = "HTTP/1.1";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  Framing framing = Framing::ContentLength;
  std::size_t chunkSize = 1024;  // chunk size when chunked
  // Whether the connection stays open after this response; absent: the
  // server's default.
  std::optional<bool> keepAlive;
  // Compress the body with gzip and say so in "Content-Encoding".
  bool gzip = false;
  // Answer a "Range: bytes=N-" or "bytes=N-M" request with 206 and
  // "Content-Range"; off: ignore Range and send the whole body.
  bool honourRange = true;

  Drop drop = Drop::None;
  std::size_t dropAfterBodyBytes = 0;

  // Stalls: the server waits at the gate before writing the header block,
  // or after writing stallAfterBodyBytes bytes of the body.
  Gate* stallBeforeHeaders = nullptr;
  Gate* stallDuringBody = nullptr;
  std::size_t stallAfterBodyBytes = 0;

  TestResponse& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }

  // Common answers.
  static TestResponse text(std::string body, std::string contentType = "text/plain; charset=utf-8");
  static TestResponse redirect(int status, std::string location);
  static TestResponse errorPage(int status, std::string body = {});
};

}  // namespace talvenor::test
