/*
 * Serves the tribu API from the single dictionary returned by data.tribuRest(). It offers a signed
 * REST method endpoint, an OAuth password grant, an access-token-for-session exchange, HTML
 * authorize and widget dialog pages, a head picture and a callback page. The dictionary supplies
 * api_key, accounts, users, friends, albums and widgets. A REST call goes through restFields, then
 * RestCalls::answer checks the api key, the session key and the signature, in that order, before
 * dispatching on the method name. Every REST refusal goes back through restError with the received
 * arguments echoed. New album and photo ids come from one counter held by the single RestCalls
 * object.
 */
#include <algorithm>
#include <mutex>
#include <optional>
#include <strings.h>

#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "peers/tribu_pages.h"
#include "platform/foundation/collections.h"
#include "platform/security/digest.h"

namespace talvenor::peers {

namespace {

using platform::Array;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;
using serving::Exchange;
using serving::RecordedRequest;
using serving::Reply;

// Name of the picture part: expectedSignature and restError skip the field with this name, and
// photos.upload requires it to be non-empty.
constexpr const char* kUploadField = "upload";

// A 1 × 1 PNG: the head picture every user shows.
constexpr unsigned char kHeadPicture[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
    0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
    0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The account a token, session key or user name belongs to.
DictionaryRef accountWhere(const DictionaryRef& rest, const char* key, const std::string& value) {
  // A null dictionary, or one without an accounts array, yields null. Otherwise the first account
  // whose field `key` has the string value `value` wins, so a later duplicate is never returned.
  const auto accounts = rest ? rest->objectForKey("accounts").asArray() : nullptr;
  if (!accounts) return nullptr;
  for (const auto& each : *accounts) {
    const auto account = each.asDictionary();
    if (account && account->objectForKey(key).stringValue() == value) return account;
  }
  return nullptr;
}

// The value of `name = "..."` (blanks around "=" allowed) in a part's
// headers: the older client writes its field parts that way.
std::optional<std::string> partName(std::string_view headers) {
  // Each occurrence of "name" is tried in turn, including ones inside longer words. The first one
  // followed by optional blanks, "=" and a double quote gives the text up to the next quote, so
  // `form-data; name = "caption"` yields caption. An occurrence that fails the pattern moves the
  // search on by four bytes.
  size_t at = headers.find("name");
  while (at != std::string_view::npos) {
    size_t cursor = at + 4;
    while (cursor < headers.size() && headers[cursor] == ' ') ++cursor;
    if (cursor < headers.size() && headers[cursor] == '=') {
      ++cursor;
      while (cursor < headers.size() && headers[cursor] == ' ') ++cursor;
      if (cursor < headers.size() && headers[cursor] == '"') {
        const size_t end = headers.find('"', cursor + 1);
        if (end != std::string_view::npos) return std::string(headers.substr(cursor + 1, end - cursor - 1));
      }
    }
    at = headers.find("name", at + 4);
  }
  return std::nullopt;
}

// The form fields of a REST call: URL-encoded as recorded, or the parts of
// its multipart body (the picture part's bytes under "upload").
RecordedRequest::Pairs restFields(const RecordedRequest& request) {
  // With no boundary in Content-Type, the fields already parsed from the URL-encoded form are used
  // as they are.
  const std::string boundary = serving::multipartBoundary(request.header("Content-Type"));
  if (boundary.empty()) return request.fields;
  RecordedRequest::Pairs fields;
  const std::string delimiter = "--" + boundary;
  const std::string_view body = request.body;
  // A part starts after "--boundary" plus CRLF, has headers up to a blank line, and has content up
  // to the CRLF before the next delimiter. The closing "--boundary--" fails the CRLF test and ends
  // the loop, as does any truncated part, so parts read earlier are kept.
  size_t position = body.find(delimiter);
  while (position != std::string_view::npos) {
    size_t partStart = position + delimiter.size();
    if (body.substr(partStart, 2) != "\r\n") break;
    partStart += 2;
    const size_t headersEnd = body.find("\r\n\r\n", partStart);
    if (headersEnd == std::string_view::npos) break;
    const size_t contentStart = headersEnd + 4;
    const size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos) break;
    // Parts without a name are dropped. Content is copied byte for byte, so binary picture data
    // keeps its bytes intact.
    if (auto name = partName(body.substr(partStart, headersEnd - partStart))) {
      fields.emplace_back(*name, std::string(body.substr(contentStart, next - contentStart)));
    }
    // Resumes at the delimiter itself, past the CRLF before it, so the next round starts from
    // `position` without searching again.
    position = next + 2;
  }
  return fields;
}

// Returns the first field with this exact, case-sensitive name, or nullopt when there is none;
// callers treat nullopt apart from an empty value.
std::optional<std::string> fieldOf(const RecordedRequest::Pairs& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// The signature the client must have sent: every text field but "sig" and
// the picture, "key=value" in case-insensitive key order, then the secret.
std::string expectedSignature(RecordedRequest::Pairs fields, const std::string& secret) {
  // `fields` is taken by value, so erasing sig and the picture here leaves the caller's list
  // intact.
  std::erase_if(fields, [](const auto& field) { return field.first == "sig" || field.first == kUploadField; });
  // strcasecmp orders keys ignoring case, and byte order breaks ties, so "A" comes before "a";
  // stable_sort keeps identical keys in the order they were sent. Example: fields method=m,
  // Api_key=k, call_id=1 with secret s hash the text "Api_key=kcall_id=1method=ms".
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
    const int order = strcasecmp(a.first.c_str(), b.first.c_str());
    return order != 0 ? order < 0 : a.first < b.first;
  });
  std::string text;
  for (const auto& [key, value] : fields) text += key + "=" + value;
  // The digest is lower-case hex and answer compares it as a plain string, so a sig sent in
  // upper-case hex does not match.
  return platform::digestHex(platform::DigestAlgorithm::MD5, text + secret, platform::HexCase::Lower);
}

// Builds the error body from the numeric code, the message, and every received field except the
// picture as key/value pairs.
Reply restError(const Exchange& exchange, const RecordedRequest::Pairs& fields, int code, const std::string& message) {
  auto args = Array::make();
  for (const auto& [key, value] : fields) {
    if (key != kUploadField) args->addObject(Dictionary::make({{"key", key}, {"value", value}}));
  }
  return serving::jsonReply(Dictionary::make({{"error_code", code}, {"error_msg", message}, {"request_args", args}}),
                            exchange);
}

// jsonReply builds the body; the status is then forced to 400.
Reply oauthError(const Exchange& exchange, const std::string& error, const std::string& description) {
  Reply reply = serving::jsonReply(Dictionary::make({{"error", error}, {"error_description", description}}), exchange);
  reply.status = 400;
  return reply;
}

// Empty pieces are skipped: "1,,2," gives 1 and 2, and an empty string gives nothing. `start <=
// size` lets the piece after the last comma be read.
std::vector<std::string> splitIds(const std::string& text) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    if (end > start) ids.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

// Answers the REST methods for the signed-in account.
class RestCalls {
 public:
  explicit RestCalls(DictionaryRef rest) : rest_(std::move(rest)) {}

