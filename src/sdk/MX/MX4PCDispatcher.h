// MX4PCDispatcher: the analytics uploader. A batch of event texts becomes
// one JSON array; bodies of 256 bytes or more are gzip-compressed behind a
// 4-byte big-endian length prefix; the whole payload is enciphered with
// RC4 (MX4PCHelper) and POSTed to the collector ("/pimconnectutil/sdk",
// MX4PCUploadSettings) with "Content-Encoding" "rc4" or "rc4,gzip". Only
// status 200 counts as success; a reply flagged "rc4" is deciphered (never
// inflated) and, when it is a JSON dictionary, handed to the reply handler
// (the online configuration).
//
// Uploads run one after another on the serial queue "MX4PCHttpDispatcher",
// where the exchange blocks; the callback runs there too.
//
// Thread safety: every public method may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "sdk/MX/MX4PCStore.h"

namespace talvenor::platform {
class DispatchQueue;
}  // namespace talvenor::platform

namespace talvenor {

// What goes on the wire for one batch.
struct MX4PCUpload {
  std::string contentEncoding;  // "rc4" or "rc4,gzip"
  platform::Data body;          // the enciphered payload
};

class MX4PCDispatcher final : public MX4PCBatchSender, public std::enable_shared_from_this<MX4PCDispatcher> {
 public:
  static constexpr const char* kQueueLabel = "MX4PCHttpDispatcher";
  static constexpr std::size_t kCompressFrom = 256;
  static constexpr double kTimeoutSeconds = 10;

  // The process's uploader.
  static std::shared_ptr<MX4PCDispatcher> getInstance();
  static std::shared_ptr<MX4PCDispatcher> make();

  // "[" + the texts joined by "," + "]".
  static std::string bodyText(const std::vector<std::string>& contents);
  // The payload of a body; none when compressing or enciphering fails.
  static std::optional<MX4PCUpload> makeUpload(const std::string& body);

  // Nothing for an empty batch (the callback is not called); otherwise
  // uploads on the queue, calls back with the outcome, then hands a
  // dictionary reply to the reply handler.
  void send(std::vector<std::string> contents, std::function<void(bool sent)> callback) override;
  void sendEvent(const MX4PCStorable& event, std::function<void(bool sent)> callback);
  // The blocking exchange: true on status 200, with *reply the reply's
  // bytes (deciphered when flagged "rc4"), none for an empty body.
  bool nsRequest(const std::string& body, std::optional<platform::Data>* reply);
  void setReplyHandler(std::function<void(const platform::DictionaryRef&)> handler);
  void close() {}
  const std::shared_ptr<platform::DispatchQueue>& queue() const { return queue_; }

  MX4PCDispatcher();

 private:
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::mutex handlerMutex_;
  std::function<void(const platform::DictionaryRef&)> replyHandler_;
};

}  // namespace talvenor
