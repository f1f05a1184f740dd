/*
 * Implements the routing table as a map keyed by exact method and decoded path, plus the JSON,
 * integer and 404 helpers endpoints build replies with.
 */
#include "routing/routes.h"

#include <charconv>

#include "codec/json/rd_json.h"

namespace talvenor::serving {

void Routes::add(std::string method, std::string path, Endpoint endpoint) {
  // Adding the same method and path again replaces the earlier endpoint.
  endpoints_[{std::move(method), std::move(path)}] = std::move(endpoint);
}

const Endpoint* Routes::find(const std::string& method, const std::string& path) const {
  auto it = endpoints_.find({method, path});
  return it == endpoints_.end() ? nullptr : &it->second;
}

std::string jsonText(const platform::Value& value) {
  RDJSON json;
  // A value that cannot be written as JSON gives "{}".
  return json.stringWithObject(value).value_or("{}");
}

platform::Value parseJson(std::string_view text) {
  RDJSON json;
  return json.objectWithString(text);
}

Reply jsonReply(const platform::Value& value, const Exchange& exchange) {
  std::string text = jsonText(value);
  constexpr std::string_view kPlaceholder = "{{origin}}";
  // The search resumes after the inserted origin, so an origin that itself contains the
  // placeholder is not replaced again.
  for (size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at)) {
    text.replace(at, kPlaceholder.size(), exchange.origin);
    at += exchange.origin.size();
  }
  Reply reply;
  reply.body = std::move(text);
  return reply;
}

long long integerField(const RecordedRequest& request, std::string_view name, long long fallback) {
  const auto text = request.field(name);
  if (!text || text->empty()) return fallback;
  long long value = 0;
  const char* begin = text->data();
  // from_chars takes no leading '+', so it is skipped: "+12" gives 12, while "12x" gives the
  // fallback because the whole text must be consumed.
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return fallback;
  return value;
}

Reply notFound() {
  return Reply{404, "text/html; charset=utf-8",
               "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1></body></html>\n",
               false};
}

}  // namespace talvenor::serving
