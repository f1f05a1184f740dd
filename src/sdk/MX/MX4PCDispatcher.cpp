/*
 * Turns batches of event texts into enciphered POST uploads and passes dictionary replies to a
 * registered handler. send hands each batch to the serial queue. There, bodyText joins the texts,
 * makeUpload compresses and enciphers them, and nsRequest does the blocking exchange and deciphers
 * the reply. The callback learns the outcome before the reply is parsed. The reply handler is read
 * under handlerMutex_, so setReplyHandler may swap it while uploads run.
 */
#include "sdk/MX/MX4PCDispatcher.h"

#include <algorithm>
#include <cctype>

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/url.h"
#include "platform/net/url_connection.h"
#include "platform/net/url_request.h"
#include "sdk/MX/MX4PCHelper.h"
#include "sdk/MX/MX4PCUploadSettings.h"

namespace talvenor {

namespace {

// The lambda takes unsigned char, so bytes above 127 never reach std::tolower as negative values.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// A function-local static, built once on the first call with initialization the language makes
// thread-safe, then shared by every later caller.
std::shared_ptr<MX4PCDispatcher> MX4PCDispatcher::getInstance() {
  static const std::shared_ptr<MX4PCDispatcher> shared = make();
  return shared;
}

// Ownership by a shared_ptr is what lets weak_from_this in send work; without it the queued task
// would find no dispatcher and return at once.
std::shared_ptr<MX4PCDispatcher> MX4PCDispatcher::make() { return std::make_shared<MX4PCDispatcher>(); }

MX4PCDispatcher::MX4PCDispatcher() : queue_(platform::DispatchQueue::create(kQueueLabel)) {}

// Texts are pasted in unchanged, so each must already be a JSON value: {"{\"x\":1}", "{\"y\":2}"}
// gives [{"x":1},{"y":2}], and an empty list gives "[]".
std::string MX4PCDispatcher::bodyText(const std::vector<std::string>& contents) {
  std::string body = "[";
  for (size_t i = 0; i < contents.size(); ++i) body += (i ? "," : "") + contents[i];
  return body + "]";
}

std::optional<MX4PCUpload> MX4PCDispatcher::makeUpload(const std::string& body) {
  MX4PCUpload upload;
  const platform::Data text(body.begin(), body.end());
  // A 255-byte body goes out uncompressed, while a 256-byte one is compressed.
  if (text.size() < kCompressFrom) {
    upload.contentEncoding = "rc4";
    upload.body = text;
  } else {
    platform::Data compressed;
    if (MX4PCHelper::GZip(text, &compressed) != 0) return std::nullopt;
    // The prefix holds the uncompressed length, most significant byte first: a 1000-byte body
    // gives 00 00 03 E8 ahead of the gzip stream.
    const auto length = static_cast<std::uint32_t>(text.size());
    upload.contentEncoding = "rc4,gzip";
    upload.body = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                   static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    upload.body.insert(upload.body.end(), compressed.begin(), compressed.end());
  }
  // Events never go out in the clear under an "rc4" label.
  if (!MX4PCHelper::ChiperRC4(upload.body)) return std::nullopt;
  return upload;
}

bool MX4PCDispatcher::nsRequest(const std::string& body, std::optional<platform::Data>* reply) {
  const auto upload = makeUpload(body);
  const auto url = platform::URL::URLWithString(MX4PCUploadSettings::current().endpoint());
  // If the body cannot be prepared or the endpoint does not parse, no request is made and the
  // result is "not sent".
  if (!upload || !url) return false;
  platform::URLRequest request(*url);
  request.setHTTPMethod("POST");
  request.setTimeoutInterval(kTimeoutSeconds);
  request.setValue("keep-alive", "Connection");
  request.setValue("json", "Content-Type");
  request.setValue(upload->contentEncoding, "Content-Encoding");
  request.setHTTPBody(upload->body);
  platform::URLResponseRef response;
  platform::ErrorRef error;
  // Blocks for up to the timeout; send calls this only on the serial queue, so uploads never
  // overlap.
  platform::Data data = platform::URLConnection::sendSynchronousRequest(request, &response, &error);
  const auto* http = dynamic_cast<const platform::HTTPURLResponse*>(response.get());
  // A transport error, a non-HTTP response or any status other than 200 is a failure, and *reply
  // is left untouched.
  if (error || http == nullptr || http->statusCode() != 200) return false;
  // An empty 200 reply counts as success with no reply, so send skips parsing.
  if (data.empty()) {
    *reply = std::nullopt;
    return true;
  }
  const auto encoding = http->valueForHTTPHeaderField("Content-Encoding");
  // The header is matched as a lowercase substring, so "RC4" and "rc4,gzip" both trigger
  // deciphering; if deciphering fails, the 200 becomes a failure.
  if (encoding && lowercase(*encoding).find("rc4") != std::string::npos && !MX4PCHelper::ChiperRC4(data)) {
    return false;
  }
  *reply = std::move(data);
  return true;
}

void MX4PCDispatcher::send(std::vector<std::string> contents, std::function<void(bool)> callback) {
  // An empty batch returns before anything is queued, so its callback never runs.
  if (contents.empty()) return;
  std::weak_ptr<MX4PCDispatcher> weakSelf = weak_from_this();
  // The task holds only a weak reference, so pending uploads do not keep a released dispatcher
  // alive.
  queue_->async([weakSelf, contents = std::move(contents), callback = std::move(callback)] {
    auto self = weakSelf.lock();
    if (!self) return;
    std::optional<platform::Data> reply;
    const bool sent = self->nsRequest(bodyText(contents), &reply);
    // The callback runs on the queue, so time spent in it delays the next queued upload.
    if (callback) callback(sent);
    if (!sent || !reply) return;
    // A reply that is not JSON, or not a dictionary, yields a null dictionary, and the handler
    // never sees it.
    const platform::DictionaryRef dictionary =
        objectFromJSONString(std::string_view(reinterpret_cast<const char*>(reply->data()), reply->size()))
            .asDictionary();
    // The handler is copied under the lock and called outside it, so a handler that calls
    // setReplyHandler does not deadlock.
    std::function<void(const platform::DictionaryRef&)> handler;
    {
      std::lock_guard lock(self->handlerMutex_);
      handler = self->replyHandler_;
    }
    if (dictionary && handler) handler(dictionary);
  });
}

void MX4PCDispatcher::sendEvent(const MX4PCStorable& event, std::function<void(bool)> callback) {
  const auto text = event.toJsonString();
  // An event that cannot be serialized is dropped, and its callback is never called.
  if (!text) return;
  send({*text}, std::move(callback));
}

void MX4PCDispatcher::setReplyHandler(std::function<void(const platform::DictionaryRef&)> handler) {
  std::lock_guard lock(handlerMutex_);
  replyHandler_ = std::move(handler);
}

}  // namespace talvenor