  // The checks run in a fixed order: api_key (101), then session_key lookup (102), then the
  // signature (104). The signature has to wait for the account because the secret comes from it.
  // An absent api_key or sig is nullopt, which never equals the stored string.
  Reply answer(const Exchange& exchange) {
    const RecordedRequest::Pairs fields = restFields(exchange.request);
    const std::string method = fieldOf(fields, "method").value_or("");
    if (fieldOf(fields, "api_key") != rest_->stringForKey("api_key")) {
      return restError(exchange, fields, 101, "Invalid API key");
    }
    const auto account = accountWhere(rest_, "session_key", fieldOf(fields, "session_key").value_or(""));
    if (!account) return restError(exchange, fields, 102, "Session key invalid or no longer valid");
    if (fieldOf(fields, "sig") != expectedSignature(fields, account->stringForKey("session_secret"))) {
      return restError(exchange, fields, 104, "Incorrect signature");
    }
    const Value uid = account->objectForKey("uid");
    if (method == "users.getLoggedInUser") return serving::jsonReply(Dictionary::make({{"uid", uid}}), exchange);
    // With uids absent or empty, users.getInfo answers the signed-in user alone.
    if (method == "users.getInfo") return serving::jsonReply(users(fieldOf(fields, "uids"), uid), exchange);
    if (method == "friends.get") return serving::jsonReply(friendIds(uid), exchange);
    if (method == "friends.getFriends") {
      std::string joined;
      // Friend ids are joined with commas so users() can do the same lookup as getInfo; friends
      // [2, 3] give the text "2,3".
      for (const auto& id : *friendIds(uid)) joined += (joined.empty() ? "" : ",") + id.description();
      return serving::jsonReply(users(joined, uid), exchange);
    }
    if (method == "photos.getAlbums") return serving::jsonReply(albums(uid), exchange);
    if (method == "photos.createAlbum") {
      const auto name = fieldOf(fields, "name");
      if (!name || name->empty()) return restError(exchange, fields, 100, "Missing name");
      // Album and photo ids share one counter, so after one createAlbum (5200001) the next upload
      // gets pid 8100002.
      return serving::jsonReply(Dictionary::make({{"aid", nextId(5200000)}}), exchange);
    }
    if (method == "photos.upload") {
      const auto picture = fieldOf(fields, kUploadField);
      // An upload part that is present but empty counts as missing.
      if (!picture || picture->empty()) return restError(exchange, fields, 300, "Missing upload");
      const long long pid = nextId(8100000);
      const std::string src = "http://tribu.test/photo/" + std::to_string(pid);
      // The three photo URLs are built from pid. aid falls back to 5100001 when the call names no
      // album, and caption falls back to empty.
      return serving::jsonReply(Dictionary::make({{"pid", pid},
                                                  {"aid", fieldOf(fields, "aid").value_or("5100001")},
                                                  {"uid", uid},
                                                  {"src", src + ".jpg"},
                                                  {"src_small", src + "_small.jpg"},
                                                  {"src_big", src + "_big.jpg"},
                                                  {"caption", fieldOf(fields, "caption").value_or("")}}),
                                exchange);
    }
    // Any method name not matched exactly above ends here.
    return restError(exchange, fields, 3, "Unknown method");
  }

