/*
 * Simulates the Tribu app's authorize step. The answer is built from the newest "authorize" URL
 * received since the last dismiss. replyFor turns that request and the user's choice into a
 * success or cancel URL on the client's reply scheme. answer then opens that URL into the
 * application and forgets what waited.
 */
#include "peerapps/tribu_application.h"

#include <algorithm>

#include "peers/peer_data.h"
#include "peers/peers_server.h"
#include "peers/unreserved_escape.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/application.h"

namespace talvenor::peerapps {

namespace {

// The decoded value of a query field.
std::optional<std::string> queryField(const platform::URL& url, const std::string& name) {
  const std::string query = url.query().value_or("");
  size_t start = 0;
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string piece = query.substr(start, end - start);
    start = end + 1;
    const size_t equals = piece.find('=');
    if (equals != std::string::npos && piece.substr(0, equals) == name) {
      return platform::removingPercentEscapes(piece.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& TribuApplication::allSchemes() {
  static const std::vector<std::string> schemes{"tribuapi", "tribuios"};
  return schemes;
}

TribuApplication::TribuApplication() : SimulatedPeer(kBundleIdentifier, allSchemes()) {
  std::string error;
  data_ = peers::PeerData::loadTribu(peers::defaultPeerDataDir(), &error);
}

std::optional<platform::URL> TribuApplication::pendingAuthorization() const {
  const auto& received = receivedURLs();
  for (size_t i = received.size(); i > answeredUpTo_; --i) {
    // Only the host is checked, not the scheme.
    if (received[i - 1].host() == std::optional<std::string>("authorize")) return received[i - 1];
  }
  return std::nullopt;
}

std::optional<platform::URL> TribuApplication::replyFor(const platform::URL& authorize, bool approve) const {
  const auto scheme = queryField(authorize, "url_scheme");
  if (!scheme || scheme->empty()) return std::nullopt;
  // The request's client_id is checked against the data's "api_key", not a "client_id" entry.
  const bool idsMatch = data_ && queryField(authorize, "app_id") == data_->stringForKey("app_id") &&
                        queryField(authorize, "client_id") == data_->stringForKey("api_key");
  const auto tokens = data_ ? data_->objectForKey("tokens").asDictionary() : nullptr;
  // Any token_type other than exactly "mac", including none, picks the bearer token.
  const std::string kind = queryField(authorize, "token_type") == std::optional<std::string>("mac") ? "mac" : "bearer";
  const auto token = tokens ? tokens->objectForKey(kind).asDictionary() : nullptr;
  if (!approve || !idsMatch || !token) return platform::URL::URLWithString(*scheme + "://cancel");

  std::string fragment;
  // Scope spaces become '+', and every other value escapes all but unreserved characters, so
  // {"access_token": "a b", "scope": "read write"} gives the pieces "access_token=a%20b" and
  // "scope=read+write".
  token->forEach([&fragment](const std::string& key, const platform::Value& value) {
    std::string text = value.stringValue();
    if (key == "scope") {
      std::replace(text.begin(), text.end(), ' ', '+');
    } else {
      text = peers::escapedAllButUnreserved(text);
    }
    fragment += (fragment.empty() ? "" : "&") + key + "=" + text;
  });
  return platform::URL::URLWithString(*scheme + "://success#" + fragment);
}

bool TribuApplication::answer(bool approve, std::string* error) {
  const auto pending = pendingAuthorization();
  if (!pending) {
    *error = "no authorization waits for an answer";
    return false;
  }
  const auto reply = replyFor(*pending, approve);
  // Dismissing comes before the reply check, so a request with no usable reply scheme is dropped
  // as well.
  dismiss();
  if (!reply) {
    *error = "the authorize request names no reply scheme";
    return false;
  }
  platform::Application::sharedApplication()->openURLFromApplication(*reply, kBundleIdentifier);
  return true;
}

}  // namespace talvenor::peerapps
