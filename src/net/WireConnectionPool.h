// The request engine's pool of persistent connections. A record names one
// connection to a host, port and scheme; a request using it writes its
// requestID into the record, and the read stream last opened on it stays
// in the record (so the network layer keeps the socket) until the next
// request takes the record or the record's keep-alive time is over.
// Streams opened for the same record carry its number as "WireStreamID",
// which is what lets the network layer reuse the socket.
//
// Thread safety: the pool and every record in it are guarded by the
// connections lock (connectionsLock()), which callers take around each use.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/net/http_read_stream.h"

namespace talvenor {

inline constexpr const char* WireStreamIDProperty = "WireStreamID";

struct WireConnectionRecord {
  long id = 0;         // the connection number
  std::string host;
  int port = 0;        // the URL's port, 0 when the URL has none
  std::string scheme;
  std::optional<long> request;          // requestID of the request using it; none while idle
  platform::HTTPReadStreamRef stream;   // the read stream last opened on it
  std::optional<platform::Date> expires;  // after which an idle record is discarded

  bool matches(const std::string& otherHost, const std::string& otherScheme, int otherPort) const {
    return host == otherHost && scheme == otherScheme && port == otherPort;
  }
};

class WireConnectionPool final {
 public:
  // The engine's single pool.
  static WireConnectionPool& shared();
  // The connections lock: guards the pool, the connection and request
  // counters, the running-request count and the shared queue's width.
  static std::recursive_mutex& connectionsLock();

  // REQUIRES for every member below: connectionsLock() held.
  std::vector<std::shared_ptr<WireConnectionRecord>>& records() { return records_; }
  void add(std::shared_ptr<WireConnectionRecord> record) { records_.push_back(std::move(record)); }
  void remove(const std::shared_ptr<WireConnectionRecord>& record);
  // The last idle record for the host, scheme and port, in pool order.
  std::shared_ptr<WireConnectionRecord> lastIdleMatch(const std::string& host, const std::string& scheme, int port) const;
  long nextConnectionNumber() { return ++connectionCounter_; }
  long nextRequestNumber() { return ++requestCounter_; }
  // Closes the streams of idle records whose time is over and drops them.
  void expire(platform::Date now);

 private:
  WireConnectionPool() = default;
  std::vector<std::shared_ptr<WireConnectionRecord>> records_;
  long connectionCounter_ = 0;
  long requestCounter_ = 0;
};

}  // namespace talvenor
