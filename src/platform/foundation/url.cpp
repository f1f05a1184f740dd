/*
 * Splits URL text into Parts in one pass. The whole text is first screened character by character,
 * then scheme, authority (user info, host, port), fragment and query are cut off in turn, and the
 * rest is the path. Relative text is resolved against a base's Parts by resolve and
 * removeDotSegments (RFC 3986, section 5.2), and recompose turns the result back into the absolute
 * text that equality compares. Accessors read the Parts of the absolute form and decode percent
 * escapes only for the path, user and password. The standardized, appended and file URLs are built
 * as new texts with no base.
 */
#include "platform/foundation/url.h"

#include <filesystem>

#include "platform/foundation/percent_escape.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"

namespace talvenor::platform {

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Printable characters no URL may hold unescaped. A switch rather than a
// search of a set: every URL made is checked character by character.
bool isExcludedFromUrls(unsigned char c) {
  switch (c) {
    case '"': case '<': case '>': case '{': case '}': case '|': case '\\': case '^': case '`':
      return true;
    default:
      return false;
  }
}

// Characters a URL may hold, escapes well-formed, at most one "#".
bool hasOnlyUrlCharacters(std::string_view text) {
  int hashes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Space, control characters, DEL and every byte above 0x7E, including each byte of UTF-8 text,
    // are rejected; bytes are compared unsigned so those high bytes do not read as negative.
    if (c <= 0x20 || c >= 0x7F) return false;
    if (isExcludedFromUrls(c)) return false;
    // A second "#" fails, so "a#b#c" gives no URL.
    if (c == '#' && ++hashes > 1) return false;
    if (c == '%') {
      // Two hex digits must follow: a trailing "%4" or a "%zz" fails, while "%41" at index 0
      // passes because 3 is not less than 3.
      if (text.size() - i < 3 || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
      // Skips the two hex digits that were just checked.
      i += 2;
    }
  }
  return true;
}

bool isValidScheme(std::string_view scheme) {
  // A scheme starts with a letter, followed by letters, digits, '+', '-' or '.'.
  if (scheme.empty() || !isAlpha(scheme.front())) return false;
  for (char c : scheme) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  std::string output;
  // Trace of "/a/b/../c/./d": "/a" and "/b" are copied, "/../" drops "/b" from the output, "/c" is
  // copied, "/./" is reduced to "/", and "/d" is copied, giving "/a/c/d".
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      // A bare "/.." becomes "/"; otherwise only "/.." is cut, keeping the slash that starts the
      // next segment.
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t slash = output.rfind('/');
      // Removes the last output segment with its slash; output with no slash is cleared entirely.
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search starts at 1, so a leading slash stays with its segment and "/c/d" copies "/c".
      const std::size_t next = input.find('/', 1);
      const std::size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

// Escapes a path for a URL: what a URL cannot hold, and the characters that
// would end the path or start parameters.
std::string escapedPath(std::string_view path) { return addingPercentEscapes(path, "", "?#;{}"); }

}  // namespace

std::optional<URL::Parts> URL::parse(std::string_view text) {
  if (!hasOnlyUrlCharacters(text)) return std::nullopt;
  Parts parts;
  // The first of these characters decides whether there is a scheme: "a/b:c" has '/' first and is
  // all path, while "mailto:x" has the scheme "mailto".
  const std::size_t delimiter = text.find_first_of(":/?#");
  if (delimiter != std::string_view::npos && text[delimiter] == ':') {
    const std::string_view scheme = text.substr(0, delimiter);
    if (!isValidScheme(scheme)) return std::nullopt;
    parts.scheme = std::string(scheme);
    text.remove_prefix(delimiter + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    // The authority runs to the first '/', '?' or '#', or to the end of the text.
    const std::size_t end = std::min(text.find_first_of("/?#"), text.size());
    std::string_view authority = text.substr(0, end);
    text.remove_prefix(end);
    parts.authority = std::string(authority);
    // The last '@' splits, so in "a@b@host" the user info is "a@b" and the host is "host".
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      parts.userInfo = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    std::string_view portText;
    // In "[::1]:8080" the host is "::1" and the port text is "8080"; anything after "]" other than
    // ":port" fails.
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      parts.host = std::string(authority.substr(1, close - 1));
      const std::string_view rest = authority.substr(close + 1);
      if (!rest.empty() && rest.front() != ':') return std::nullopt;
      if (!rest.empty()) portText = rest.substr(1);
    } else {
      // Without brackets, the last ':' splits off the port. With no colon, substr(0, npos) takes
      // the whole authority as host, and "host:" leaves an empty port text and no port.
      const std::size_t colon = authority.rfind(':');
      parts.host = std::string(authority.substr(0, colon));
      if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (!portText.empty()) {
      // More than five digits fail before any arithmetic, so the int cannot overflow; "99999"
      // passes the loop and is then refused by the range check.
      if (portText.size() > 5) return std::nullopt;
      int port = 0;
      for (char c : portText) {
        if (!isDigit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
      }
      if (port > 65535) return std::nullopt;
      parts.port = port;
    }
  }
  // The fragment is cut before the query, so in "p#a?b" the fragment is "a?b" and the path is "p".
  const std::size_t fragmentStart = text.find('#');
  if (fragmentStart != std::string_view::npos) {
    parts.fragment = std::string(text.substr(fragmentStart + 1));
    text = text.substr(0, fragmentStart);
  }
  const std::size_t queryStart = text.find('?');
  if (queryStart != std::string_view::npos) {
    parts.query = std::string(text.substr(queryStart + 1));
    text = text.substr(0, queryStart);
  }
  parts.path = std::string(text);
  return parts;
}

std::string URL::recompose(const Parts& parts) {
  std::string out;
  // Only the parts present are written; the authority is written as stored, and host, port and
  // user info are not consulted.
  if (parts.scheme) out += *parts.scheme + ":";
  if (parts.authority) out += "//" + *parts.authority;
  out += parts.path;
  if (parts.query) out += "?" + *parts.query;
  if (parts.fragment) out += "#" + *parts.fragment;
  return out;
}

URL::Parts URL::resolve(const Parts& base, const Parts& reference) {
  Parts target = reference;
  // A reference with its own scheme keeps all its parts, and only its path is normalized, even
  // when the scheme equals the base's.
  if (reference.scheme) {
    target.path = removeDotSegments(reference.path);
    return target;
  }
  if (!reference.authority) {
    target.authority = base.authority;
    target.userInfo = base.userInfo;
    target.host = base.host;
    target.port = base.port;
    // An empty reference path keeps the base path and, unless the reference has its own query, the
    // base query; the fragment always comes from the reference.
    if (reference.path.empty()) {
      target.path = base.path;
      if (!reference.query) target.query = base.query;
    } else if (reference.path.front() == '/') {
      target.path = removeDotSegments(reference.path);
    } else {
      std::string merged;
      // Base "/a/b/c" with reference "d/../e" merges to "/a/b/d/../e" and normalizes to "/a/b/e";
      // a base with an authority but an empty path gives "/" followed by the reference.
      if (base.authority && base.path.empty()) {
        merged = "/" + reference.path;
      } else {
        const std::size_t slash = base.path.rfind('/');
        merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + reference.path;
      }
      target.path = removeDotSegments(merged);
    }
  } else {
    // A reference with its own authority keeps it, along with its host and port.
    target.path = removeDotSegments(reference.path);
  }
  // Every branch without a reference scheme takes the base's scheme.
  target.scheme = base.scheme;
  return target;
}

std::optional<URL> URL::URLWithString(std::string_view text) {
  // Empty text is refused only here; in the overload with a base, an empty reference resolves to
  // the base's address without its fragment.
  if (text.empty()) return std::nullopt;
  auto parts = parse(text);
  if (!parts) return std::nullopt;
  return URL(std::string(text), std::string(text), std::string(), std::move(*parts));
}

std::optional<URL> URL::URLWithString(std::string_view text, const URL& base) {
  auto reference = parse(text);
  if (!reference) return std::nullopt;
  Parts resolved = resolve(base.parts_, *reference);
  std::string absolute = recompose(resolved);
  // The base's absolute text is kept, and baseURL parses it again.
  return URL(std::string(text), std::move(absolute), base.absolute_, std::move(resolved));
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory) {
  std::string absolute(path);
  // A relative path is joined to the current directory, or to "/" when the current directory
  // cannot be read.
  if (!isAbsolutePath(absolute)) {
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    absolute = stringByAppendingPathComponent(error ? "/" : current, absolute);
  }
  std::string text = "file://" + escapedPath(absolute);
  if (isDirectory && !text.ends_with('/')) text.push_back('/');
  auto parts = parse(text);
  if (!parts) return *URLWithString("file:///");
  return URL(text, text, std::string(), std::move(*parts));
}

std::optional<URL> URL::baseURL() const {
  if (base_.empty()) return std::nullopt;
  // The base is rebuilt from its absolute text alone, so any base it had is not kept.
  return URLWithString(base_);
}

URL URL::absoluteURL() const { return URL(absolute_, absolute_, std::string(), parts_); }

std::optional<std::string> URL::user() const {
  if (!parts_.userInfo) return std::nullopt;
  const std::string_view info = *parts_.userInfo;
  // The user is the user info up to its first ':', decoded, so "a%40b:pw" gives "a@b"; if decoding
  // fails, the raw text is returned.
  const std::string_view name = info.substr(0, info.find(':'));
  return removingPercentEscapes(name).value_or(std::string(name));
}

std::optional<std::string> URL::password() const {
  if (!parts_.userInfo) return std::nullopt;
  const std::size_t colon = parts_.userInfo->find(':');
  // User info without ':' has no password, while "user:" has an empty one.
  if (colon == std::string::npos) return std::nullopt;
  const std::string_view secret = std::string_view(*parts_.userInfo).substr(colon + 1);
  return removingPercentEscapes(secret).value_or(std::string(secret));
}

std::string URL::path() const {
  std::string_view raw = parts_.path;
  // Parameters are cut at the first literal ';' before decoding, so an escaped "%3B" stays in the
  // path as ';'.
  raw = raw.substr(0, raw.find(';'));
  std::string decoded = removingPercentEscapes(raw).value_or(std::string(raw));
  // "/a/b/" becomes "/a/b", but "/" stays as it is.
  if (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

std::optional<std::string> URL::parameterString() const {
  const std::size_t semicolon = parts_.path.find(';');
  if (semicolon == std::string::npos) return std::nullopt;
  return parts_.path.substr(semicolon + 1);
}

// The scheme is compared without regard to case, so "FILE:" counts as a file URL.
bool URL::isFileURL() const { return parts_.scheme && lowercaseString(*parts_.scheme) == "file"; }

std::string URL::lastPathComponent() const { return platform::lastPathComponent(path()); }

std::string URL::pathExtension() const { return platform::pathExtension(path()); }

URL URL::standardizedURL() const {
  Parts parts = parts_;
  // Only the path is normalized; query and fragment are kept and the result has no base.
  parts.path = removeDotSegments(parts.path);
  std::string text = recompose(parts);
  return URL(text, text, std::string(), std::move(parts));
}

URL URL::URLByAppendingPathComponent(std::string_view component) const {
  Parts parts = parts_;
  // A slash is ensured before the escaped component is appended, so "/a" plus "b" gives "/a/b",
  // and an empty component turns "/a" into "/a/".
  if (!parts.path.ends_with('/')) parts.path.push_back('/');
  parts.path += escapedPath(component);
  std::string text = recompose(parts);
  return URL(text, text, std::string(), std::move(parts));
}

}  // namespace talvenor::platform
