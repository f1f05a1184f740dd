/*
 * Only the lookup is overridden. A request whose absolute URL equals the script URL gets a
 * response built afresh from the bundled file on each call. Every other request, and the script
 * URL when the file cannot be read, falls through to the base URLCache.
 */
#include "sdk/PimApi/IraveziURLCache.h"

#include "platform/foundation/file_manager.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/SdkResourceBundle.h"

namespace talvenor {

namespace {

// The ordinary cache's sizes: 4 MB in memory, 20 MB on disk.
constexpr std::size_t kMemoryCapacity = 4u << 20;
constexpr std::size_t kDiskCapacity = 20u << 20;

std::optional<platform::Data> bundledScript() {
  // No resource path or an unreadable file yields nullopt.
  auto path = sdkResourcePath("jssdk", "js");
  return path ? platform::FileManager::defaultManager().contentsAtPath(*path) : std::nullopt;
}

}  // namespace

IraveziURLCache::IraveziURLCache() : platform::URLCache(kMemoryCapacity, kDiskCapacity) {}

platform::CachedURLResponseRef IraveziURLCache::cachedResponseForRequest(const platform::URLRequest& request) {
  // The match is on the whole absolute URL text, so a query or fragment added to the script URL
  // misses it.
  if (!request.url() || request.url()->absoluteString() != PimApiSettings::scriptURL()) {
    return platform::URLCache::cachedResponseForRequest(request);
  }
  auto script = bundledScript();
  if (!script) return platform::URLCache::cachedResponseForRequest(request);
  // The announced length is the file's size, and the bytes are moved into the cached response.
  auto response = std::make_shared<platform::URLResponse>(*request.url(), std::string(kScriptMIMEType),
                                                          static_cast<long long>(script->size()), std::nullopt);
  return std::make_shared<platform::CachedURLResponse>(response, std::move(*script));
}

}  // namespace talvenor
