// One request as the test server received it, kept for assertions.
//
// Thread safety: a plain value; copies are handed out under the server's lock.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvenor::test {

struct RecordedRequest {
  std::string method;
  std::string target;   // as on the request line: path and query
  std::string path;     // the target without its query
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  int connection = 0;  // 1 for the first connection the server accepted
  bool chunkedBody = false;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(const std::string& name) const;
  bool hasHeader(const std::string& name) const { return header(name).has_value(); }
};

}  // namespace talvenor::test
