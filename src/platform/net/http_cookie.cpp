/*
 * Parses "Set-Cookie" values into cookies for the URL that sent them, decides whether a cookie
 * goes with a request to a URL, and builds the "Cookie" request field. Joined field values are
 * split into single cookies, parseSetCookie turns each into Properties with defaults from the URL,
 * and cookieWithProperties checks them; matchesURL and isSameCookie then serve the cookie store.
 */
#include "platform/net/http_cookie.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <ctime>

#include "platform/foundation/collections.h"

namespace talvenor::platform {
namespace {

std::string trim(std::string text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The cookie date forms servers send (RFC 1123, RFC 850, asctime).
std::optional<Date> parseCookieDate(const std::string& text) {
  // Each form is tried in turn and the first that strptime accepts wins; text after the matched
  // part, such as a zone name, is not checked, and timegm reads the fields as UTC.
  static const char* const kForms[] = {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S",
                                       "%a %b %d %H:%M:%S %Y"};
  for (const char* form : kForms) {
    std::tm parts{};
    const char* end = strptime(text.c_str(), form, &parts);
    if (!end) continue;
    return Date::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&parts)));
  }
  return std::nullopt;
}

// The default path: the request path up to its last "/".
std::string defaultPath(const URL& url) {
  std::string path = url.path();
  // An empty path or one without a leading slash falls back to "/"; otherwise "/a/b/c" gives
  // "/a/b" and "/a" gives "/".
  if (path.empty() || path[0] != '/') return "/";
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool domainMatches(const std::string& host, const std::string& domain) {
  std::string h = lower(host);
  std::string d = lower(domain);
  if (!d.empty() && d[0] == '.') {
    std::string bare = d.substr(1);
    return h == bare || (h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0);
  }
  return h == d;
}

// Splits a joined "Set-Cookie" value at the commas that start a new cookie
// (not those inside an Expires date).
std::vector<std::string> splitJoinedCookies(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The loop runs one step past the end so the last piece is always pushed. A comma splits only
  // when the text after it, up to the next ';', has an '=' with a nonempty, space-free name before
  // it: "a=1, b=2" gives "a=1" and "b=2", while the comma after a weekday name in an Expires value
  // is followed by text with spaces before any '=', so it stays inside the cookie.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',') continue;
    if (i < text.size()) {
      std::string rest = text.substr(i + 1);
      std::string head = rest.substr(0, rest.find(';'));
      std::size_t equals = head.find('=');
      bool startsCookie = equals != std::string::npos && trim(head.substr(0, equals)).find(' ') == std::string::npos &&
                          !trim(head.substr(0, equals)).empty();
      if (!startsCookie) continue;
    }
    out.push_back(trim(text.substr(start, i - start)));
    start = i + 1;
  }
  return out;
}

}  // namespace

HTTPCookieRef HTTPCookie::cookieWithProperties(Properties properties) {
  if (properties.name.empty() || properties.domain.empty()) return nullptr;
  // An empty path becomes "/", so every cookie has a path for prefix matching.
  if (properties.path.empty()) properties.path.push_back('/');
  return HTTPCookieRef(new HTTPCookie(std::move(properties)));
}

