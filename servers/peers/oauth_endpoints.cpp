/*
 * Registers the OAuth routes of three simulated platforms on a route table. Each gets an authorize
 * page whose Approve and Deny links carry the request's query on to "/approve" and "/deny", and
 * those redirect back to the client's redirect_uri with a grant or an error. The Tribu pages put
 * the token straight into the redirect's query. Tarra Chirp issues a one-use code that its
 * access_token POST redeems for the signed-in user's tokens. Iravezi Chirp returns an implicit
 * grant after "#" and guards its get_info API with OAuth 2.0 parameters or an HMAC-SHA1 OAuth 1.0
 * signature. Each handler's data is read from PeerData once, at registration, and captured by the
 * lambdas; the only state that changes while serving is the Chirp CodeBook.
 */
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "codec/json/base64.h"
#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "peers/unreserved_escape.h"
#include "platform/foundation/collections.h"
#include "platform/security/hmac.h"
#include "platform/security/bytes.h"
#include "platform/security/random.h"

namespace talvenor::peers {

namespace {

using serving::Exchange;
using serving::RecordedRequest;
using serving::Reply;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Joins the pairs as key=value with "&" in their given order, passing each value through
// escapedAllButUnreserved but leaving keys as written; duplicates stay, and no pairs give "".
std::string queryOf(const Pairs& pairs) {
  std::string query;
  for (const auto& [key, value] : pairs) {
    query += (query.empty() ? "" : "&") + key + "=" + escapedAllButUnreserved(value);
  }
  return query;
}

// `base` with the pairs added to its query.
std::string withQuery(const std::string& base, const Pairs& pairs) {
  return base + (base.find('?') == std::string::npos ? "?" : "&") + queryOf(pairs);
}

// Text for an HTML page.
std::string htmlText(const std::string& text) {
  // Escapes the characters that could end an element or a double-quoted attribute, which is how
  // authorizePage quotes its links; every other character is copied unchanged.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only the title is escaped here; the body goes in as given, so callers escape any request text
// they place in it.
Reply page(int status, const std::string& title, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.body = "<html><head><title>" + htmlText(title) + "</title></head><body>" + body + "</body></html>";
  return reply;
}

// A 302 whose only header is Location; the body is left empty.
Reply redirect(const std::string& location) {
  Reply reply;
  reply.status = 302;
  reply.headers = {{"Location", location}};
  return reply;
}

// The authorize page: who asks, and the approve and deny links, which
// carry the request's own query on to the steps below.
Reply authorizePage(const Exchange& exchange, const std::string& path, const std::string& platform,
                    const std::string& user) {
  // The carried text keeps its leading "?": the target
  // "/oauth/v2/wap/authorize?client_id=k&state=s" gives the link
  // "/oauth/v2/wap/authorize/approve?client_id=k&state=s", so the approve and deny handlers see
  // client_id, redirect_uri and state again and repeat the refusal checks. A target without a
  // query gives plain links.
  const size_t query = exchange.request.target.find('?');
  const std::string carried = query == std::string::npos ? "" : exchange.request.target.substr(query);
  return page(200, platform + " authorization",
              "<p>" + htmlText(platform) + ": allow this application to use the account of " + htmlText(user) +
                  "?</p><p><a href=\"" + htmlText(path + "/approve" + carried) + "\">Approve</a></p><p><a href=\"" +
                  htmlText(path + "/deny" + carried) + "\">Deny</a></p>");
}

// An absolute http or https address, the only redirect target taken.
bool isWebAddress(const std::string& uri) {
  return uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
}

// A field the request lacks reads as "", the same as one sent empty.
std::string field(const RecordedRequest& request, std::string_view name) {
  return request.field(name).value_or("");
}

// Finds the first dictionary in data["users"] whose idField, as a string, equals id; null data, no
// "users" array, entries that are not dictionaries and no match all give nullptr.
platform::DictionaryRef userWithId(const platform::DictionaryRef& data, const std::string& idField,
                                   const std::string& id) {
  const auto users = data ? data->objectForKey("users").asArray() : nullptr;
  if (!users) return nullptr;
  for (const auto& user : *users) {
    const auto record = user.asDictionary();
    if (record && record->objectForKey(idField).stringValue() == id) return record;
  }
  return nullptr;
}

// The codes handed out by the Chirp authorize step, each good for one
// exchange with the redirect address it was issued for.
class CodeBook {
 public:
  // What a code was issued for: the exact redirect address it must be redeemed with and the user
  // whose tokens it yields.
  struct Grant {
    std::string redirectURI;
    std::string userId;
  };

  // The code is 16 random bytes as 32 lowercase hex characters; only the map insert needs the
  // lock.
  std::string issue(Grant grant) {
    const std::string code = platform::hexString(platform::randomBytes(16), platform::HexCase::Lower);
    std::lock_guard lock(mutex_);
    grants_[code] = std::move(grant);
    return code;
  }
  // Lookup and erase happen under one lock, so a code is handed out at most once even with
  // concurrent requests; the grant is removed before the caller checks it.
  std::optional<Grant> redeem(const std::string& code) {
    std::lock_guard lock(mutex_);
    const auto found = grants_.find(code);
    if (found == grants_.end()) return std::nullopt;
    Grant grant = std::move(found->second);
    grants_.erase(found);
    return grant;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Grant> grants_;
};

// The body echoes the request path; the status given here replaces whatever jsonReply set.
Reply chirpError(const Exchange& exchange, int status, long long code, const std::string& error) {
  Reply reply = serving::jsonReply(
      platform::Dictionary::make({{"error", error}, {"error_code", code}, {"request", exchange.request.path}}),
      exchange);
  reply.status = status;
  return reply;
}

void addTribuAuthorizePages(serving::Routes& routes, const PeerData& data) {
  const auto tribu = data.tribu();
  // Without Tribu data the key is empty and tokens is null, so approve answers 500 "no token".
  const std::string apiKey = tribu ? tribu->stringForKey("api_key") : "";
  const auto tokens = tribu ? tribu->objectForKey("tokens").asDictionary() : nullptr;
  // The account signed in at the pages: the first user of the data.
  const auto users = tribu ? tribu->objectForKey("users").asArray() : nullptr;
  // No users leaves the page naming an empty account.
  const auto signedIn = users && users->count() > 0 ? users->objectAtIndex(0).asDictionary() : nullptr;
  const std::string userName = signedIn ? signedIn->stringForKey("name") : "";
  constexpr const char* kPath = "/oauth/v2/wap/authorize";

  // The client id must be the registration's and the redirect the
  // platform's own login-success page; anything else is refused on the
  // page, never sent on.
  const auto refusal = [apiKey](const Exchange& exchange) -> std::optional<Reply> {
    if (field(exchange.request, "client_id") != apiKey) return page(400, "Tribu", "<p>invalid client</p>");
    const std::string redirectURI = field(exchange.request, "redirect_uri");
    if (redirectURI != "http://" + exchange.request.header("Host") + "/oauth/login_success.html") {
      return page(400, "Tribu", "<p>invalid redirect_uri</p>");
    }
    return std::nullopt;
  };

  routes.add("GET", kPath, [refusal, userName](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    return authorizePage(exchange, kPath, "Tribu", userName);
  });
  routes.add("GET", std::string(kPath) + "/approve", [refusal, tokens](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    // token_type "mac" picks the "mac" token and adds its key and algorithm; any other value, or
    // none, picks "bearer".
    const bool mac = field(exchange.request, "token_type") == "mac";
    const auto token = tokens ? tokens->objectForKey(mac ? "mac" : "bearer").asDictionary() : nullptr;
    if (!token) return page(500, "Tribu", "<p>no token</p>");
    // The pairs go out in the order access_token, expires_in, scope, the mac fields, then state. A
    // stored expires_in is sent in its string form, and a missing one as "0".
    Pairs reply{{"access_token", token->stringForKey("access_token")},
                {"expires_in", token->containsKey("expires_in") ? token->objectForKey("expires_in").stringValue()
                                                                 : "0"},
                {"scope", token->stringForKey("scope")}};
    if (mac) {
      reply.emplace_back("mac_key", token->stringForKey("mac_key"));
      reply.emplace_back("mac_algorithm", token->stringForKey("mac_algorithm"));
    }
    // state is echoed only when the request has one, unchanged.
    if (const auto state = exchange.request.field("state")) reply.emplace_back("state", *state);
    return redirect(withQuery(field(exchange.request, "redirect_uri"), reply));
  });
  routes.add("GET", std::string(kPath) + "/deny", [refusal](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    Pairs reply{{"error", "access_denied"},
                {"error_code", "20002"},
                {"error_description", "the user denied the request"}};
    if (const auto state = exchange.request.field("state")) reply.emplace_back("state", *state);
    return redirect(withQuery(field(exchange.request, "redirect_uri"), reply));
  });
  // The redirect target; it always answers 200, so the client reads the outcome from the URL it
  // was sent to.
  routes.add("GET", "/oauth/login_success.html", [](const Exchange&) {
    return page(200, "Tribu", "<p>login success</p>");
  });
}

void addChirpEndpoints(serving::Routes& routes, const PeerData& data) {
  const auto chirp = data.chirp();
  const std::string appKey = chirp ? chirp->stringForKey("app_key") : "";
  const std::string appSecret = chirp ? chirp->stringForKey("app_secret") : "";
  // signed_in is resolved once here; if no user has that idstr, the page names nobody and
  // access_token later fails with invalid_grant.
  const std::string signedInId = chirp ? chirp->stringForKey("signed_in") : "";
  const auto signedIn = userWithId(chirp, "idstr", signedInId);
  const std::string userName = signedIn ? signedIn->stringForKey("name") : "";
  // Shared by the approve and token handlers, so codes issued by one are redeemable by the other
  // for as long as the routes live.
  const auto codes = std::make_shared<CodeBook>();
  constexpr const char* kPath = "/2/oauth2/authorize";

  const auto refusal = [appKey](const Exchange& exchange) -> std::optional<Reply> {
    if (field(exchange.request, "client_id") != appKey) return page(400, "Tarra Chirp", "<p>invalid client</p>");
    if (!isWebAddress(field(exchange.request, "redirect_uri"))) {
      return page(400, "Tarra Chirp", "<p>invalid redirect_uri</p>");
    }
    return std::nullopt;
  };

  routes.add("GET", kPath, [refusal, userName](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    return authorizePage(exchange, kPath, "Tarra Chirp", userName);
  });
  routes.add("GET", std::string(kPath) + "/approve", [refusal, codes, signedInId](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    const std::string redirectURI = field(exchange.request, "redirect_uri");
    // Every approve issues a fresh code bound to this redirect_uri; earlier codes stay valid until
    // redeemed.
    Pairs reply{{"code", codes->issue({redirectURI, signedInId})}};
    if (const auto state = exchange.request.field("state")) reply.emplace_back("state", *state);
    return redirect(withQuery(redirectURI, reply));
  });
  routes.add("GET", std::string(kPath) + "/deny", [refusal](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    Pairs reply{{"error", "access_denied"},
                {"error_code", "21330"},
                {"error_description", "user denied the authorization"}};
    if (const auto state = exchange.request.field("state")) reply.emplace_back("state", *state);
    return redirect(withQuery(field(exchange.request, "redirect_uri"), reply));
  });

  // The check order decides the error: bad client credentials give 401/21323, then a wrong
  // grant_type gives 400/21328, then a bad code or redirect mismatch gives 400/21325.
  routes.add("POST", "/2/oauth2/access_token", [chirp, appKey, appSecret, codes](const Exchange& exchange) {
    const RecordedRequest& request = exchange.request;
    if (field(request, "client_id") != appKey || field(request, "client_secret") != appSecret) {
      return chirpError(exchange, 401, 21323, "invalid_client");
    }
    if (field(request, "grant_type") != "authorization_code") {
      return chirpError(exchange, 400, 21328, "unsupported_grant_type");
    }
    // The code is redeemed before redirect_uri is compared, so a code sent with the wrong redirect
    // is used up and cannot be retried.
    const auto grant = codes->redeem(field(request, "code"));
    if (!grant || grant->redirectURI != field(request, "redirect_uri")) {
      return chirpError(exchange, 400, 21325, "invalid_grant");
    }
    const auto user = userWithId(chirp, "idstr", grant->userId);
    if (!user) return chirpError(exchange, 400, 21325, "invalid_grant");
    auto reply = platform::Dictionary::make({{"access_token", user->stringForKey("access_token")},
                                             {"uid", user->stringForKey("idstr")},
                                             {"refresh_token", user->stringForKey("refresh_token")}});
    // remind_in and expires_in are copied only when the user record has them, keeping their JSON
    // type.
    for (const char* key : {"remind_in", "expires_in"}) {
      if (user->containsKey(key)) reply->setObject(user->objectForKey(key), key);
    }
    return serving::jsonReply(reply, exchange);
  });

  // No client check here: a known uid plus that user's exact access_token is enough; an unknown
  // uid and a wrong token give the same 21332.
  routes.add("GET", "/2/users/show.json", [chirp](const Exchange& exchange) {
    const auto user = userWithId(chirp, "idstr", field(exchange.request, "uid"));
    if (!user || user->stringForKey("access_token") != field(exchange.request, "access_token")) {
      return chirpError(exchange, 400, 21332, "invalid_access_token");
    }
    // "id" takes idstr's string form, so both fields come back as strings.
    return serving::jsonReply(platform::Dictionary::make({{"id", user->objectForKey("idstr").stringValue()},
                                                          {"idstr", user->stringForKey("idstr")},
                                                          {"name", user->stringForKey("name")}}),
                              exchange);
  });
}

// Answers {"ret", "errcode", "msg", "data"}.
Reply openReply(const Exchange& exchange, int ret, int errcode, const std::string& msg, platform::Value data) {
  // data may be a null value, as on a refusal.
  return serving::jsonReply(
      platform::Dictionary::make({{"ret", ret}, {"errcode", errcode}, {"msg", msg}, {"data", std::move(data)}}),
      exchange);
}

// The names of a multipart body's file parts (those with a "filename"),
// which a signature does not cover.
std::vector<std::string> filePartNames(const std::string& body) {
  // Example: a part headed `form-data; name="pic"; filename="a.jpg"` yields "pic", while
  // `form-data; name="status"` followed by a line break is not a file and is skipped.
  std::vector<std::string> names;
  constexpr std::string_view kName = "form-data; name=\"";
  // The search resumes one past each match, so every part header is visited once.
  for (size_t at = body.find(kName); at != std::string::npos; at = body.find(kName, at + 1)) {
    // The 12-character compare is exactly `"; filename=` right after the name's closing quote.
    const size_t start = at + kName.size();
    const size_t end = body.find('"', start);
    // A name with no closing quote ends the scan; the names found so far are returned.
    if (end == std::string::npos) break;
    if (body.compare(end, 12, "\"; filename=") == 0) names.push_back(body.substr(start, end - start));
  }
  return names;
}

// Why an Iravezi Chirp API call is refused, or nothing when its OAuth 2.0
// parameters or its OAuth 1.0 signature (recomputed over the scheme, the
// "Host" text, the path and the sorted parameters) hold.
std::optional<std::string> iraveziRefusal(const Exchange& exchange, const platform::DictionaryRef& data) {
  const RecordedRequest& request = exchange.request;
  // Missing data or no "token" dictionary refuses every call before any parameter is read.
  const auto token = data ? data->objectForKey("token").asDictionary() : nullptr;
  if (!token) return "no token";
  const std::string appKey = data->stringForKey("app_key");
  // Version "2.a" takes the OAuth 2.0 check, which expects the literal clientip "CLIENTIP" and
  // scope "all"; every other version goes to the signature check, which then demands "1.0".
  if (field(request, "oauth_version") == "2.a") {
    const bool holds = field(request, "oauth_consumer_key") == appKey &&
                       field(request, "access_token") == token->stringForKey("access_token") &&
                       field(request, "openid") == token->stringForKey("openid") &&
                       field(request, "clientip") == "CLIENTIP" && field(request, "scope") == "all";
    if (!holds) return "invalid oauth2 parameters";
    return std::nullopt;
  }
  const auto signature = request.field("oauth_signature");
  if (!signature) return "no signature";
  if (field(request, "oauth_consumer_key") != appKey ||
      field(request, "oauth_token") != token->stringForKey("access_token") ||
      field(request, "oauth_signature_method") != "HMAC-SHA1" || field(request, "oauth_version") != "1.0") {
    return "invalid oauth parameters";
  }
  const auto files = filePartNames(request.body);
  std::vector<std::pair<std::string, std::string>> pairs;
  // Every request field except the signature is signed, oauth_* fields included; file parts are
  // left out by name, and a repeated field stays as separate pairs.
  for (const auto& [key, value] : request.fields) {
    const bool file = std::find(files.begin(), files.end(), key) != files.end();
    if (key != "oauth_signature" && !file) {
      pairs.emplace_back(escapedAllButUnreserved(key), escapedAllButUnreserved(value));
    }
  }
  // Names and values escaped alike, sorted by escaped name, then escaped
  // value (RFC 5849, section 3.4.1.3.2).
  std::sort(pairs.begin(), pairs.end());
  std::string query;
  for (const auto& [key, value] : pairs) query += (query.empty() ? "" : "&") + key + "=" + value;
  // Uses the Host header verbatim, port included, and the connection's scheme, so the client must
  // sign with the host and port it connected to; the query is not part of this URL because its
  // fields are already among the pairs.
  const std::string normalUrl =
      std::string(request.secure ? "https" : "http") + "://" + request.header("Host") + request.path;
  // The base is the method, the normalized URL and the joined parameters, separated by "&", with
  // the last two escaped once more as whole strings.
  const std::string base =
      request.method + "&" + escapedAllButUnreserved(normalUrl) + "&" + escapedAllButUnreserved(query);
  // The key is the escaped app secret, "&", then the escaped access secret; an empty access secret
  // still leaves the trailing "&".
  const std::string key =
      escapedAllButUnreserved(data->stringForKey("app_secret")) + "&" +
      escapedAllButUnreserved(token->stringForKey("access_secret"));
  const auto expected = base64EncodedString(platform::hmac(platform::DigestAlgorithm::SHA1, key, base));
  // A failed encoding counts as a mismatch; otherwise the sent signature must match the base64
  // text exactly.
  if (!expected || *signature != *expected) return "signature mismatch";
  return std::nullopt;
}

void addIraveziChirpEndpoints(serving::Routes& routes, const PeerData& data) {
  const auto iravezi = data.iraveziChirp();
  const std::string appKey = iravezi ? iravezi->stringForKey("app_key") : "";
  const auto token = iravezi ? iravezi->objectForKey("token").asDictionary() : nullptr;
  const auto user = iravezi ? iravezi->objectForKey("user").asDictionary() : nullptr;
  constexpr const char* kPath = "/cgi-bin/oauth2/authorize";

  const auto refusal = [appKey](const Exchange& exchange) -> std::optional<Reply> {
    if (field(exchange.request, "client_id") != appKey) return page(400, "Iravezi Chirp", "<p>invalid client</p>");
    if (!isWebAddress(field(exchange.request, "redirect_uri"))) {
      return page(400, "Iravezi Chirp", "<p>invalid redirect_uri</p>");
    }
    return std::nullopt;
  };
  routes.add("GET", kPath, [refusal, user](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    // The page names the user's "nick", or nobody when there is no user.
    return authorizePage(exchange, kPath, "Iravezi Chirp", user ? user->stringForKey("nick") : "");
  });
  // The implicit grant: the token values after "#".
  routes.add("GET", std::string(kPath) + "/approve", [refusal, token](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    Pairs grant;
    // All five keys are always sent, as "" when the token lacks one or is missing.
    for (const char* key : {"access_token", "access_secret", "expires_in", "openid", "openkey"}) {
      grant.emplace_back(key, token ? token->stringForKey(key) : "");
    }
    if (const auto state = exchange.request.field("state")) grant.emplace_back("state", *state);
    // The grant goes after "#" appended to redirect_uri as given, with state last if sent.
    return redirect(field(exchange.request, "redirect_uri") + "#" + queryOf(grant));
  });
  routes.add("GET", std::string(kPath) + "/deny", [refusal](const Exchange& exchange) {
    if (auto refused = refusal(exchange)) return *refused;
    // A denial goes in the query, not the fragment.
    Pairs refusalPairs = {{"checkType", "error"}, {"code", "101"}};
    if (const auto state = exchange.request.field("state")) refusalPairs.emplace_back("state", *state);
    return redirect(withQuery(field(exchange.request, "redirect_uri"), refusalPairs));
  });

  // One handler serves GET and POST alike, so fields may come from the query or the body.
  const auto api = [iravezi, user, token](const Exchange& exchange) {
    if (auto refused = iraveziRefusal(exchange, iravezi)) {
      // Every refusal answers ret 1 and errcode 36, with the reason as msg.
      return openReply(exchange, 1, 36, *refused, platform::Value::null());
    }
    auto answer = platform::Dictionary::make({{"nick", user ? user->stringForKey("nick") : ""},
                                              {"openid", token ? token->stringForKey("openid") : ""},
                                              {"content", field(exchange.request, "content")}});
    return openReply(exchange, 0, 0, "ok", answer);
  };
  routes.add("GET", "/api/user/get_info", api);
  routes.add("POST", "/api/user/get_info", api);
}

}  // namespace

void addOAuthEndpoints(serving::Routes& routes, const PeerData& data) {
  // Each adder reads only its own platform's data and registers its own paths.
  addTribuAuthorizePages(routes, data);
  addChirpEndpoints(routes, data);
  addIraveziChirpEndpoints(routes, data);
}

}  // namespace talvenor::peers
