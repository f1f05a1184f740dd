/*
 * Serves the Tribu REST calls for batch user lookup, status posting and photo upload. Each call is
 * guarded by one TokenCheck built from the data's 'tribu.tokens'. A request passes with a Bearer
 * header equal to the stored bearer token, or with a MAC header whose id is the MAC token and
 * whose mac is the HMAC-SHA1 of a normalized request string under the MAC key. Refusals answer
 * JSON errors with status 401, missing parameters answer 400, and successes wrap their result
 * under 'response'.
 */
#include <map>
#include <optional>

#include "codec/json/base64.h"
#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "platform/foundation/collections.h"
#include "platform/security/hmac.h"

namespace talvenor::peers {

namespace {

using serving::Exchange;
using serving::Reply;

Reply errorReply(const Exchange& exchange, int status, const std::string& code, const std::string& message) {
  Reply reply = serving::jsonReply(
      platform::Dictionary::make({{"error", platform::Dictionary::make({{"code", code}, {"message", message}})}}),
      exchange);
  reply.status = status;
  return reply;
}

Reply responseReply(const Exchange& exchange, platform::Value response) {
  return serving::jsonReply(platform::Dictionary::make({{"response", std::move(response)}}), exchange);
}

// The fields of 'MAC id="..",ts="..",nonce="..",mac=".."'.
std::map<std::string, std::string> macFields(std::string_view header) {
  std::map<std::string, std::string> fields;
  // The leading 'MAC ' is dropped without a check; the only caller passes headers that start with
  // it.
  header.remove_prefix(4);
  while (!header.empty()) {
    const size_t equals = header.find("=\"");
    // Parsing stops at the first piece without a quoted value, keeping the fields read so far. A
    // repeated name keeps its last value.
    if (equals == std::string_view::npos) break;
    const size_t close = header.find('"', equals + 2);
    if (close == std::string_view::npos) break;
    fields[std::string(header.substr(0, equals))] = std::string(header.substr(equals + 2, close - equals - 2));
    header.remove_prefix(close + 1);
    // Spaces after commas are not skipped, so ', ts="1"' yields a field named ' ts'.
    if (!header.empty() && header.front() == ',') header.remove_prefix(1);
  }
  return fields;
}

// Checks the caller's token; the error reply when it is refused.
class TokenCheck {
 public:
  // Any token absent from the data is left as an empty string.
  explicit TokenCheck(const platform::DictionaryRef& tribu) {
    const auto tokens = tribu ? tribu->objectForKey("tokens").asDictionary() : nullptr;
    if (!tokens) return;
    if (const auto bearer = tokens->objectForKey("bearer").asDictionary()) {
      bearerToken_ = bearer->stringForKey("access_token");
    }
    if (const auto mac = tokens->objectForKey("mac").asDictionary()) {
      macToken_ = mac->stringForKey("access_token");
      macKey_ = mac->stringForKey("mac_key");
    }
  }

  std::optional<Reply> refusal(const Exchange& exchange) const {
    const std::string authorization = exchange.request.header("Authorization");
    if (authorization.rfind("Bearer ", 0) == 0) {
      // The comparison is exact, so everything after 'Bearer ', including trailing spaces, must
      // equal the token.
      if (authorization.substr(7) == bearerToken_) return std::nullopt;
      return errorReply(exchange, 401, "invalid_token", "invalid access token");
    }
    if (authorization.rfind("MAC ", 0) == 0) return macRefusal(exchange, macFields(authorization));
    // An absent header, or one starting with neither 'Bearer ' nor 'MAC ', counts as carrying no
    // token.
    return errorReply(exchange, 401, "invalid_request", "missing access token");
  }

 private:
  std::optional<Reply> macRefusal(const Exchange& exchange, const std::map<std::string, std::string>& fields) const {
    const auto field = [&fields](const char* name) {
      const auto found = fields.find(name);
      return found == fields.end() ? std::string() : found->second;
    };
    // An absent field reads as an empty string.
    if (field("id") != macToken_) return errorReply(exchange, 401, "invalid_token", "invalid access token");
    // The parts are ts, nonce, method, target, Host, a fixed port 80 and an empty extension, each
    // followed by a newline. For example, ts=1, nonce=a, GET /v2/user/batch?userIds=1 on host h
    // gives "1\na\nGET\n/v2/user/batch?userIds=1\nh\n80\n\n". The port stays 80 whatever port the
    // request used.
    const std::string normalized = field("ts") + "\n" + field("nonce") + "\n" + exchange.request.method + "\n" +
                                   exchange.request.target + "\n" + exchange.request.header("Host") + "\n80\n\n";
    const auto expected =
        base64EncodedString(platform::hmac(platform::DigestAlgorithm::SHA1, macKey_, normalized)).value_or("");
    // The header's mac must equal, as text, the Base64 of the raw HMAC-SHA1 digest.
    if (field("mac") != expected) return errorReply(exchange, 401, "invalid_signature", "signature mismatch");
    return std::nullopt;
  }

