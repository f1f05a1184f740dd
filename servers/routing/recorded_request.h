// What a stand-in server saw of one request: method, target, headers, the form
// fields it carried (query, URL-encoded or multipart body) and the raw
// body bytes, so tests assert on what arrived on the wire.
//
// Thread safety: RecordedRequest is a plain value. RequestLog is safe to use
// from any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvenor::serving {

struct RecordedRequest {
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  std::string method;
  std::string target;  // as sent: path and query with their escapes
  std::string path;    // the path with escapes replaced
  Pairs headers;
  Pairs fields;        // query fields first, then the body's form fields, in order
  std::string body;    // the body as received
  int remotePort = -1; // the client's port: one value per connection
  bool secure = false; // whether it arrived over TLS

  // The first header of that name (case-insensitive), or "".
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
  // The first field of that name, or nullopt.
  std::optional<std::string> field(std::string_view name) const;
};

class RequestLog final {
 public:
  RequestLog() = default;
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void add(RecordedRequest request);
  std::vector<RecordedRequest> all() const;
  // The requests whose decoded path is `path`, in arrival order.
  std::vector<RecordedRequest> to(std::string_view path) const;
  size_t count() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

// A request path with its %XX escapes replaced ("+" stays).
std::string decodedPath(std::string_view path);

// Splits "a=1&b=%20x" into decoded pairs ("+" stands for a blank).
RecordedRequest::Pairs parseUrlEncodedFields(std::string_view text);

// The text fields of a multipart/form-data body with the given boundary,
// in order; file parts give their content as the value.
RecordedRequest::Pairs parseMultipartFields(std::string_view body, std::string_view boundary);

// The boundary parameter of a multipart Content-Type, or "".
std::string multipartBoundary(std::string_view contentType);

}  // namespace talvenor::serving
