// Drives an HTTP read stream from the main run loop the way the request
// engine does: schedules it in the default mode, reads every
// "has bytes available" in 16 KB pieces and records the events it saw.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/net/http_read_stream.h"

namespace talvenor::test {

struct StreamReader {
  platform::HTTPReadStreamRef stream;
  std::string body;
  std::vector<platform::StreamEvent> events;
  bool ended = false;
  bool failed = false;
  bool calledOffMainThread = false;

  explicit StreamReader(platform::HTTPReadStreamRef s, bool schedule = true) : stream(std::move(s)) {
    stream->setClient(platform::streamEvents({platform::StreamEvent::HasBytesAvailable,
                                                  platform::StreamEvent::ErrorOccurred,
                                                  platform::StreamEvent::EndEncountered}),
                      [this](platform::HTTPReadStream& st, platform::StreamEvent event) {
                        if (!platform::RunLoop::current()->isMain()) calledOffMainThread = true;
                        events.push_back(event);
                        if (event == platform::StreamEvent::HasBytesAvailable) {
                          std::uint8_t chunk[16384];
                          long n = st.read(chunk, sizeof chunk);
                          if (n > 0) body.append(reinterpret_cast<char*>(chunk), static_cast<std::size_t>(n));
                        } else if (event == platform::StreamEvent::EndEncountered) {
                          ended = true;
                        } else if (event == platform::StreamEvent::ErrorOccurred) {
                          failed = true;
                        }
                      });
    if (schedule) this->schedule();
  }
  ~StreamReader() {
    stream->setClient(0, {});
    stream->close();
  }
  void schedule() { stream->scheduleWithRunLoop(platform::RunLoop::main(), platform::kDefaultRunLoopMode); }
  void unschedule() { stream->unscheduleFromRunLoop(platform::RunLoop::main(), platform::kDefaultRunLoopMode); }
  bool done() const { return ended || failed; }
};

}  // namespace talvenor::test
