// The catalogue's request road at volume: 1,000 GETs of a 20 KB JSON reply
// labelled "text/html" from the stand-in on loopback, 8 in flight, through
// an operation manager whose success blocks run on the main thread, beside
// libcurl's multi interface with 8 kept-alive connections decoding the same
// replies with the codecs' strict JSON decoder. Both sides check every
// reply the same way (status 200 where libcurl sees it, the decoded object
// whole) and count completions, so neither can finish early or pass a
// broken reply.
//
// Both sides run under the application's heap setting (printed as
// "heap"), as the application does.
//
// Run by hand: bench_operation_manager --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true. Compare the median real times
// of BM_OperationManager and BM_CurlMultiDecode (target: within 1.5x).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "codec/json/json_decoder.h"
#include "httpclient/HcHTTPRequestOperationManager.h"
#include "platform/foundation/run_loop.h"
#include "standin/standin_server.h"

namespace talvenor {
namespace {

constexpr int kRequests = 1000;
constexpr int kInFlight = 8;
constexpr const char* kReplyPath = "/bench/catalogue.ashx";
// Long enough for a slow machine; a run that takes longer has failed.
constexpr double kDeadlineSeconds = 300;

constexpr int kReplyEntries = 230;

// A catalogue-like JSON object of about 20 KB.
std::string twentyKilobyteReply() {
  std::string out = R"({"status":1,"info":"获取成功","data":[)";
  for (int i = 0; i < kReplyEntries; ++i) {
    if (i) out += ',';
    out += R"({"typeID":")" + std::to_string(1000 + i) + R"(","ShowName":"会计从业资格（)" + std::to_string(2010 + i % 5) +
           R"(年）历年真题","TikuNum":)" + std::to_string(i * 37 % 1000) + "}";
  }
  return out + "]}";
}

// Whether a decoded reply is the whole catalogue object: both sides judge
// their replies by this.
bool isWholeReply(const platform::Value& object) {
  const auto dictionary = object.asDictionary();
  if (!dictionary || dictionary->objectForKey("status").integerValue() != 1) return false;
  const auto entries = dictionary->objectForKey("data").asArray();
  return entries && entries->count() == static_cast<std::size_t>(kReplyEntries) &&
         entries->objectAtIndex(kReplyEntries - 1).asDictionary();
}

// The stand-in answering the reply, started once for the whole run.
class ReplyHost final {
 public:
  static ReplyHost& shared() {
    static ReplyHost* host = new ReplyHost();
    return *host;
  }
  const std::string& error() const { return error_; }
  std::string url() const { return server_ ? server_->origin() + kReplyPath : std::string(); }

 private:
  ReplyHost() {
    platform::RunLoop::setUpMainThread();
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error_);
    if (!server_) return;
    standin::Knob knob;
    knob.method = "GET";
    knob.pathPrefix = kReplyPath;
    knob.reply = standin::CannedReply{200, "text/html", twentyKilobyteReply()};
    server_->knobs().add(knob);
  }
  std::unique_ptr<standin::StandinServer> server_;
  std::string error_;
};

bool serveMainLoopUntil(const int& done, int target) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadlineSeconds);
  auto loop = platform::RunLoop::main();
  while (done < target) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    loop->runOnce(platform::kDefaultRunLoopMode, 0.005);
  }
  return true;
}

void BM_OperationManager(benchmark::State& state) {
  auto& host = ReplyHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  for (auto _ : state) {
    auto manager = HcHTTPRequestOperationManager::manager();
    manager->responseSerializer()->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
    manager->operationQueue()->setMaxConcurrentOperationCount(kInFlight);
    int finished = 0;
    int decoded = 0;
    for (int i = 0; i < kRequests; ++i) {
      manager->GET(
          host.url(), platform::Value(),
          [&](const std::shared_ptr<HcHTTPRequestOperation>& operation, const platform::Value& object) {
            ++finished;
            const auto response = operation->HTTPResponse();
            if (response && response->statusCode() == 200 && isWholeReply(object)) ++decoded;
          },
          [&](const std::shared_ptr<HcHTTPRequestOperation>&, const platform::ErrorRef&) { ++finished; });
    }
    if (!serveMainLoopUntil(finished, kRequests)) return state.SkipWithError("the requests did not all finish");
    if (decoded != kRequests) return state.SkipWithError("a reply failed or did not decode");
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_OperationManager)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t appendBody(char* data, size_t size, size_t count, void* context) {
  static_cast<std::string*>(context)->append(data, size * count);
  return size * count;
}

void BM_CurlMultiDecode(benchmark::State& state) {
  auto& host = ReplyHost::shared();
  if (!host.error().empty()) return state.SkipWithError(host.error().c_str());
  const std::string url = host.url();
  for (auto _ : state) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(kInFlight));
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(kInFlight));
    std::vector<CURL*> handles(kInFlight);
    std::vector<std::string> bodies(kInFlight);
    int started = 0;
    int decoded = 0;
    auto launch = [&](int slot) {
      bodies[static_cast<std::size_t>(slot)].clear();
      CURL* easy = handles[static_cast<std::size_t>(slot)];
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[static_cast<std::size_t>(slot)]);
      curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<std::intptr_t>(slot)));
      curl_multi_add_handle(multi, easy);
      ++started;
    };
    for (int slot = 0; slot < kInFlight; ++slot) {
      handles[static_cast<std::size_t>(slot)] = curl_easy_init();
      launch(slot);
    }
    JSONDecoder decoder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadlineSeconds);
    // Counted by completions: the transfers started in a pass where none
    // was running must still be waited for.
    int completed = 0;
    while (completed < kRequests && std::chrono::steady_clock::now() < deadline) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        ++completed;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        char* slotText = nullptr;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &slotText);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const int slot = static_cast<int>(reinterpret_cast<std::intptr_t>(slotText));
        curl_multi_remove_handle(multi, easy);
        const std::string& body = bodies[static_cast<std::size_t>(slot)];
        if (result == CURLE_OK && status == 200 && isWholeReply(decoder.objectWithUTF8String(body.data(), body.size()))) {
          ++decoded;
        }
        if (started < kRequests) launch(slot);
      }
      if (completed < kRequests) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (CURL* easy : handles) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    if (completed != kRequests) return state.SkipWithError("the transfers did not all complete");
    if (decoded != kRequests) return state.SkipWithError("a reply did not decode");
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CurlMultiDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvenor
