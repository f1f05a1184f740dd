/*
 * Issues Basic and Digest authentication challenges and verifies the answers a client sent back.
 * AuthParty picks the server form (401, WWW-Authenticate, Authorization) or the proxy form (407,
 * Proxy-Authenticate, Proxy-Authorization) through the three small lookup helpers. A Basic answer
 * is checked by comparing the header with the expected base64 of user:password. A Digest answer is
 * parsed into lowercased parameter names, checked against the challenged realm, nonce and request
 * target, then recomputed from the password with hexDigest. Nothing is stored between challenge
 * and check, so the caller passes the same realm and nonce to both.
 */
#include "support/http_server/http_auth_check.h"

#include <openssl/evp.h>

#include <cctype>
#include <map>
#include <string_view>

namespace talvenor::test {
namespace {

const char* challengeHeader(AuthParty party) {
  return party == AuthParty::Server ? "WWW-Authenticate" : "Proxy-Authenticate";
}
const char* answerHeader(AuthParty party) {
  return party == AuthParty::Server ? "Authorization" : "Proxy-Authorization";
}
int challengeStatus(AuthParty party) { return party == AuthParty::Server ? 401 : 407; }

std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a terminating NUL, so 5
  // input bytes need 4*((5+2)/3)+1 = 9 bytes; the resize to the returned count drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string hexDigest(const std::string& algorithm, std::string_view text) {
  // Any algorithm name other than exactly "SHA-256" selects MD5, including an absent or
  // differently cased one.
  const EVP_MD* md = algorithm == "SHA-256" ? EVP_sha256() : EVP_md5();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  // Each digest byte becomes two lowercase hex digits, high nibble first, so 0xa3 gives "a3" and
  // an MD5 digest gives 32 characters.
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// Parses `name=value, name="quoted value", ...` after the scheme word.
std::map<std::string, std::string> parseParameters(std::string_view text) {
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  // Names are trimmed of trailing spaces and lowercased, and a later duplicate name replaces the
  // earlier value.
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
    std::size_t nameStart = i;
    while (i < text.size() && text[i] != '=' && text[i] != ',') ++i;
    std::string name(text.substr(nameStart, i - nameStart));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A name followed by a comma or the end of the text has no value and is dropped; the loop
    // resumes at that comma.
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        // A backslash escapes the next character, so \" stays inside the value; the increment
        // after the loop skips the closing quote.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i++];
      }
      ++i;
    } else {
      // Unquoted values run to the next comma and lose trailing spaces, as in algorithm=MD5,
      // qop=auth.
      std::size_t start = i;
      while (i < text.size() && text[i] != ',') ++i;
      value = std::string(text.substr(start, i - start));
      while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    out[name] = value;
  }
  return out;
}

}  // namespace

TestResponse basicChallenge(const std::string& realm, AuthParty party) {
  // The body and Content-Type come from errorPage, so the challenge is a text/html error page with
  // the challenge header appended.
  TestResponse response = TestResponse::errorPage(challengeStatus(party), "authentication required");
  response.header(challengeHeader(party), "Basic realm=\"" + realm + "\"");
  return response;
}

TestResponse digestChallenge(const std::string& realm, const std::string& nonce, const std::string& algorithm,
                             AuthParty party) {
  TestResponse response = TestResponse::errorPage(challengeStatus(party), "authentication required");
  response.header(challengeHeader(party), "Digest realm=\"" + realm + "\", qop=\"auth\", nonce=\"" + nonce +
                                              "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", algorithm=" +
                                              algorithm);
  return response;
}

bool carriesBasic(const RecordedRequest& request, const std::string& user, const std::string& password,
                  AuthParty party) {
  auto value = request.header(answerHeader(party));
  // For user "u" and password "p" the header must read exactly "Basic dTpw"; any other spacing or
  // scheme case fails.
  return value && *value == "Basic " + base64(user + ":" + password);
}

bool carriesDigest(const RecordedRequest& request, const std::string& user, const std::string& password,
                   const std::string& realm, const std::string& nonce, AuthParty party) {
  auto value = request.header(answerHeader(party));
  // rfind at position 0 tests for the "Digest " prefix, whose seven characters are skipped before
  // parsing.
  if (!value || value->rfind("Digest ", 0) != 0) return false;
  auto params = parseParameters(std::string_view(*value).substr(7));
  // operator[] yields an empty string for a missing parameter, so absent fields compare as empty.
  if (params["username"] != user || params["realm"] != realm || params["nonce"] != nonce) return false;
  // The uri must equal the request target as received, path and query together.
  if (params["uri"] != request.target) return false;
  std::string algorithm = params.count("algorithm") ? params["algorithm"] : "MD5";
  // HA1 is H(user:realm:password) and HA2 is H(method:uri); with qop the response is
  // H(HA1:nonce:nc:cnonce:qop:HA2), otherwise H(HA1:nonce:HA2), each H hex-encoded with the chosen
  // algorithm.
  std::string ha1 = hexDigest(algorithm, user + ":" + realm + ":" + password);
  std::string ha2 = hexDigest(algorithm, request.method + ":" + params["uri"]);
  std::string expected;
  if (params.count("qop")) {
    expected = hexDigest(algorithm, ha1 + ":" + nonce + ":" + params["nc"] + ":" + params["cnonce"] + ":" +
                                        params["qop"] + ":" + ha2);
  } else {
    expected = hexDigest(algorithm, ha1 + ":" + nonce + ":" + ha2);
  }
  return params["response"] == expected;
}

}  // namespace talvenor::test
