// The platform's URL: an address parsed into scheme, user, password, host,
// port, path, parameter string, query and fragment, optionally relative to
// a base URL against which it is resolved (RFC 3986, section 5).
//
// Parsing is strict in the platform's way: text holding a character that a
// URL never holds (a blank, a control character, a quote, "<", ">", "{",
// "}", "|", "\", "^", "`", anything outside ASCII), a "%" not followed by
// two hex digits, a second "#", an invalid scheme or a port that is not a
// number up to 65535 gives no URL. Nothing here crashes on bad input.
//
// Component texts are as written (no change of case); `path` and
// `user`/`password` are given with percent escapes replaced, the others
// as written.
//
// Thread safety: URL values are immutable and may be shared.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor::platform {

class URL final {
 public:
  // A URL from its text; nullopt when the text is not a URL.
  static std::optional<URL> URLWithString(std::string_view text);
  // A URL relative to a base; its absolute form is the text resolved
  // against the base.
  static std::optional<URL> URLWithString(std::string_view text, const URL& base);
  // A "file://" URL for a file-system path, percent-escaped; a relative
  // path is taken from the current directory. A directory URL ends in "/".
  static URL fileURLWithPath(std::string_view path, bool isDirectory = false);

  // The full text after resolution against the base.
  const std::string& absoluteString() const { return absolute_; }
  // The text as given (relative to the base, when there is one).
  const std::string& relativeString() const { return relative_; }
  std::optional<URL> baseURL() const;
  // This URL without its base: the absolute form parsed on its own.
  URL absoluteURL() const;

  const std::optional<std::string>& scheme() const { return parts_.scheme; }
  // Present when the URL has an authority ("//host"); may be empty.
  const std::optional<std::string>& host() const { return parts_.host; }
  // Absent when the URL names no port, even where its scheme has one.
  std::optional<int> port() const { return parts_.port; }
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  // The path with escapes replaced and without a trailing "/" (except the
  // root); "" when the URL has none.
  std::string path() const;
  // The path as written, parameters included: what an HTTP request line
  // carries before the query.
  const std::string& percentEncodedPath() const { return parts_.path; }
  // The RFC 1808 parameters after the first ";" of the path.
  std::optional<std::string> parameterString() const;
  const std::optional<std::string>& query() const { return parts_.query; }
  const std::optional<std::string>& fragment() const { return parts_.fragment; }

  bool isFileURL() const;
  std::string lastPathComponent() const;
  std::string pathExtension() const;

  // The same address with "." and ".." path segments removed.
  URL standardizedURL() const;
  // The path extended by one component (escaped as a path segment); an
  // empty component only makes sure the path ends in "/".
  URL URLByAppendingPathComponent(std::string_view component) const;

  bool operator==(const URL& other) const { return absolute_ == other.absolute_; }

 private:
  struct Parts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;  // as written, between "//" and the path
    std::optional<std::string> userInfo;   // as written, before the "@"
    std::optional<std::string> host;       // brackets of an IPv6 address removed
    std::optional<int> port;
    std::string path;  // as written, parameters included
    std::optional<std::string> query;
    std::optional<std::string> fragment;
  };
  static std::optional<Parts> parse(std::string_view text);
  static std::string recompose(const Parts& parts);
  static Parts resolve(const Parts& base, const Parts& reference);

  URL(std::string relative, std::string absolute, std::string base, Parts parts)
      : relative_(std::move(relative)), absolute_(std::move(absolute)), base_(std::move(base)),
        parts_(std::move(parts)) {}

  std::string relative_;
  std::string absolute_;
  std::string base_;  // the base's absolute text; empty without a base
  Parts parts_;       // of the absolute form
};

}  // namespace talvenor::platform
