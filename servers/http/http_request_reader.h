// Reads one HTTP/1.1 request from a connection: the request line, the
// header block, and the body framed by Content-Length or chunked transfer
// coding (answering "Expect: 100-continue" on the way).
//
// Thread safety: a function of the connection's serving thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/http_connection.h"

namespace talvenor::serving {

struct HttpRequest {
  std::string method;
  std::string target;   // as on the request line: path and query, escapes kept
  std::string path;     // the target without its query, escapes kept
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  bool chunkedBody = false;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // Whether the client asks to keep the connection open after this request.
  bool clientKeepsAlive() const;
};

enum class ReadOutcome {
  kRequest,  // a whole request was read
  kEnded,    // the connection ended cleanly before a new request
  kBroken,   // the connection ended or garbled inside a request
};

// Lets a server hold a Content-Length body part way, so a client's upload
// progress can be watched: `wait` runs once `afterBytes` bytes are in.
struct BodyPause {
  std::size_t afterBytes = 0;
  std::function<void()> wait;
};

// Reads the next request into `request`. The connection is marked idle
// while it waits for the request line.
ReadOutcome readHttpRequest(HttpConnection& connection, HttpRequest* request,
                            const BodyPause* pause = nullptr);

// The standard reason phrase of a status code ("Status" when unknown).
const char* reasonPhrase(int status);

}  // namespace talvenor::serving
