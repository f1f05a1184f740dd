/*
 * Keeps header fields as an ordered list of name/value pairs, matched by name without regard to
 * case, and keeps the request's body as either bytes or a stream but never both. Every header
 * change goes through setValue, which updates the first matching entry in place.
 */
#include "platform/net/url_request.h"

#include <strings.h>

namespace talvenor::platform {

// Going through setValue folds names that differ only in case into one entry: {"Accept": "a"},
// {"accept": "b"} leaves one field named "Accept" with the value "b".
void URLRequest::setAllHTTPHeaderFields(std::vector<std::pair<std::string, std::string>> fields) {
  headers_.clear();
  for (auto& [name, value] : fields) setValue(std::move(value), name);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& name) const {
  for (const auto& [key, value] : headers_) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

void URLRequest::setValue(std::optional<std::string> value, const std::string& name) {
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    if (strcasecmp(it->first.c_str(), name.c_str()) != 0) continue;
    if (value) {
      it->second = std::move(*value);
    } else {
      // Erasing invalidates it, so the loop must return right after.
      headers_.erase(it);
    }
    return;
  }
  if (value) headers_.emplace_back(name, std::move(*value));
}

void URLRequest::addValue(const std::string& value, const std::string& name) {
  auto current = valueForHTTPHeaderField(name);
  // For example, "gzip" followed by addValue("br") gives "gzip,br", with no space after the comma.
  setValue(current ? *current + "," + value : value, name);
}

void URLRequest::setHTTPBody(std::optional<Data> body) {
  body_ = std::move(body);
  // Setting nullopt clears only the bytes and leaves any stream in place; setHTTPBodyStream
  // mirrors this.
  if (body_) bodyStream_.reset();
}

void URLRequest::setHTTPBodyStream(HTTPBodyStreamRef stream) {
  bodyStream_ = std::move(stream);
  if (bodyStream_) body_.reset();
}

}  // namespace talvenor::platform