 private:
  platform::ArrayRef users(const std::optional<std::string>& uids, const Value& signedIn) const {
    // Each wanted id is compared with the description of every user's uid, so ids sent as text can
    // match stored values. Results follow the order of `wanted`, and a repeated id repeats the
    // user.
    const std::vector<std::string> wanted = uids && !uids->empty() ? splitIds(*uids) : std::vector{signedIn.description()};
    auto found = Array::make();
    const auto all = rest_->objectForKey("users").asArray();
    for (const auto& id : wanted) {
      for (const auto& user : *all) {
        if (user.asDictionary()->objectForKey("uid").description() == id) found->addObject(user);
      }
    }
    return found;
  }

  platform::ArrayRef friendIds(const Value& uid) const {
    const auto friends = rest_->objectForKey("friends").asDictionary();
    // Friends are keyed by the uid's description. A uid with no entry gets a fresh empty array, so
    // callers can iterate the result without a check.
    const auto ids = friends ? friends->objectForKey(uid.description()).asArray() : nullptr;
    return ids ? ids : Array::make();
  }

  platform::ArrayRef albums(const Value& uid) const {
    auto found = Array::make();
    // Albums are picked by comparing uid values directly, unlike users(), which compares
    // descriptions.
    for (const auto& album : *rest_->objectForKey("albums").asArray()) {
      if (album.asDictionary()->objectForKey("uid") == uid) found->addObject(album);
    }
    return found;
  }

  // Guarded by mutex_ because the one RestCalls object answers every POST to /restserver.do, so
  // concurrent calls get distinct ids. The pre-increment makes the first id base + 1.
  long long nextId(long long base) {
    std::lock_guard lock(mutex_);
    return base + ++issued_;
  }

  DictionaryRef rest_;
  std::mutex mutex_;
  long long issued_ = 0;
};

}  // namespace

