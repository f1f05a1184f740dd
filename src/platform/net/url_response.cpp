/*
 * Parses a Content-Type header value into a lower-case MIME type and charset, and builds URL and
 * HTTP responses from that data. HTTPURLResponse first constructs its base with an unknown length
 * and no type, then reads Content-Type and Content-Length from its header dictionary and replaces
 * the base part with the derived values. Header lookups scan the dictionary by name without regard
 * to case, and the first matching key wins.
 */
#include "platform/net/url_response.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

#include "platform/foundation/collections.h"

namespace talvenor::platform {
namespace {

// Strips only spaces and tabs at both ends, then lower-cases byte by byte: " Text/HTML\t" becomes
// "text/html".
std::string trimmedLower(std::string text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A null dictionary or a missing name gives nullopt; among keys that differ only in case, the
// first one forEach visits wins.
std::optional<std::string> field(const DictionaryRef& fields, const std::string& name) {
  std::optional<std::string> out;
  if (!fields) return out;
  fields->forEach([&](const std::string& key, const Value& value) {
    if (!out && strcasecmp(key.c_str(), name.c_str()) == 0) out = value.stringValue();
  });
  return out;
}

}  // namespace

void parseContentType(const std::string& contentType, std::optional<std::string>* mimeType,
                      std::optional<std::string>* charset) {
  std::size_t semicolon = contentType.find(';');
  // With no ';', npos makes substr take the whole value. A value that is empty or blank gives a
  // null MIME type.
  std::string type = trimmedLower(contentType.substr(0, semicolon));
  if (mimeType) *mimeType = type.empty() ? std::nullopt : std::optional<std::string>(type);
  if (!charset) return;
  *charset = std::nullopt;
  // Each pass takes the text between this ';' and the next one. For "Text/HTML; Charset=\"UTF-8\""
  // the MIME type is "text/html" and the charset is "utf-8", quotes removed after trimming; a
  // later charset parameter overrides an earlier one.
  while (semicolon != std::string::npos) {
    std::size_t next = contentType.find(';', semicolon + 1);
    std::string parameter = contentType.substr(semicolon + 1, next == std::string::npos ? std::string::npos
                                                                                        : next - semicolon - 1);
    std::size_t equals = parameter.find('=');
    if (equals != std::string::npos && trimmedLower(parameter.substr(0, equals)) == "charset") {
      std::string value = trimmedLower(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      // An empty or bare "" charset leaves any earlier value in place.
      if (!value.empty()) *charset = value;
    }
    semicolon = next;
  }
}

URLResponse::URLResponse(URL url, std::optional<std::string> mimeType, long long expectedContentLength,
                         std::optional<std::string> textEncodingName)
    : url_(std::move(url)),
      mimeType_(std::move(mimeType)),
      expectedContentLength_(expectedContentLength),
      textEncodingName_(std::move(textEncodingName)) {}

std::string URLResponse::suggestedFilename() const {
  std::string name = url_.lastPathComponent();
  // A URL ending in "/" or with no path at all gives "Unknown".
  return name.empty() || name == "/" ? "Unknown" : name;
}

HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, std::string httpVersion, DictionaryRef headerFields)
    : URLResponse(url, std::nullopt, -1, std::nullopt),
      statusCode_(statusCode),
      version_(std::move(httpVersion)),
      headerFields_(headerFields ? std::move(headerFields) : Dictionary::make()) {
  std::optional<std::string> mimeType, charset;
  // With no Content-Type field, both the MIME type and the text encoding stay nullopt.
  if (auto contentType = field(headerFields_, "Content-Type")) parseContentType(*contentType, &mimeType, &charset);
  long long length = -1;
  if (auto declared = field(headerFields_, "Content-Length")) {
    char* end = nullptr;
    // strtoll reads a leading number: "123abc" gives 123, while "abc" (nothing parsed) and "-5"
    // (negative) leave the length at -1.
    long long value = std::strtoll(declared->c_str(), &end, 10);
    if (end != declared->c_str() && value >= 0) length = value;
  }
  // Replaces the base part built with placeholders in the initializer list. url is still valid
  // here, since the base constructor above received a copy.
  static_cast<URLResponse&>(*this) = URLResponse(std::move(url), std::move(mimeType), length, std::move(charset));
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& name) const {
  return field(headerFields_, name);
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
  switch (statusCode) {
    case 200: return "no error";
    case 201: return "created";
    case 204: return "no content";
    case 206: return "partial content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 307: return "temporarily redirected";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 500: return "internal server error";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default:
      // Codes without a listed text fall back to their class: 299 gives "success", 418 "client
      // error", 599 "server error".
      if (statusCode >= 100 && statusCode < 200) return "informational";
      if (statusCode < 300) return "success";
      if (statusCode < 400) return "redirected";
      if (statusCode < 500) return "client error";
      return "server error";
  }
}

}  // namespace talvenor::platform
