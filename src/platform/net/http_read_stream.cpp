/*
 * Runs one HTTP exchange as a read stream whose shared State is both the client-side store and the
 * sink the transfer calls on its I/O thread. Header lines build a response that is published once
 * complete, and body bytes go into a buffer that read() drains, with the transfer paused when too
 * much is held. Every sink call and read signals one run loop source, and its callback, deliver(),
 * hands the client at most one event per run before signalling again. Settings must be made before
 * open(), which copies them into the transfer request; events need a client and at least one
 * schedule.
 */
#include "platform/net/http_read_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/net/network_errors.h"

namespace talvenor::platform {
namespace {

// Body bytes held before the exchange is paused until the client reads.
constexpr std::size_t kPauseAboveBytes = 1 << 20;
// 262144 bytes, a quarter of the 1048576-byte pause limit; the gap between the limits means a
// paused transfer resumes only after a large part of the buffer has been read.
constexpr std::size_t kResumeBelowBytes = 256 << 10;

}  // namespace

// Shared between the stream (any thread) and its transfer (I/O thread).
struct HTTPReadStream::State final : TransferSink {
  // Guards every field except bytesWritten, which is atomic.
  mutable std::mutex mutex;
  HTTPMessageRef request;
  HTTPBodyStreamRef bodyStream;
  bool persistent = false;
  std::map<std::string, Value> properties;
  TLSSettings tls;
  ProxySettings proxy;
  std::function<bool(const std::vector<Data>&)> peerCheck;

  unsigned clientEvents = 0;
  ClientCallback client;
  std::vector<std::pair<std::weak_ptr<RunLoop>, RunLoopMode>> schedules;
  // Created on the first schedule and shared by every loop and mode the stream is added to.
  std::shared_ptr<RunLoopSource> source;

  StreamStatus status = StreamStatus::NotOpen;
  std::shared_ptr<Transfer> transfer;
  std::shared_ptr<ConnectionPoolLease> poolLease;
  HTTPMessageRef building = HTTPMessage::createEmptyResponse();
  HTTPMessageRef response;  // published once complete
  std::vector<std::uint8_t> buffer;
  // Bytes before this offset have been read; buffered() counts only the rest.
  std::size_t bufferOffset = 0;
  bool paused = false;
  bool finished = false;
  ErrorRef error;
  bool openEventDue = false;
  bool bytesEventArmed = true;  // "has bytes" may be delivered
  bool endDelivered = false;
  bool errorDelivered = false;
  bool responseNoted = false;  // the request's observers heard of the response
  std::atomic<std::uint64_t> bytesWritten{0};

  std::size_t buffered() const { return buffer.size() - bufferOffset; }

  // The source is copied under the lock and signalled after it is released, so the source's
  // callback can take the mutex itself.
  void signal() {
    std::shared_ptr<RunLoopSource> s;
    {
      std::lock_guard lock(mutex);
      s = source;
    }
    if (s) s->signal();
  }

  // ---- TransferSink (I/O thread) ----
  void transferHeaderLine(const std::string& line) override {
    std::lock_guard lock(mutex);
    // Once a response is published, any later header lines are ignored.
    if (response) return;  // trailers after the body
    building->appendResponseHeaderLine(line);
    if (building->isHeaderComplete()) {
      response = building;
      // Publishing happens only on completion, so responseHeader() never returns a half-built
      // message; a status already Reading, Closed or finished is left alone.
      if (status == StreamStatus::Opening) status = StreamStatus::Open;
    }
  }

  bool transferBody(const char* data, std::size_t length) override {
    {
      std::lock_guard lock(mutex);
      // The check runs before the chunk is added, so the buffer may exceed the limit by one chunk;
      // a refused chunk is not stored, and paused lets read() resume the transfer.
      if (buffered() > kPauseAboveBytes) {
        paused = true;
        return false;
      }
      // When every byte has been read, the vector is emptied instead of growing; a partly read
      // buffer keeps its offset.
      if (bufferOffset > 0 && bufferOffset == buffer.size()) {
        buffer.clear();
        bufferOffset = 0;
      }
      buffer.insert(buffer.end(), data, data + length);
      bytesEventArmed = true;
    }
    signal();
    return true;
  }

  void transferSentBytes(std::uint64_t total) override { bytesWritten = total; }

