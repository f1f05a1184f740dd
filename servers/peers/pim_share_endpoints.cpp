// The Pim services a share touches besides the open API: the presence
// service, the connect service's preview upload and the preview pictures.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "platform/foundation/collections.h"

namespace talvenor::peers {

namespace {

// The entry of a number: the number right-aligned in ten characters,
// filled with "0", then its status.
std::string presenceEntry(const std::string& number, const std::string& status) {
  // Numbers of ten or more characters are kept whole, not cut: '12345' becomes '0000012345'. Each
  // entry ends with ';' so entries join into one body.
  const std::string padded = number.size() < 10 ? std::string(10 - number.size(), '0') + number : number;
  return padded + status + ";";
}

// The numbers of a presence query: the "<number>:" pieces after "Type=1&".
std::vector<std::string> queriedNumbers(std::string_view target) {
  std::vector<std::string> numbers;
  // Everything before 'Type=1&' is ignored, and the 7 characters skipped are that marker's length.
  // With no marker the list is empty.
  const std::size_t start = target.find("Type=1&");
  if (start == std::string_view::npos) return numbers;
  std::string_view rest = target.substr(start + 7);
  // Only pieces closed by a colon count: 'Type=1&11:22:33' yields 11 and 22, and the trailing 33
  // is dropped. Two colons in a row give an empty number.
  for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1)) {
    numbers.emplace_back(rest.substr(0, colon));
  }
  return numbers;
}

std::string contentTypeOf(const std::string& name) {
  // Matching is case-sensitive, so '.PNG' falls through to the octet-stream default.
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".jpg") || name.ends_with(".jpeg")) return "image/jpeg";
  return "application/octet-stream";
}

}  // namespace

void addPimPresenceEndpoints(serving::Routes& routes, const PeerData& data) {
  const platform::DictionaryRef pim = data.pim();
  routes.add(
      "GET", "/getonline",
      [presence = pim ? pim->objectForKey("presence").asDictionary() : nullptr](const serving::Exchange& exchange) {
        serving::Reply reply;
        reply.contentType = "text/plain; charset=utf-8";
        for (const std::string& number : queriedNumbers(exchange.request.target)) {
          // A number missing from presence, one with a non-string status, or a data set with no
          // presence dictionary reports status '0'.
          const std::string* status = presence ? presence->objectForKey(number).asString() : nullptr;
          reply.body += presenceEntry(number, status ? *status : "0");
        }
        return reply;
      });
}

void addPimShareEndpoints(serving::Routes& routes, const PeerData& data) {
  // The atomic counter is shared by every call of the upload route, so concurrent uploads get
  // distinct names: the first is uploaded_1.jpg, the next uploaded_2.jpg. The image itself is not
  // kept.
  auto uploads = std::make_shared<std::atomic<int>>(0);
  routes.add("POST", "/pimconnectopen/upload_share_image", [uploads](const serving::Exchange& exchange) {
    if (!exchange.request.field("share_image")) {
      return serving::jsonReply(platform::Dictionary::make({{"ret", 1}, {"msg", "share_image is missing"}}), exchange);
    }
    const std::string url = "{{origin}}/previews/uploaded_" + std::to_string(++*uploads) + ".jpg";
    return serving::jsonReply(
        platform::Dictionary::make({{"ret", 0}, {"result", platform::Dictionary::make({{"url", url}})}}), exchange);
  });
  for (const auto& [name, bytes] : data.previews()) {
    // Each preview gets its own route. Its bytes are captured by reference into the data, and its
    // content type is fixed from the file name when the route is added.
    routes.add("GET", "/previews/" + name, [&previewBytes = bytes, type = contentTypeOf(name)](const serving::Exchange&) {
      serving::Reply reply;
      reply.contentType = type;
      reply.body = previewBytes;
      return reply;
    });
  }
}

}  // namespace talvenor::peers
