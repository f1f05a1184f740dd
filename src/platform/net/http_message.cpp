/*
 * Builds HTTP messages and parses a response's header block. Request factories check the method,
 * version and URL, while a response is filled one raw line at a time through
 * appendResponseHeaderLine until an empty line completes it. All headers live in one ordered list
 * of name/value pairs that every accessor searches without regard to case. Response observers are
 * only stored here; they run when notifyResponseObservers is called.
 */
#include "platform/net/http_message.h"

#include <strings.h>

#include <cstdlib>

#include "platform/foundation/collections.h"
#include "platform/net/url_parts.h"

namespace talvenor::platform {

HTTPMessageRef HTTPMessage::createRequest(const std::string& method, const std::string& url,
                                          const std::string& version) {
  // An empty method, or a version not equal to one of the two constants, gives nullptr before the
  // URL is parsed; the comparison is exact, so "http/1.1" fails.
  if (method.empty() || (version != kHTTPVersion1_0 && version != kHTTPVersion1_1)) return nullptr;
  auto parts = URLParts::parse(url);
  // The stored URL is the caller's text, not the parsed parts.
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty()) return nullptr;
  HTTPMessageRef message(new HTTPMessage());
  message->isRequest_ = true;
  message->method_ = method;
  message->url_ = url;
  message->version_ = version;
  return message;
}

HTTPMessageRef HTTPMessage::createEmptyResponse() { return HTTPMessageRef(new HTTPMessage()); }

HTTPMessageRef HTTPMessage::createResponse(int statusCode, const std::string& statusLine, const std::string& version,
                                           HeaderLines headers) {
  HTTPMessageRef message(new HTTPMessage());
  message->statusCode_ = statusCode;
  message->statusLine_ = statusLine;
  message->version_ = version;
  message->headers_ = std::move(headers);
  message->headerComplete_ = true;
  return message;
}

void HTTPMessage::setHeaderFieldValue(const std::string& name, std::optional<std::string> value) {
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    // Only the first matching line is replaced or erased, since the loop returns right after it;
    // later lines of the same name stay.
    if (strcasecmp(it->first.c_str(), name.c_str()) == 0) {
      if (value) {
        it->second = std::move(*value);
      } else {
        headers_.erase(it);
      }
      return;
    }
  }
  if (value) headers_.emplace_back(name, std::move(*value));
}

std::optional<std::string> HTTPMessage::headerFieldValue(const std::string& name) const {
  std::optional<std::string> joined;
  for (const auto& [key, value] : headers_) {
    if (strcasecmp(key.c_str(), name.c_str()) != 0) continue;
    // Matches are joined in list order: "Accept: a" then "accept: b" give "a, b"; no match leaves
    // the result empty.
    joined = joined ? *joined + ", " + value : value;
  }
  return joined;
}

DictionaryRef HTTPMessage::allHeaderFields() const {
  auto fields = Dictionary::make();
  std::vector<std::string> names;
  for (const auto& [key, value] : headers_) {
    bool seen = false;
    // The first spelling seen becomes the key, so "Accept" then "ACCEPT" give the single key
    // "Accept".
    for (const auto& name : names) seen = seen || strcasecmp(name.c_str(), key.c_str()) == 0;
    if (!seen) names.push_back(key);
  }
  for (const auto& name : names) fields->setObject(*headerFieldValue(name), name);
  return fields;
}

void HTTPMessage::appendResponseHeaderLine(const std::string& line) {
  if (line.rfind("HTTP/", 0) == 0) {
    // A status line: an interim 1xx answer before it is forgotten.
    headers_.clear();
    headerComplete_ = false;
    statusLine_ = line;
    auto space = line.find(' ');
    version_ = line.substr(0, space);
    // atoi reads the digits after the first space: "HTTP/1.1 200 OK" gives version "HTTP/1.1" and
    // code 200; a line without a space keeps the whole line as version and code 0.
    statusCode_ = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    return;
  }
  if (line.empty()) {
    // The block after an interim answer is not the response's header.
    if (statusCode_ >= 100 && statusCode_ < 200) return;
    // An empty line before any status line leaves the header incomplete, because the code is still
    // 0.
    headerComplete_ = statusCode_ != 0;
    return;
  }
  if ((line[0] == ' ' || line[0] == '\t') && !headers_.empty()) {
    // A folded line continues the last header; one of only blanks adds nothing.
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return;
    std::string& value = headers_.back().second;
    value.push_back(' ');
    value.append(line, start);
    return;
  }
  auto colon = line.find(':');
  if (colon == std::string::npos) return;
  std::string value = line.substr(colon + 1);
  auto first = value.find_first_not_of(" \t");
  // Blanks are trimmed from both ends of the value but not from the name: "Name:  v \t" gives
  // ("Name", "v").
  value = first == std::string::npos ? "" : value.substr(first);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  headers_.emplace_back(line.substr(0, colon), value);
}

void HTTPMessage::addResponseObserver(std::function<void(const HTTPMessage& response)> observer) {
  responseObservers_.push_back(std::move(observer));
}

void HTTPMessage::notifyResponseObservers(const HTTPMessage& response) const {
  for (const auto& observer : responseObservers_) observer(response);
}

}  // namespace talvenor::platform
