/*
 * Fetches one reply synchronously with a byte cap. get hands a CappedCollector to a URL
 * connection, schedules the connection in a private run-loop mode, and runs the calling thread's
 * loop in that mode until the collector reports done. It returns the body only for a 2xx reply
 * that stayed within the cap.
 */
#include "sdk/PimApi/JsPackageFetch.h"

#include <cstdlib>
#include <memory>

#include "platform/foundation/run_loop.h"
#include "Tools/share/StrictNumber.h"
#include "platform/net/url_connection.h"

namespace talvenor {

namespace {

// A private mode name, so sources scheduled only for other modes do not run while get waits.
constexpr char kFetchMode[] = "JsPackageFetchMode";

// Collects one reply and stops it as soon as it passes the cap.
class CappedCollector final : public platform::URLConnectionDelegate {
 public:
  explicit CappedCollector(std::uint64_t maxBytes) : maxBytes_(maxBytes) {}

  // An announced length above the cap stops the load before any body arrives, while an unknown
  // length (-1) is left to the per-chunk check. A response that is not HTTP leaves status 0, which
  // result() later refuses.
  void connectionDidReceiveResponse(platform::URLConnection& connection,
                                    const platform::URLResponseRef& response) override {
    const auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
    status_ = http ? http->statusCode() : 0;
    body_.clear();
    const long long expected = response ? response->expectedContentLength() : -1;
    if (expected > 0 && static_cast<std::uint64_t>(expected) > maxBytes_) stop(connection);
  }
  void connectionDidReceiveData(platform::URLConnection& connection, const platform::Data& data) override {
    // With a cap of 100, 90 bytes already held plus a 20-byte chunk gives 110, so the load stops
    // and none of that chunk is kept.
    if (body_.size() + data.size() > maxBytes_) {
      stop(connection);
      return;
    }
    body_.insert(body_.end(), data.begin(), data.end());
  }
  void connectionDidFinishLoading(platform::URLConnection&) override { finish(true); }
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef&) override { finish(false); }

  bool done() const { return done_; }
  // The body when the load succeeded with a 2xx status within the cap.
  std::optional<platform::Data> result() {
    if (!succeeded_ || status_ < 200 || status_ > 299) return std::nullopt;
    return std::move(body_);
  }

 private:
  void stop(platform::URLConnection& connection) {
    connection.cancel();
    finish(false);
  }
  void finish(bool succeeded) {
    succeeded_ = succeeded;
    done_ = true;
  }

  const std::uint64_t maxBytes_;
  platform::Data body_;
  int status_ = 0;
  bool succeeded_ = false;
  bool done_ = false;
};

}  // namespace

std::uint64_t JsPackageFetch::maxBytes() {
  const char* configured = std::getenv(kMaxBytesVariable);
  // An unset variable, or one byteCountSetting cannot read, gives the default of 16777216 bytes
  // (16 MiB).
  return configured ? byteCountSetting(configured).value_or(kDefaultMaxBytes) : kDefaultMaxBytes;
}

std::optional<platform::Data> JsPackageFetch::get(const platform::URLRequest& request, std::uint64_t maxBytes) {
  auto collector = std::make_shared<CappedCollector>(maxBytes);
  auto connection = platform::URLConnection::create(request, collector, false);
  if (!connection) return std::nullopt;
  auto loop = platform::RunLoop::current();
  // The connection is scheduled in the private mode before start(), so its callbacks arrive while
  // the loop below runs that mode.
  connection->scheduleInRunLoop(loop, kFetchMode);
  connection->start();
  while (!collector->done()) loop->runMode(kFetchMode, platform::Date::distantFuture(), true);
  return collector->result();
}

}  // namespace talvenor
