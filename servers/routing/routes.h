// The endpoints of a stand-in server: a table from method and path to a
// function that turns a recorded request into a reply, with the helpers
// endpoints share (JSON replies, reading integer fields).
//
// Thread safety: a Routes table is filled before the server starts and only
// read afterwards; endpoints may be called on several worker threads at
// once and guard their own state.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/value.h"
#include "routing/recorded_request.h"

namespace talvenor::serving {

struct Reply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  bool servesRanges = false;  // a file: "Range" is honoured
  // Headers sent besides Content-Type, such as "Location".
  std::vector<std::pair<std::string, std::string>> headers = {};
  // A reply that never ends: after this many body bytes it is held until
  // the knobs' stalls are released or the server stops.
  std::optional<size_t> stallAfterBytes = std::nullopt;
};

// What an endpoint knows of the exchange besides the request.
struct Exchange {
  const RecordedRequest& request;
  std::string origin;  // "http://" + the host the client addressed
};

using Endpoint = std::function<Reply(const Exchange&)>;

class Routes final {
 public:
  void add(std::string method, std::string path, Endpoint endpoint);
  // The endpoint for the method and decoded path, or nullptr.
  const Endpoint* find(const std::string& method, const std::string& path) const;

 private:
  std::map<std::pair<std::string, std::string>, Endpoint> endpoints_;
};

// A JSON reply; "{{origin}}" in the text becomes the exchange's origin.
// Replies are sent as "text/html", as the services stood in for label them.
Reply jsonReply(const platform::Value& value, const Exchange& exchange);
// The text of a JSON value.
std::string jsonText(const platform::Value& value);
// The value of a JSON text; absent when it does not parse.
platform::Value parseJson(std::string_view text);

// "%@"-style integer reading of a field: digits with an optional sign, or
// `fallback` when absent or not a number.
long long integerField(const RecordedRequest& request, std::string_view name, long long fallback);

// The reply for a path nothing serves.
Reply notFound();

}  // namespace talvenor::serving
