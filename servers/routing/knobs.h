// Switches tests turn on to make a stand-in server misbehave the way real
// servers and networks do: slow answers, answers that stall until the test
// lets them go on, connections dropped in the middle of a body, refusals
// with an error page, scripted replies (redirects among them), Range
// requests ignored, and bodies gzip-encoded whatever the client asked for.
//
// A knob applies to the requests whose method and path match it, for a
// number of requests or until removed; the first matching knob wins.
//
// Thread safety: KnobBoard is safe to use from any thread; the server's
// worker threads consult it while tests change it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvenor::serving {

// A whole reply given instead of the endpoint's own.
struct CannedReply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  // Headers sent besides Content-Type, such as "Location" or "Content-Range".
  std::vector<std::pair<std::string, std::string>> headers = {};
};

struct Knob {
  std::string method;      // "GET", "POST", ...; empty matches every method
  std::string pathPrefix;  // matched against the decoded path; empty matches every path
  std::chrono::milliseconds delay{0};      // wait this long before answering
  std::optional<CannedReply> reply;        // answer this instead of the endpoint
  std::optional<size_t> dropAfterBytes;    // close the connection after this many body bytes
  std::optional<size_t> stallAfterBytes;   // stop after this many body bytes until released
  bool ignoreRange = false;                // answer 200 with the whole body despite "Range"
  // Answer with the body gzip-encoded and chunked, whatever "Accept-Encoding"
  // says, ignoring "Range", as a compressing web server does.
  bool gzipBody = false;
  std::optional<int> times;                // requests it applies to; unset: until removed

  // A refusal: the status with a small HTML error page, as a failing web
  // server answers.
  static Knob errorPage(std::string pathPrefix, int status);
  // A redirect with the status (301, 302, 307...) to `location`.
  static Knob redirect(std::string pathPrefix, int status, std::string location);
};

class KnobBoard final {
 public:
  KnobBoard() = default;
  KnobBoard(const KnobBoard&) = delete;
  KnobBoard& operator=(const KnobBoard&) = delete;

  // Adds a knob; answers an id for `remove`.
  int add(Knob knob);
  void remove(int id);
  // Removes every knob and lets every stalled answer go on.
  void clear();

  // The knob that applies to this request, counting it against `times`.
  std::optional<Knob> take(const std::string& method, const std::string& path);

  // Blocks the calling worker until `releaseStalls` or `shutDown` is called.
  void waitWhileStalled();
  // Lets every answer stalled so far go on.
  void releaseStalls();
  // The number of answers waiting in `waitWhileStalled` now.
  size_t stalledCount() const;
  // Ends every stall and every delay for good (the server is stopping).
  void shutDown();
  // Waits up to `delay`, less when the server is stopping.
  void waitFor(std::chrono::milliseconds delay);

 private:
  struct Entry {
    int id;
    Knob knob;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  int nextId_ = 1;
  unsigned long releaseGeneration_ = 0;  // grows at every release
  size_t stalled_ = 0;
  bool shutDown_ = false;
};

}  // namespace talvenor::serving
