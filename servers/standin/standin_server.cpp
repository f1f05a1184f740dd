#include "standin/standin_server.h"

#include <httplib.h>

#include <cctype>

#include "standin/byte_range.h"
#include "standin/routes.h"
#include "standin/service_data.h"
#include "standin/static_files.h"

namespace talvenor::standin {

namespace {

// The header under which a multipart request's own Content-Type is kept,
// so that the body reaches the endpoints as the bytes that were sent.
constexpr const char* kHeldContentType = "X-Standin-Multipart-Content-Type";

// Bytes written per call of the content provider.
constexpr size_t kWriteChunk = 64 * 1024;

bool isPlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']') {
      return false;
    }
  }
  return true;
}

RecordedRequest record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.path = request.path;
  recorded.body = request.body;
  recorded.remotePort = request.remote_port;
  std::string contentType;
  for (const auto& [name, value] : request.headers) {
    if (name == kHeldContentType) {
      contentType = value;
      recorded.headers.emplace_back("Content-Type", value);
    } else if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
      recorded.headers.emplace_back(name, value);
    }
  }
  if (contentType.empty()) contentType = recorded.header("Content-Type");
  const auto query = request.target.find('?');
  if (query != std::string::npos) recorded.fields = parseUrlEncodedFields(request.target.substr(query + 1));
  RecordedRequest::Pairs bodyFields;
  if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
    bodyFields = parseUrlEncodedFields(request.body);
  } else if (contentType.rfind("multipart/form-data", 0) == 0) {
    bodyFields = parseMultipartFields(request.body, multipartBoundary(contentType));
  }
  recorded.fields.insert(recorded.fields.end(), bodyFields.begin(), bodyFields.end());
  return recorded;
}

Reply notFound() {
  return Reply{404, "text/html; charset=utf-8",
               "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1></body></html>\n",
               false};
}

}  // namespace

std::string defaultDataDir() { return TALVENOR_STANDIN_DATA_DIR; }
std::string defaultGeneratedDir() { return TALVENOR_STANDIN_GENERATED_DIR; }

StandinServer::StandinServer() = default;