HTTPCookieRef HTTPCookie::parseSetCookie(const std::string& text, const URL& url, Date now) {
  if (!url.host()) return nullptr;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t semicolon = text.find(';', start);
    pieces.push_back(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  std::size_t equals = pieces[0].find('=');
  if (equals == std::string::npos) return nullptr;
  Properties p;
  p.name = trim(pieces[0].substr(0, equals));
  p.value = trim(pieces[0].substr(equals + 1));
  if (p.name.empty()) return nullptr;
  // Without a Domain attribute the domain is the bare host with no leading dot, so the cookie is
  // host-only.
  p.domain = *url.host();
  p.path = defaultPath(url);
  std::optional<double> maxAge;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    std::string attribute = trim(pieces[i]);
    std::size_t eq = attribute.find('=');
    std::string key = lower(trim(attribute.substr(0, eq)));
    std::string value = eq == std::string::npos ? "" : trim(attribute.substr(eq + 1));
    if (key == "domain" && !value.empty()) {
      // The attribute is given a leading dot; a host outside that domain rejects the whole cookie,
      // not only the attribute.
      std::string domain = value[0] == '.' ? value : "." + value;
      if (!domainMatches(*url.host(), domain)) return nullptr;
      p.domain = lower(domain);
    } else if (key == "path" && !value.empty() && value[0] == '/') {
      p.path = value;
    } else if (key == "expires") {
      if (auto date = parseCookieDate(value)) p.expiresDate = date;
    } else if (key == "max-age") {
      char* end = nullptr;
      double seconds = std::strtod(value.c_str(), &end);
      // Max-Age is kept only when strtod read at least one character; it is applied after the
      // loop, counting from now.
      if (end != value.c_str()) maxAge = seconds;
    } else if (key == "secure") {
      p.secure = true;
    } else if (key == "httponly") {
      p.httpOnly = true;
    } else if (key == "version") {
      p.version = std::atoi(value.c_str());
    }
  }
  // Max-Age wins over Expires.
  if (maxAge) p.expiresDate = now.dateByAddingTimeInterval(*maxAge);
  return cookieWithProperties(std::move(p));
}

std::vector<HTTPCookieRef> HTTPCookie::cookiesWithResponseHeaderLines(
    const std::vector<std::pair<std::string, std::string>>& lines, const URL& url) {
  std::vector<HTTPCookieRef> out;
  // One instant serves every cookie of the response, so all Max-Age values count from the same
  // moment.
  Date now = Date::now();
  for (const auto& [name, value] : lines) {
    // Field names are compared ignoring case; each matching value may hold several cookies joined
    // by commas.
    if (strcasecmp(name.c_str(), "Set-Cookie") != 0) continue;
    for (const auto& one : splitJoinedCookies(value)) {
      if (auto cookie = parseSetCookie(one, url, now)) out.push_back(cookie);
    }
  }
  return out;
}

std::vector<HTTPCookieRef> HTTPCookie::cookiesWithResponseHeaderFields(const Dictionary& headerFields,
                                                                      const URL& url) {
  std::vector<std::pair<std::string, std::string>> lines;
  headerFields.forEach([&](const std::string& key, const Value& value) { lines.emplace_back(key, value.stringValue()); });
  return cookiesWithResponseHeaderLines(lines, url);
}

std::vector<std::pair<std::string, std::string>> HTTPCookie::requestHeaderFieldsWithCookies(
    const std::vector<HTTPCookieRef>& cookies) {
  if (cookies.empty()) return {};
  std::string value;
  for (const auto& cookie : cookies) {
    if (!value.empty()) value += "; ";
    value += cookie->name() + "=" + cookie->value();
  }
  return {{"Cookie", value}};
}

bool HTTPCookie::matchesURL(const URL& url) const {
  if (!url.host() || !domainMatches(*url.host(), p_.domain)) return false;
  if (p_.secure && (!url.scheme() || lower(*url.scheme()) != "https")) return false;
  // An empty path counts as "/"; the cookie path must be a prefix ending at a segment boundary:
  // path "/a" matches "/a" and "/a/b" but not "/ab", while "/a/" matches anything under it.
  std::string path = url.path().empty() ? "/" : url.path();
  if (path.compare(0, p_.path.size(), p_.path) != 0) return false;
  return path.size() == p_.path.size() || p_.path.back() == '/' || path[p_.path.size()] == '/';
}

bool HTTPCookie::isSameCookie(const HTTPCookie& other) const {
  // Name and path compare exactly, the domain ignoring case.
  return p_.name == other.p_.name && strcasecmp(p_.domain.c_str(), other.p_.domain.c_str()) == 0 &&
         p_.path == other.p_.path;
}

}  // namespace talvenor::platform
