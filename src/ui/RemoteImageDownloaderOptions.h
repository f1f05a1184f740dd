// The option bits of an image download, and the shapes of the blocks that
// report its progress and its result.
//
// Thread safety: plain definitions.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/ui/image.h"

namespace talvenor {

namespace RemoteImageDownloaderOptions {
inline constexpr unsigned LowPriority = 1;            // carried along; nothing reads it
inline constexpr unsigned ProgressiveDownload = 2;    // decode and report partial images
inline constexpr unsigned UseURLCache = 4;            // use the protocol's cache policy instead of reloading
inline constexpr unsigned IgnoreCachedResponse = 8;   // a reply from the URL cache gives no image
inline constexpr unsigned ContinueInBackground = 16;  // hold a background task while downloading
inline constexpr unsigned HandleCookies = 32;         // send and store cookies
inline constexpr unsigned AllowInvalidSSLCertificates = 64;
}  // namespace RemoteImageDownloaderOptions

// Bytes received so far and the expected total (0, or -1 before the
// response, when unknown).
using RemoteImageDownloaderProgressBlock = std::function<void(long long receivedSize, long long expectedSize)>;
// An image (partial while finished is false) with the downloaded bytes, or
// an error; all empty when a cached reply was to be ignored.
using RemoteImageDownloaderCompletedBlock =
    std::function<void(std::shared_ptr<platform::Image> image, std::shared_ptr<const platform::Data> data,
                       platform::ErrorRef error, bool finished)>;
using RemoteImageNoParamsBlock = std::function<void()>;

// The domain of the error for a body that is not an image.
inline constexpr const char* kRemoteImageErrorDomain = "RemoteImageErrorDomain";

}  // namespace talvenor