  void transferFinished(ErrorRef failure) override {
    {
      std::lock_guard lock(mutex);
      finished = true;
      error = std::move(failure);
      // A clean finish without a complete header block still becomes an error, so a stream never
      // ends without either a response or an error.
      if (!response && !error) {
        // The connection ended before a complete header block.
        error = Error::make(std::string(kCFErrorDomainCFNetwork), kCFURLErrorNetworkConnectionLost,
                            "the connection ended before a response");
      }
    }
    signal();
  }
};

HTTPReadStream::HTTPReadStream(HTTPMessageRef request, HTTPBodyStreamRef bodyStream)
    : state_(std::make_shared<State>()) {
  state_->request = std::move(request);
  state_->bodyStream = std::move(bodyStream);
}

std::shared_ptr<HTTPReadStream> HTTPReadStream::createForHTTPRequest(HTTPMessageRef request) {
  if (!request || !request->isRequest()) return nullptr;
  HTTPBodyStreamRef body;
  // An empty body means no body stream at all.
  if (!request->body().empty()) body = HTTPBodyStream::fromData(request->body());
  return std::shared_ptr<HTTPReadStream>(new HTTPReadStream(std::move(request), std::move(body)));
}

std::shared_ptr<HTTPReadStream> HTTPReadStream::createForStreamedHTTPRequest(HTTPMessageRef request,
                                                                             HTTPBodyStreamRef bodyStream) {
  if (!request || !request->isRequest() || !bodyStream) return nullptr;
  return std::shared_ptr<HTTPReadStream>(new HTTPReadStream(std::move(request), std::move(bodyStream)));
}

HTTPReadStream::~HTTPReadStream() {
  // The source is moved out before invalidation, so no later deliver() can reach it through
  // state_.
  close();
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(state_->mutex);
    source = std::move(state_->source);
  }
  if (source) source->invalidate();
}

void HTTPReadStream::setAttemptPersistentConnection(bool attempt) {
  std::lock_guard lock(state_->mutex);
  state_->persistent = attempt;
}

bool HTTPReadStream::attemptPersistentConnection() const {
  std::lock_guard lock(state_->mutex);
  return state_->persistent;
}

void HTTPReadStream::setProperty(const std::string& name, Value value) {
  std::lock_guard lock(state_->mutex);
  if (value.isAbsent()) {
    state_->properties.erase(name);
  } else {
    state_->properties[name] = std::move(value);
  }
}

Value HTTPReadStream::property(const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->properties.find(name);
  return it == state_->properties.end() ? Value() : it->second;
}

void HTTPReadStream::setTLSSettings(TLSSettings settings) {
  std::lock_guard lock(state_->mutex);
  state_->tls = std::move(settings);
}

void HTTPReadStream::setProxy(ProxySettings proxy) {
  std::lock_guard lock(state_->mutex);
  state_->proxy = std::move(proxy);
}

void HTTPReadStream::setPeerCheck(std::function<bool(const std::vector<Data>& chain)> check) {
  std::lock_guard lock(state_->mutex);
  state_->peerCheck = std::move(check);
}

void HTTPReadStream::setClient(unsigned events, ClientCallback callback) {
  std::lock_guard lock(state_->mutex);
  // With an empty callback the mask becomes 0.
  state_->clientEvents = callback ? events : 0;
  state_->client = std::move(callback);
}

void HTTPReadStream::scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode) {
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [scheduled, scheduledMode] : state_->schedules) {
      // A loop and mode pair already present is ignored, so scheduling twice does not add the
      // source twice.
      if (scheduled.lock() == loop && scheduledMode == mode) return;
    }
    state_->schedules.emplace_back(loop, mode);
    if (!state_->source) {
      std::weak_ptr<HTTPReadStream> weakSelf = weak_from_this();
      // The source holds only a weak reference, so it does not keep the stream alive.
      state_->source = RunLoopSource::create([weakSelf] {
        if (auto self = weakSelf.lock()) self->deliver();
      });
    }
    source = state_->source;
  }
  loop->addSource(source, mode);
  // Whatever arrived while unscheduled is delivered now.
  source->signal();
}

void HTTPReadStream::unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode) {
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(state_->mutex);
    auto& schedules = state_->schedules;
    auto it = std::find_if(schedules.begin(), schedules.end(),
                           [&](const auto& entry) { return entry.first.lock() == loop && entry.second == mode; });
    if (it == schedules.end()) return;
    schedules.erase(it);
    source = state_->source;
  }
  if (source) loop->removeSource(source, mode);
}

bool HTTPReadStream::open() {
  TransferRequest request;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->status != StreamStatus::NotOpen) return false;
    const HTTPMessage& message = *state_->request;
    request.url = message.requestURL();
    request.method = message.requestMethod();
    request.httpVersion1_0 = message.version() == kHTTPVersion1_0;
    request.headers = message.headerLines();
    request.body = state_->bodyStream;
    request.tls = state_->tls;
    request.proxy = state_->proxy;
    request.peerCheck = state_->peerCheck;
    if (state_->persistent) {
      // Streams share a pool exactly when their custom properties agree.
      std::string pool = "stream";
      // std::map iterates in name order, so equal property sets always build the same key: one
      // property "a" gives "stream\na=" followed by its value's description.
      for (const auto& [name, value] : state_->properties) pool += "\n" + name + "=" + value.description();
      request.connectionPool = pool;
      // The lease is taken only for persistent streams, before the transfer starts.
      state_->poolLease = ConnectionPoolLease::acquire(pool);
    }
    state_->status = StreamStatus::Opening;
    // The first deliver() turns this into OpenCompleted.
    state_->openEventDue = true;
  }
  // state_ is handed over as the sink, and its methods take the mutex, so the transfer is started
  // with the mutex released.
  auto transfer = Transfer::start(std::move(request), state_);
  {
    std::lock_guard lock(state_->mutex);
    state_->transfer = std::move(transfer);
  }
  state_->signal();
  return true;
}

long HTTPReadStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  std::shared_ptr<Transfer> toResume;
  long count = 0;
  {
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    // Reading before open() or after close() returns -1.
    if (s.status == StreamStatus::Closed || s.status == StreamStatus::NotOpen) return -1;
    std::size_t available = s.buffered();
    if (available == 0) {
      if (s.finished && s.error) {
        s.status = StreamStatus::Error;
        return -1;
      }
      // An empty buffer gives 0 whether or not the exchange is over; only a finished exchange also
      // moves the status to AtEnd.
      if (s.finished) s.status = StreamStatus::AtEnd;
      return 0;
    }
    std::size_t n = std::min(available, maxLength);
    std::memcpy(buffer, s.buffer.data() + s.bufferOffset, n);
    s.bufferOffset += n;
    count = static_cast<long>(n);
    if (s.status == StreamStatus::Opening || s.status == StreamStatus::Open) s.status = StreamStatus::Reading;
    // Reading re-arms "has bytes", and lets a paused exchange go on.
    s.bytesEventArmed = true;
    // Example: 300 KiB buffered and paused; a read of 64 KiB leaves 236 KiB, below 256 KiB, so the
    // transfer resumes, outside the lock.
    if (s.paused && s.buffered() < kResumeBelowBytes) {
      s.paused = false;
      toResume = s.transfer;
    }
  }
  if (toResume) toResume->resume();
  // The signal lets deliver() send the re-armed "has bytes" event if bytes remain.
  state_->signal();
  return count;
}

bool HTTPReadStream::hasBytesAvailable() const {
  std::lock_guard lock(state_->mutex);
  return state_->buffered() > 0;
}

void HTTPReadStream::close() {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->status == StreamStatus::Closed) return;
    state_->status = StreamStatus::Closed;
    transfer = std::move(state_->transfer);
  }
  if (transfer) transfer->cancel();
}

StreamStatus HTTPReadStream::status() const {
  std::lock_guard lock(state_->mutex);
  const State& s = *state_;
  if (s.status == StreamStatus::Closed || s.status == StreamStatus::NotOpen) return s.status;
  // A finished exchange whose buffer has been drained reports Error or AtEnd, even before read()
  // has seen the end.
  if (s.finished && s.buffered() == 0) return s.error ? StreamStatus::Error : StreamStatus::AtEnd;
  return s.status;
}

ErrorRef HTTPReadStream::error() const {
  std::lock_guard lock(state_->mutex);
  return state_->error;
}

HTTPMessageRef HTTPReadStream::responseHeader() const {
  std::lock_guard lock(state_->mutex);
  return state_->response;
}

std::uint64_t HTTPReadStream::requestBytesWrittenCount() const { return state_->bytesWritten; }

void HTTPReadStream::deliver() {
  auto self = shared_from_this();  // the client may release the stream
  StreamEvent event = StreamEvent::None;
  ClientCallback client;
  HTTPMessageRef noteRequest, noteResponse;
  {
    std::lock_guard lock(state_->mutex);
    // Observers are told once, outside the lock, before the client's event, and even when no
    // client is set.
    if (state_->response && !state_->responseNoted) {
      state_->responseNoted = true;
      noteRequest = state_->request;
      noteResponse = state_->response;
    }
  }
  if (noteRequest) noteRequest->notifyResponseObservers(*noteResponse);
  {
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    // Without a client nothing is consumed; due events wait until a later signal.
    if (!s.client || s.status == StreamStatus::Closed || s.status == StreamStatus::NotOpen) return;
    bool bytesDue = s.buffered() > 0 && s.bytesEventArmed;
    // Only one event per call, in this priority order: open, bytes, error, end. Error and end wait
    // until the buffer is empty.
    if (s.openEventDue) {
      s.openEventDue = false;
      event = StreamEvent::OpenCompleted;
    } else if (bytesDue) {
      s.bytesEventArmed = false;
      event = StreamEvent::HasBytesAvailable;
    } else if (s.finished && s.error && !s.errorDelivered && s.buffered() == 0) {
      s.errorDelivered = true;
      event = StreamEvent::ErrorOccurred;
    } else if (s.finished && !s.error && !s.endDelivered && s.buffered() == 0) {
      s.endDelivered = true;
      event = StreamEvent::EndEncountered;
    }
    if (event == StreamEvent::None) return;
    // An event outside the mask is still consumed, since its flag was already cleared, so it is
    // never delivered later.
    if (!(s.clientEvents & static_cast<unsigned>(event))) {
      event = StreamEvent::None;
    } else {
      client = s.client;
    }
  }
  // The callback runs without the lock, so it may call read() or close() on the stream.
  if (client) client(*this, event);
  // More may be due (an open event was followed by bytes, for instance).
  state_->signal();
}

}  // namespace talvenor::platform