std::unique_ptr<StandinServer> StandinServer::start(const StandinOptions& options, std::string* error) {
  std::unique_ptr<StandinServer> server(new StandinServer());
  server->data_ = ServiceData::load(options.dataDir, error);
  if (!server->data_) return nullptr;
  server->routes_ = std::make_unique<Routes>();
  addAdminEndpoints(*server->routes_, *server->data_);
  addBankServiceEndpoints(*server->routes_, *server->data_);
  addWebSiteEndpoints(*server->routes_, *server->data_);
  addEbookEndpoints(*server->routes_, *server->data_);
  addStoreEndpoints(*server->routes_, *server->data_);
  server->packageRoots_ = options.extraPackageRoots;
  server->packageRoots_.push_back(options.generatedDir + "/packages");
  server->webRoots_ = {options.generatedDir + "/web", options.dataDir + "/web"};
  addCoverEndpoint(*server->routes_, server->webRoots_);
  server->host_ = options.host;

  server->http_ = std::make_unique<httplib::Server>();
  httplib::Server& http = *server->http_;
  http.set_keep_alive_max_count(1000);
  http.set_keep_alive_timeout(5);
  // Headers and body go out in separate writes; without this, delayed
  // acknowledgements hold every small reply back by tens of milliseconds.
  http.set_tcp_nodelay(true);
  // Multipart bodies are kept whole: the Content-Type is moved aside before
  // the body is read, so the library stores the bytes instead of parsing.
  http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    const std::string contentType = request.get_header_value("Content-Type");
    if (contentType.rfind("multipart/form-data", 0) == 0) {
      auto& writable = const_cast<httplib::Request&>(request);  // the library's own, non-const request
      writable.headers.erase("Content-Type");
      writable.headers.emplace(kHeldContentType, contentType);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  StandinServer* self = server.get();
  auto handler = [self](const httplib::Request& request, httplib::Response& response) {
    self->answer(request, response);
  };
  http.Get(".*", handler);
  http.Post(".*", handler);
  http.Put(".*", handler);
  http.Delete(".*", handler);

  server->port_ = options.port == 0 ? http.bind_to_any_port(options.host) : options.port;
  if (options.port != 0 && !http.bind_to_port(options.host, options.port)) server->port_ = -1;
  if (server->port_ <= 0) {
    if (error != nullptr) *error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
    return nullptr;
  }
  server->listener_ = std::thread([self] { self->http_->listen_after_bind(); });
  return server;
}

StandinServer::~StandinServer() { stop(); }

std::string StandinServer::origin() const { return "http://" + host_ + ":" + std::to_string(port_); }

void StandinServer::stop() {
  std::lock_guard lock(stopMutex_);
  if (stopped_) return;
  stopped_ = true;
  knobs_.shutDown();
  if (http_) http_->stop();
  if (listener_.joinable()) listener_.join();
}

void StandinServer::answer(const httplib::Request& request, httplib::Response& response) {
  // Ranges are answered here, never by the library, so that a knob can
  // ignore them and the headers are exactly as built below.
  const_cast<httplib::Request&>(request).ranges.clear();  // the library's own, non-const request

  RecordedRequest recorded = record(request);
  log_.add(recorded);
  const std::optional<Knob> knob = knobs_.take(recorded.method, recorded.path);
  if (knob && knob->delay.count() > 0) knobs_.waitFor(knob->delay);

  const std::string host = request.get_header_value("Host");
  const Exchange exchange{recorded, isPlainHost(host) ? "http://" + host : origin()};
  Reply reply = knob && knob->reply ? Reply{knob->reply->status, knob->reply->contentType, knob->reply->body, false}
                                    : replyFor(exchange);
  response.status = reply.status;
  if (reply.servesRanges) {
    response.set_header("Accept-Ranges", "bytes");
    if (!(knob && knob->ignoreRange)) applyRange(request.get_header_value("Range"), reply, response);
  }
  send(std::move(reply), knob, response);
}

Reply StandinServer::replyFor(const Exchange& exchange) const {
  const RecordedRequest& request = exchange.request;
  if (const Endpoint* endpoint = routes_->find(request.method, request.path)) return (*endpoint)(exchange);
  if (request.method == "GET" || request.method == "HEAD") {
    if (auto file = fileReply(packageRoots_, request.path)) return std::move(*file);
    if (auto page = fileReply(webRoots_, request.path)) return std::move(*page);
  }
  return notFound();
}

void StandinServer::applyRange(const std::string& rangeHeader, Reply& reply, httplib::Response& response) {
  if (rangeHeader.empty()) return;
  ByteRange range;
  const size_t total = reply.body.size();
  switch (readRange(rangeHeader, total, &range)) {
    case RangeAnswer::kPartial:
      response.status = 206;
      response.set_header("Content-Range", contentRangeValue(range, total));
      reply.body = reply.body.substr(range.first, range.last - range.first + 1);
      break;
    case RangeAnswer::kUnsatisfiable:
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(total));
      reply.body.clear();
      break;
    case RangeAnswer::kWholeBody:
      break;
  }
}

void StandinServer::send(Reply reply, const std::optional<Knob>& knob, httplib::Response& response) {
  if (!knob || (!knob->dropAfterBytes && !knob->stallAfterBytes)) {
    response.set_content(reply.body, reply.contentType);
    return;
  }
  // The body goes out in pieces so that it can stop at the knob's byte.
  auto body = std::make_shared<std::string>(std::move(reply.body));
  const std::optional<size_t> dropAt = knob->dropAfterBytes;
  const std::optional<size_t> stallAt = knob->stallAfterBytes;
  KnobBoard* board = &knobs_;
  response.set_content_provider(
      body->size(), reply.contentType,
      [body, dropAt, stallAt, board](size_t offset, size_t length, httplib::DataSink& sink) {
        if (dropAt && offset >= *dropAt) return false;
        if (stallAt && offset == *stallAt) board->waitWhileStalled();
        size_t count = std::min(length, kWriteChunk);
        if (dropAt) count = std::min(count, *dropAt - offset);
        if (stallAt && offset < *stallAt) count = std::min(count, *stallAt - offset);
        return sink.write(body->data() + offset, count);
      });
}

}  // namespace talvenor::standin
