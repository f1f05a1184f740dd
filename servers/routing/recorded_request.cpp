/*
 * Looks up headers and form fields of a captured request, keeps a locked log of such requests, and
 * decodes URL-encoded and multipart bodies and percent-escaped paths. Header lookups ignore case
 * while field lookups do not; both return the first match in recorded order. RequestLog hands out
 * copies under its mutex, so readers never share its vector with appending threads.
 */
#include "routing/recorded_request.h"

#include <strings.h>

#include <cctype>

namespace talvenor::serving {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first, so strncasecmp only ever compares text of equal length.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces %XX escapes; in form fields "+" stands for a blank as well.
std::string percentDecoded(std::string_view text, bool plusIsBlank = true) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plusIsBlank) {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The value of `name="..."` in a part header line, or nullopt.
std::optional<std::string> quotedParameter(std::string_view line, std::string_view name) {
  // Matches the first `name="`, which can also sit inside `filename="`. The value runs to the next
  // quote, and an unclosed quote gives nullopt.
  const std::string key = std::string(name) + "=\"";
  const auto start = line.find(key);
  if (start == std::string_view::npos) return std::nullopt;
  const auto valueStart = start + key.size();
  const auto end = line.find('"', valueStart);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(valueStart, end - valueStart));
}

}  // namespace

// An absent header reads as empty; hasHeader tells an absent header from an empty one.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return "";
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  for (const auto& entry : headers) {
    if (equalsIgnoringCase(entry.first, name)) return true;
  }
  return false;
}

std::optional<std::string> RecordedRequest::field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    // Matches the exact, case-sensitive key; with repeated keys the first one wins.
    if (key == name) return value;
  }
  return std::nullopt;
}

void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

// Returns a copy, so callers can use it after the lock is released.
std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> RequestLog::to(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (const auto& request : requests_) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

size_t RequestLog::count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// In a path "+" stays a plus; only %XX escapes are decoded.
std::string decodedPath(std::string_view path) { return percentDecoded(path, false); }

RecordedRequest::Pairs parseUrlEncodedFields(std::string_view text) {
  RecordedRequest::Pairs fields;
  size_t start = 0;
  // Pieces are split on "&" and empty ones are skipped. A piece without "=" becomes a key with an
  // empty value, and only the first "=" splits, so "a=1&&b&c=x=y" gives a=1, b= and c=x=y. Keys
  // and values are decoded separately.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    if (!pair.empty()) {
      const auto equals = pair.find('=');
      if (equals == std::string_view::npos) {
        fields.emplace_back(percentDecoded(pair), "");
      } else {
        fields.emplace_back(percentDecoded(pair.substr(0, equals)), percentDecoded(pair.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
  return fields;
}

RecordedRequest::Pairs parseMultipartFields(std::string_view body, std::string_view boundary) {
  RecordedRequest::Pairs fields;
  if (boundary.empty()) return fields;
  const std::string delimiter = "--" + std::string(boundary);
  size_t position = body.find(delimiter);
  while (position != std::string_view::npos) {
    size_t partStart = position + delimiter.size();
    // The closing "--boundary--" ends the loop, as does any part cut short; complete parts read
    // earlier are kept.
    if (body.substr(partStart, 2) == "--") break;  // the closing delimiter
    if (body.substr(partStart, 2) != "\r\n") break;
    partStart += 2;
    const size_t headersEnd = body.find("\r\n\r\n", partStart);
    if (headersEnd == std::string_view::npos) break;
    const std::string_view partHeaders = body.substr(partStart, headersEnd - partStart);
    const size_t contentStart = headersEnd + 4;
    const size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos) break;
    // A part without a name parameter is skipped.
    if (auto name = quotedParameter(partHeaders, "name")) {
      fields.emplace_back(*name, std::string(body.substr(contentStart, next - contentStart)));
    }
    // Resumes at the delimiter itself, skipping the CRLF before it.
    position = next + 2;
  }
  return fields;
}

std::string multipartBoundary(std::string_view contentType) {
  // The value runs to the next ";" and loses one pair of surrounding quotes, so
  // `multipart/form-data; boundary="xyz"; a=b` gives xyz. Without "boundary=" the result is empty,
  // and parseMultipartFields then returns no fields.
  const auto at = contentType.find("boundary=");
  if (at == std::string_view::npos) return "";
  std::string_view value = contentType.substr(at + 9);
  const auto end = value.find(';');
  if (end != std::string_view::npos) value = value.substr(0, end);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

}  // namespace talvenor::serving