void addTribuRestEndpoints(serving::Routes& routes, const PeerData& data) {
  const DictionaryRef rest = data.tribuRest();
  // The route lambda captures this shared_ptr, which keeps the single RestCalls and its id counter
  // alive after this function returns.
  auto calls = std::make_shared<RestCalls>(rest);

  routes.add("POST", "/restserver.do", [calls](const Exchange& exchange) { return calls->answer(exchange); });

  routes.add("GET", "/tribu_api/session_key", [rest](const Exchange& exchange) {
    // Trades the access token in oauth_token for that account's session key, session secret and
    // expiry.
    const auto account = accountWhere(rest, "access_token", exchange.request.field("oauth_token").value_or(""));
    if (!account) return oauthError(exchange, "invalid_token", "unknown access token");
    return serving::jsonReply(
        Dictionary::make({{"tribu_token", Dictionary::make({{"session_key", account->objectForKey("session_key")},
                                                            {"session_secret", account->objectForKey("session_secret")},
                                                            {"expires_in", account->objectForKey("expires_in")}})},
                          {"user", Dictionary::make({{"id", account->objectForKey("uid")}})}}),
        exchange);
  });

  routes.add("POST", "/oauth/token", [rest](const Exchange& exchange) {
    const RecordedRequest& request = exchange.request;
    // Only the password grant is served, and client_id must equal the configured api_key before
    // any account is looked up. An unknown user name and a wrong password get the same
    // invalid_grant answer.
    if (request.field("grant_type") != "password") return oauthError(exchange, "unsupported_grant_type", "password only");
    if (request.field("client_id") != rest->stringForKey("api_key")) {
      return oauthError(exchange, "invalid_client", "unknown client");
    }
    const auto account = accountWhere(rest, "username", request.field("username").value_or(""));
    if (!account || request.field("password") != account->stringForKey("password")) {
      return oauthError(exchange, "invalid_grant", "用户名或密码错误");
    }
    // The requested scope is echoed back as sent.
    return serving::jsonReply(Dictionary::make({{"access_token", account->objectForKey("access_token")},
                                                {"expires_in", account->objectForKey("expires_in")},
                                                {"scope", request.field("scope").value_or("")},
                                                {"user", Dictionary::make({{"id", account->objectForKey("uid")}})}}),
                              exchange);
  });

  // The pages answer GET and POST alike: the client's web views ask for
  // them with a POST whose parameters are all in the query.
  const auto addPage = [&routes](const std::string& path, const serving::Endpoint& endpoint) {
    routes.add("GET", path, endpoint);
    routes.add("POST", path, endpoint);
  };

  addPage("/oauth/authorize", [rest](const Exchange& exchange) {
    const RecordedRequest& request = exchange.request;
    // Without redirect_uri, the flow lands on this server's own /callback.html, which is
    // registered at the end.
    const std::string redirect = request.field("redirect_uri").value_or(exchange.origin + "/callback.html");
    if (request.field("client_id") != rest->stringForKey("api_key")) {
      // An unknown client gets a page with only a deny link, carrying error=invalid_client in the
      // query.
      return Reply{200, "text/html; charset=utf-8",
                   tribuPage("授权", tribuLink("deny", redirect + "?error=invalid_client", "返回")), false};
    }
    std::string body;
    // One approve form per account; each form's target carries that account's escaped access token
    // and its expiry in the URL fragment. The cancel link below carries its error in the query
    // instead.
    for (const auto& each : *rest->objectForKey("accounts").asArray()) {
      const auto account = each.asDictionary();
      body += tribuForm("approve-" + account->objectForKey("uid").description(),
                   redirect + "#access_token=" + tribuEscaped(account->stringForKey("access_token")) +
                       "&expires_in=" + account->objectForKey("expires_in").description(),
                   "授权 " + account->stringForKey("username"));
    }
    body += tribuLink("cancel", redirect + "?error=login_denied&error_description=" + tribuEscaped("用户取消"), "取消");
    return Reply{200, "text/html; charset=utf-8", tribuPage("授权", body), false};
  });

  // Dialog routes are created once, from the widgets listed at registration. Each lambda captures
  // its widget name by value.
  const auto widgets = rest->objectForKey("widgets").asArray();
  for (const auto& name : *widgets) {
    const std::string widget = name.stringValue();
    addPage("/dialog/" + widget, [widget](const Exchange& exchange) {
      const std::string redirect = exchange.request.field("redirect_uri").value_or(exchange.origin + "/callback.html");
      // "done" returns flag=success with a fixed post_id, and "cancel" returns flag=cancel; both
      // name the widget.
      const std::string body =
          tribuForm("done", redirect + "?flag=success&widget=" + widget + "&post_id=9100001", "完成") +
          tribuForm("cancel", redirect + "?flag=cancel&widget=" + widget, "取消") +
          tribuLink("help", exchange.origin + "/dialog/" + widget + "/help", "帮助") +
          tribuLink("elsewhere", "http://tribu.test/about", "关于部落");
      return Reply{200, "text/html; charset=utf-8", tribuPage(widget, body), false};
    });
  }

  // The users' head pictures.
  routes.add("GET", "/pictures/head.png", [](const Exchange&) {
    // Sends the byte array unchanged; sizeof gives its full length because it is an array, not a
    // pointer.
    return Reply{200, "image/png", std::string(reinterpret_cast<const char*>(kHeadPicture), sizeof kHeadPicture), false};
  });

  addPage("/callback.html", [](const Exchange&) {
    return Reply{200, "text/html; charset=utf-8", tribuPage("完成", ""), false};
  });
}

}  // namespace talvenor::peers
