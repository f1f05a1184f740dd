/*
 * Offers the data's script packages for download. A version check tells a client whether a newer
 * package exists for its business and where to fetch it. Each package's zip is served at its own
 * path under the packages prefix. Both kinds of route read the data's package map by reference, so
 * the data must outlive the routes.
 */
#include "platform/foundation/collections.h"
#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"

namespace talvenor::peers {

namespace {
constexpr const char* kPackagesPath = "/pub/packages/";
}  // namespace

void addPimScriptPackageEndpoints(serving::Routes& routes, const PeerData& data) {
  const auto& packages = data.scriptPackages();
  // Answers type 0 when biz is absent or unknown, or when hver is at least the offered version.
  // Because hver defaults to 0, a client that sends none is offered any known package: for version
  // 3, hver=3 gives type 0 and hver=2 gives type 1.
  routes.add("GET", "/pub/check_bizup", [&packages](const serving::Exchange& exchange) {
    const auto business = exchange.request.field("biz");
    const auto offer = business ? packages.find(*business) : packages.end();
    const long long installed = serving::integerField(exchange.request, "hver", 0);
    if (offer == packages.end() || offer->second.version <= installed) {
      return serving::jsonReply(platform::Value(platform::Dictionary::make({{"type", platform::Value(0)}})), exchange);
    }
    return serving::jsonReply(
        platform::Value(platform::Dictionary::make({
            {"type", platform::Value(1)},
            {"version", platform::Value(offer->second.version)},
            {"url", platform::Value("{{origin}}" + std::string(kPackagesPath) + offer->second.name)},
        })),
        exchange);
  });
  for (const auto& [business, package] : packages) {
    // The package is captured by reference into the data's map, not copied. Ranges are served so
    // that a download can be resumed.
    routes.add("GET", kPackagesPath + package.name, [&served = package](const serving::Exchange&) {
      serving::Reply reply;
      reply.contentType = "application/zip";
      reply.body = served.bytes;
      reply.servesRanges = true;
      return reply;
    });
  }
}

}  // namespace talvenor::peers
