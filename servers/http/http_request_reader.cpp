/*
 * Parses one HTTP/1.1 request off an HttpConnection. readHttpRequest waits for the request line
 * while the connection is marked idle, splits that line, and collects the headers in arrival
 * order. It then reads the body through readChunkedBody or by Content-Length, optionally pausing
 * partway through a BodyPause. HttpRequest::header does the case-insensitive lookup used both here
 * and by clientKeepsAlive, and parseSize checks every size before it is used.
 */
#include "http/http_request_reader.h"

#include <strings.h>

#include <cctype>
#include <charconv>

namespace talvenor::serving {

namespace {

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A whole-string number in `base`; nullopt for anything else.
std::optional<std::size_t> parseSize(std::string_view text, int base) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Chunk extensions (";name=value") follow the size.
  if (base == 16) text = text.substr(0, text.find(';'));
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Rejects an empty field, a non-digit or a trailing character: "12x" stops at 'x', so end falls
  // short. The hex size line "1a; ext=1" is cut to "1a" and gives 26.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Appends each chunk's data to body. A size of 0 ends the body after the trailer lines up to the
// blank one are read and dropped. After each chunk's data, one more line (its line ending) is read
// and its content ignored. Any failed read or bad size answers false.
bool readChunkedBody(HttpConnection& connection, std::string* body) {
  for (;;) {
    const auto sizeLine = connection.readLine();
    if (!sizeLine) return false;
    const auto size = parseSize(*sizeLine, 16);
    if (!size) return false;
    if (*size == 0) {
      for (;;) {  // trailers up to the empty line
        const auto trailer = connection.readLine();
        if (!trailer) return false;
        if (trailer->empty()) return true;
      }
    }
    const auto data = connection.readExactly(*size);
    if (!data || !connection.readLine()) return false;
    body->append(*data);
  }
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

bool HttpRequest::clientKeepsAlive() const {
  // HTTP/1.1 keeps alive unless Connection is "close"; any other version keeps alive only on
  // "keep-alive". The whole lowercased value is compared, so a list such as "keep-alive, upgrade"
  // matches neither.
  const std::string connection = lowercase(header("Connection").value_or(""));
  return version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
}

ReadOutcome readHttpRequest(HttpConnection& connection, HttpRequest* request, const BodyPause* pause) {
  std::optional<std::string> requestLine;
  do {  // blank lines before a request are allowed
    // Only the wait for a request line counts as idle, so closing idle connections never cuts one
    // off partway through a request.
    connection.setIdle(true);
    requestLine = connection.readLine();
    connection.setIdle(false);
    // A connection that ends here, between requests, is kEnded rather than kBroken.
    if (!requestLine) return ReadOutcome::kEnded;
  } while (requestLine->empty());

  *request = HttpRequest{};
  const auto firstSpace = requestLine->find(' ');
  const auto secondSpace = requestLine->rfind(' ');
  // Splits at the first and last space, so "GET /a b HTTP/1.1" gives target "/a b". A line with a
  // single space is broken.
  if (firstSpace == std::string::npos || secondSpace == firstSpace) return ReadOutcome::kBroken;
  request->method = requestLine->substr(0, firstSpace);
  request->target = requestLine->substr(firstSpace + 1, secondSpace - firstSpace - 1);
  request->version = requestLine->substr(secondSpace + 1);
  request->path = request->target.substr(0, request->target.find('?'));

  for (;;) {
    const auto line = connection.readLine();
    if (!line) return ReadOutcome::kBroken;
    if (line->empty()) break;
    const auto colon = line->find(':');
    // A header line without a colon is skipped, not rejected. Leading blanks of the value are
    // trimmed; trailing ones are kept.
    if (colon == std::string::npos) continue;
    std::string value = line->substr(colon + 1);
    const auto start = value.find_first_not_of(" \t");
    value.erase(0, start == std::string::npos ? value.size() : start);
    request->headers.emplace_back(line->substr(0, colon), std::move(value));
  }

  if (lowercase(request->header("Expect").value_or("")) == "100-continue") {
    // Sent before any body byte is read, so a client holding its upload until this reply goes on.
    connection.writeAll("HTTP/1.1 100 Continue\r\n\r\n");
  }
  // Chunked coding wins over Content-Length when both are present. The match is on a substring, so
  // "gzip, chunked" counts.
  if (lowercase(request->header("Transfer-Encoding").value_or("")).find("chunked") != std::string::npos) {
    request->chunkedBody = true;
    return readChunkedBody(connection, &request->body) ? ReadOutcome::kRequest : ReadOutcome::kBroken;
  }
  const auto lengthText = request->header("Content-Length");
  if (!lengthText) return ReadOutcome::kRequest;
  const auto length = parseSize(*lengthText, 10);
  if (!length) return ReadOutcome::kBroken;
  std::size_t before = *length;
  // Take length 100 with afterBytes 40: 40 bytes are read, wait runs, then the other 60 are read
  // and appended.
  if (pause != nullptr && pause->wait && *length > pause->afterBytes) before = pause->afterBytes;
  auto head = connection.readExactly(before);
  if (!head) return ReadOutcome::kBroken;
  request->body = std::move(*head);
  if (before < *length) {
    pause->wait();
    auto rest = connection.readExactly(*length - before);
    if (!rest) return ReadOutcome::kBroken;
    request->body += *rest;
  }
  return ReadOutcome::kRequest;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace talvenor::serving