  std::string bearerToken_;
  std::string macToken_;
  std::string macKey_;
};

// The size of the "file" part of a multipart body, when it has one.
std::optional<size_t> filePartSize(const serving::RecordedRequest& request) {
  const std::string type = request.header("Content-Type");
  const size_t at = type.find("boundary=");
  if (at == std::string::npos) return std::nullopt;
  // The boundary runs to the end of the header, so any parameter after it, or quotes around it,
  // become part of the delimiter.
  const std::string delimiter = "--" + type.substr(at + 9);
  const size_t partStart = request.body.find(delimiter);
  if (partStart == std::string::npos) return std::nullopt;
  const size_t headersEnd = request.body.find("\r\n\r\n", partStart);
  if (headersEnd == std::string::npos) return std::nullopt;
  const std::string headers = request.body.substr(partStart, headersEnd - partStart);
  // Only the first part is examined: if it is not named 'file', the body counts as having no file
  // even when a later part is.
  if (headers.find("name=\"file\"") == std::string::npos) return std::nullopt;
  const size_t contentStart = headersEnd + 4;
  // The content ends at the next CRLF followed by the delimiter; for example, 5 bytes between the
  // blank line and '\r\n--b' give a size of 5.
  const size_t contentEnd = request.body.find("\r\n" + delimiter, contentStart);
  if (contentEnd == std::string::npos) return std::nullopt;
  return contentEnd - contentStart;
}

}  // namespace

void addTribuApiEndpoints(serving::Routes& routes, const PeerData& data) {
  const auto tribu = data.tribu();
  // The check is held by a shared pointer so that the three routes use one instance.
  const auto check = std::make_shared<TokenCheck>(tribu);
  const auto users = tribu ? tribu->objectForKey("users").asArray() : nullptr;

  routes.add("GET", "/v2/user/batch", [check, users](const Exchange& exchange) {
    if (auto refused = check->refusal(exchange)) return *refused;
    const auto ids = exchange.request.field("userIds");
    if (!ids || ids->empty()) return errorReply(exchange, 400, "invalid_request", "userIds is missing");
    auto found = platform::Array::make();
    size_t start = 0;
    // Splitting keeps empty pieces: 'a,,b' looks up 'a', '' and 'b', and a trailing comma adds an
    // empty id. The loop ends once start passes the string's length.
    while (start <= ids->size()) {
      const size_t end = std::min(ids->find(',', start), ids->size());
      const std::string id = ids->substr(start, end - start);
      start = end + 1;
      // Without a users array every id finds nothing, and the reply is an empty list.
      if (!users) continue;
      for (const auto& user : *users) {
        const auto record = user.asDictionary();
        // A user is added once per match, so a repeated id lists the same user again.
        if (record && record->objectForKey("id").stringValue() == id) found->addObject(user);
      }
    }
    return responseReply(exchange, found);
  });

  routes.add("POST", "/v2/status/put", [check](const Exchange& exchange) {
    if (auto refused = check->refusal(exchange)) return *refused;
    const auto content = exchange.request.field("content");
    if (!content) return errorReply(exchange, 400, "invalid_request", "content is missing");
    // Nothing is stored: every post answers id 1 and echoes the content.
    return responseReply(exchange, platform::Dictionary::make({{"id", 1}, {"content", *content}}));
  });

  routes.add("POST", "/v2/photo/upload", [check](const Exchange& exchange) {
    if (auto refused = check->refusal(exchange)) return *refused;
    const auto size = filePartSize(exchange.request);
    if (!size) return errorReply(exchange, 400, "invalid_request", "file is missing");
    // The size is the byte length of the file part's content; albumId is echoed, or empty when
    // absent.
    return responseReply(exchange, platform::Dictionary::make({{"photoId", 1},
                                                              {"size", static_cast<long long>(*size)},
                                                              {"albumId", exchange.request.field("albumId").value_or("")}}));
  });
}

}  // namespace talvenor::peers
