/*
 * Reads HTTP authentication challenges and answers them with Basic or Digest credentials.
 * createFromResponse parses each WWW-Authenticate header (Proxy-Authenticate for a 407) and keeps
 * the best scheme it can answer. applyCredentials writes the authorization header and watches the
 * response; the same challenge status coming back afterwards marks the object rejected, and
 * isValid reports that. digestHeader builds the Digest answer from the stored challenge parameters
 * and counts its uses of the nonce across calls.
 */
#include "platform/net/http_authentication.h"

#include <openssl/evp.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/net/url_parts.h"
#include "platform/security/bytes.h"
#include "platform/security/digest.h"
#include "platform/security/random.h"

namespace talvenor::platform {
namespace {

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string base64(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the terminator
  // EVP_EncodeBlock writes. The count n leaves the terminator out, so the resize drops it: "ab"
  // allocates 5 characters and keeps 4.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool isTokenChar(char c) {
  // The characters of an HTTP token: letters, digits and the listed symbols.
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A quoted-string value for a header parameter.
std::string quotedString(const std::string& text) {
  // Escapes quotes and backslashes with a backslash, so a"b becomes "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Rank of a scheme this layer answers; 0 for the ones it refuses.
int schemeRank(const std::string& scheme) {
  if (strcasecmp(scheme.c_str(), "Digest") == 0) return 2;
  if (strcasecmp(scheme.c_str(), "Basic") == 0) return 1;
  return 0;
}

}  // namespace

std::vector<std::pair<std::string, std::map<std::string, std::string>>> parseAuthenticationChallenges(
    std::string_view text) {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> challenges;
  std::size_t i = 0;
  // Commas count as blanks here, so challenges and parameters may be separated by commas, spaces
  // or both.
  auto skipSpaces = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
  };
  while (i < text.size()) {
    skipSpaces();
    std::size_t start = i;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    // A character that cannot start a token is skipped on its own, and the scan goes on.
    if (i == start) {
      ++i;
      continue;
    }
    std::string word(text.substr(start, i - start));
    // A word followed by "=" is a parameter of the current challenge;
    // otherwise it starts a new challenge.
    std::size_t look = i;
    while (look < text.size() && text[look] == ' ') ++look;
    // A word followed by "=" counts as a parameter only once a challenge exists, and not when "=="
    // follows, because that is the padding of a token68 value.
    if (look < text.size() && text[look] == '=' && !challenges.empty() &&
        !(look + 1 < text.size() && text[look + 1] == '=')) {
      i = look + 1;
      while (i < text.size() && text[i] == ' ') ++i;
      std::string value;
      // A quoted value loses its quotes and keeps the character after each backslash; an unquoted
      // value ends at a comma or a space.
      if (i < text.size() && text[i] == '"') {
        ++i;
        while (i < text.size() && text[i] != '"') {
          if (text[i] == '\\' && i + 1 < text.size()) ++i;
          value += text[i++];
        }
        ++i;
      } else {
        std::size_t valueStart = i;
        while (i < text.size() && text[i] != ',' && text[i] != ' ') ++i;
        value = std::string(text.substr(valueStart, i - valueStart));
      }
      // Parameter names are lower-cased, and a repeated name keeps its last value.
      challenges.back().second[lower(word)] = value;
    } else {
      challenges.emplace_back(word, std::map<std::string, std::string>{});
      // token68 form (e.g. "Negotiate abc==") is kept under "token".
      while (i < text.size() && text[i] == ' ') ++i;
      std::size_t tokenStart = i;
      while (i < text.size() && (isTokenChar(text[i]) || text[i] == '/' || text[i] == '=')) ++i;
      std::string token(text.substr(tokenStart, i - tokenStart));
      std::size_t after = i;
      while (after < text.size() && text[after] == ' ') ++after;
      bool standsAlone = after == text.size() || text[after] == ',';
      // Only a token that ends in one or more "=" and stands alone counts as token68. "Negotiate
      // abc==" stores "abc==" under "token", while "Basic realm=x" rewinds so that realm is read
      // as a parameter.
      if (!token.empty() && standsAlone && token.find('=') != std::string::npos &&
          token.find_first_not_of('=', token.find('=')) == std::string::npos) {
        challenges.back().second["token"] = token;
      } else {
        i = tokenStart;  // it was a parameter name
      }
    }
  }
  return challenges;
}

std::shared_ptr<HTTPAuthentication> HTTPAuthentication::createFromResponse(const HTTPMessage& response) {
  int status = response.responseStatusCode();
  // Only 401 and 407 responses carry challenges; a 407 comes from a proxy and selects the
  // Proxy-Authenticate header.
  if (response.isRequest() || (status != 401 && status != 407)) return nullptr;
  bool proxy = status == 407;
  std::shared_ptr<HTTPAuthentication> best;
  int bestRank = 0;
  for (const auto& [name, value] : response.headerLines()) {
    if (strcasecmp(name.c_str(), proxy ? "Proxy-Authenticate" : "WWW-Authenticate") != 0) continue;
    for (auto& [scheme, parameters] : parseAuthenticationChallenges(value)) {
      int rank = schemeRank(scheme);
      // A challenge replaces the kept one only when its rank is strictly higher. Among equal
      // schemes the first one wins, and schemes of rank 0 are passed over.
      if (rank <= bestRank) continue;
      // A Digest challenge without a nonce cannot be answered, so it is skipped and an earlier
      // Basic challenge stays in place.
      if (rank == 2 && parameters.count("nonce") == 0) continue;
      best.reset(new HTTPAuthentication());
      best->scheme_ = rank == 2 ? std::string(kCFHTTPAuthenticationSchemeDigest)
                                : std::string(kCFHTTPAuthenticationSchemeBasic);
      best->proxy_ = proxy;
      best->parameters_ = parameters;
      bestRank = rank;
    }
  }
  return best;
}

std::string HTTPAuthentication::realm() const {
  auto it = parameters_.find("realm");
  return it == parameters_.end() ? std::string() : it->second;
}

bool HTTPAuthentication::isValid(ErrorRef* why) const {
  if (!rejected_) return true;
  if (why) {
    *why = Error::make(std::string(kCFStreamErrorDomainHTTP), kCFStreamErrorHTTPAuthenticationBadPassword,
                       "user name or password rejected");
  }
  return false;
}

void HTTPAuthentication::noteResponse(const HTTPMessage& response) {
  int expected = proxy_ ? 407 : 401;
  // Only a response to a request that carried credentials counts; seeing the same challenge status
  // again means they were refused.
  if (applications_ > 0 && response.responseStatusCode() == expected) rejected_ = true;
}

bool HTTPAuthentication::applyCredentials(HTTPMessage& request, const Dictionary& credentials) {
  const Value& user = credentials.objectForKey(kCFHTTPAuthenticationUsername);
  const Value& password = credentials.objectForKey(kCFHTTPAuthenticationPassword);
  // Both credentials must be strings and the message must be a request; otherwise nothing is
  // written.
  if (!request.isRequest() || !user.isString() || !password.isString()) return false;
  std::string value = scheme_ == kCFHTTPAuthenticationSchemeDigest
                          ? digestHeader(request, *user.asString(), *password.asString())
                          : "Basic " + base64(*user.asString() + ":" + *password.asString());
  // An empty Digest answer, from an unknown algorithm or no offer of plain auth, leaves the
  // request unchanged.
  if (value.empty()) return false;
  request.setHeaderFieldValue(proxy_ ? "Proxy-Authorization" : "Authorization", value);
  ++applications_;
  // The observer holds a weak reference, so an authentication object destroyed before the response
  // arrives is not told about it.
  std::weak_ptr<HTTPAuthentication> weakSelf = weak_from_this();
  request.addResponseObserver([weakSelf](const HTTPMessage& response) {
    if (auto self = weakSelf.lock()) self->noteResponse(response);
  });
  return true;
}

std::string HTTPAuthentication::digestHeader(const HTTPMessage& request, const std::string& user,
                                             const std::string& password) {
  std::string algorithm = parameters_.count("algorithm") ? parameters_["algorithm"] : "MD5";
  std::string upper;
  for (char c : algorithm) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A "-sess" suffix in any case selects the session variant, which hashes HA1 again with the
  // nonce and the client nonce; "md5-sess" gives base MD5.
  bool session = upper.size() > 5 && upper.compare(upper.size() - 5, 5, "-SESS") == 0;
  std::string base = session ? upper.substr(0, upper.size() - 5) : upper;
  DigestAlgorithm digestAlgorithm;
  if (base == "MD5") {
    digestAlgorithm = DigestAlgorithm::MD5;
  } else if (base == "SHA-256") {
    digestAlgorithm = DigestAlgorithm::SHA256;
  } else {
    return {};  // an algorithm this layer does not know
  }
  auto hash = [&](const std::string& text) { return digestHex(digestAlgorithm, text, HexCase::Lower); };

  auto parts = URLParts::parse(request.requestURL());
  // The digest covers the request target; a URL that does not parse falls back to "/".
  std::string uri = parts ? parts->requestTarget() : "/";
  // A plain-HTTP request through a proxy names its absolute URL on the
  // request line, and the digest covers the request line's target.
  if (proxy_ && parts && parts->scheme == "http") uri = request.requestURL();
  std::string realmText = realm();
  std::string nonce = parameters_["nonce"];
  // Each answer gets a fresh client nonce of 8 random bytes, written as 16 hex digits.
  std::string cnonce = hexString(randomBytes(8), HexCase::Lower);
  std::string ha1 = hash(user + ":" + realmText + ":" + password);
  if (session) ha1 = hash(ha1 + ":" + nonce + ":" + cnonce);
  std::string ha2 = hash(request.requestMethod() + ":" + uri);

  bool offersAuth = false;
  if (parameters_.count("qop")) {
    std::string qops = lower(parameters_["qop"]);
    std::size_t start = 0;
    // The qop list is comma-separated with optional spaces: "auth-int, auth" offers auth, while
    // "auth-int" alone makes the answer empty.
    while (start <= qops.size()) {
      std::size_t comma = qops.find(',', start);
      std::string option = qops.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      while (!option.empty() && option.front() == ' ') option.erase(0, 1);
      while (!option.empty() && option.back() == ' ') option.pop_back();
      if (option == "auth") offersAuth = true;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (!offersAuth) return {};  // only auth-int offered: not supported
  }

  std::string header = "Digest username=" + quotedString(user) + ", realm=" + quotedString(realmText) +
                       ", nonce=" + quotedString(nonce) + ", uri=" + quotedString(uri);
  if (offersAuth) {
    char nc[9];
    // The nonce count rises with each answer this object builds under qop and is written as 8
    // lowercase hex digits.
    std::snprintf(nc, sizeof nc, "%08x", ++nonceCount_);
    std::string response = hash(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
    header += ", response=" + quotedString(response) + ", qop=auth, nc=" + nc + ", cnonce=" + quotedString(cnonce);
  } else {
    header += ", response=" + quotedString(hash(ha1 + ":" + nonce + ":" + ha2));
  }
  // The algorithm is echoed only when the challenge named one, in the form written there; opaque
  // is sent back unchanged.
  if (parameters_.count("algorithm")) header += ", algorithm=" + algorithm;
  if (parameters_.count("opaque")) header += ", opaque=" + quotedString(parameters_["opaque"]);
  return header;
}

}  // namespace talvenor::platform
