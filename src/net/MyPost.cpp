/*
 * Builds multipart/form-data bodies and sends each one as a POST on its own Exchange, which is
 * kept in exchanges_ under its own address. The Exchange is the connection's delegate: it gathers
 * the reply bytes, tells the poster's current delegate the result with the flag it was created
 * with, then calls exchangeEnded. exchangeEnded takes the Exchange out of the map but keeps it
 * alive until a later run-loop turn. A URL that cannot be loaded is reported as a failure on a
 * later turn. The destructor cancels every Exchange so that no report follows.
 */
#include "net/MyPost.h"

#include "net/WireMultipart.h"
#include "platform/foundation/background_work.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/utf8.h"
#include "platform/net/url_connection.h"
#include "platform/ui/image.h"

namespace talvenor {

namespace {

// Compression quality given to ImageJPEGRepresentation, used only by the overload that takes an
// Image.
constexpr double kJPEGQuality = 0.5;

// Appends the characters of text with no terminator; every textual piece of a body goes through
// here.
void append(platform::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

// Whether a field's text or the file holds the token.
bool contentHolds(const platform::DictionaryRef& fields, const platform::Data* file, std::string_view token) {
  // The file is checked first, then every field formatted with "%@" exactly as startBody writes
  // it, so the boundary test sees the bytes that will be sent; once held is true the || skips
  // further scans, though forEach still visits each field.
  bool held = file && wireBytesContain(file->data(), file->size(), token);
  if (fields) {
    fields->forEach([&](const std::string&, const platform::Value& value) {
      const std::string text = platform::format("%@", value);
      held = held || wireBytesContain(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), token);
    });
  }
  return held;
}

// Picks the boundary and writes one part per field, but leaves the closing delimiter off so a
// caller can add a file part first; with null fields the body has a boundary and no bytes yet.
MyPost::FormBody startBody(const platform::DictionaryRef& fields, const platform::Data* file) {
  MyPost::FormBody body;
  // The predicate answers whether a candidate occurs in any value or in the file; kBoundary is
  // kept unless it occurs there.
  body.boundary = wireMultipartBoundary(MyPost::kBoundary, [&](std::string_view candidate) {
    return contentHolds(fields, file, candidate);
  });
  if (!fields) return body;
  fields->forEach([&](const std::string& key, const platform::Value& value) {
    append(body.bytes, platform::format("--%@\r\n", body.boundary));
    // Only the key is escaped with wireMultipartName; the value goes after the blank line
    // unescaped.
    append(body.bytes, platform::format("Content-Disposition: form-data; name=\"%@\"", wireMultipartName(key)));
    append(body.bytes, "\r\n\r\n");
    // Written with the same "%@" formatting that contentHolds scanned, so a boundary found free
    // there stays free here.
    append(body.bytes, platform::format("%@", value));
    append(body.bytes, "\r\n");
  });
  return body;
}

void appendClosingDelimiter(MyPost::FormBody& body) {
  // No CRLF follows the closing delimiter.
  append(body.bytes, platform::format("--%@--", body.boundary));
}

}  // namespace

// One post: its connection, its reply buffer and its flag. It is the
// connection's delegate and reports to the poster's delegate of the moment.
class MyPost::Exchange final : public platform::URLConnectionDelegate {
 public:
  // The owner is held weakly so an Exchange never keeps its poster alive; the poster's map owns
  // the Exchange.
  Exchange(std::weak_ptr<MyPost> owner, int flag) : owner_(std::move(owner)), flag_(flag) {}

  void start(const platform::URLRequest& request, const std::shared_ptr<Exchange>& self) {
    // The Exchange passes itself as the connection's delegate; a null connection means the request
    // could not be started, which started() reports to send.
    myConnection_ = platform::URLConnection::create(request, self, true);
    // A post on its way counts as work in flight, as the other request
    // kinds do, so a virtual clock waits for its reply instead of running
    // on to its time-out.
    if (myConnection_) inFlight_.emplace();
  }
  bool started() const { return myConnection_ != nullptr; }
  // Drops the connection and the in-flight scope without going through end, so neither the
  // delegate nor exchangeEnded hears from a cancelled post; the destructor relies on this.
  void cancel() {
    if (myConnection_) myConnection_->cancel();
    myConnection_.reset();
    inFlight_.reset();
  }

  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef&) override {
    // A second response (after a redirect) starts the body again.
    myData_.clear();
  }
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override {
    myData_.insert(myData_.end(), data.begin(), data.end());
  }
  void connectionDidFinishLoading(platform::URLConnection&) override {
    // The whole buffer is checked at once; reply bytes that are not valid UTF-8 give nullopt
    // rather than partial text.
    std::string text(myData_.begin(), myData_.end());
    std::optional<std::string> reply;
    if (platform::utf8::isValid(text)) reply = std::move(text);
    // Reports flag_, the flag of this post, not curFlag_, so two posts in flight are each answered
    // with their own flag.
    end([&](getDataWithPostDelegate& delegate) { delegate.getDataWithPostFromServer(reply, flag_); });
  }
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef&) override {
    end([&](getDataWithPostDelegate& delegate) { delegate.getDataWithPostFromServerFailed(flag_); });
  }

 private:
  template <typename Report>
  void end(Report report) {
    // The owner is locked before the state is cleared; if the poster is gone the state is still
    // cleared and nothing is reported.
    std::shared_ptr<MyPost> owner = owner_.lock();
    myConnection_.reset();
    inFlight_.reset();
    myData_.clear();
    if (!owner) return;
    if (std::shared_ptr<getDataWithPostDelegate> delegate = owner->delegate()) report(*delegate);
    owner->exchangeEnded(this);  // may destroy this exchange: last
  }

  std::weak_ptr<MyPost> owner_;
  const int flag_;
  std::shared_ptr<platform::URLConnection> myConnection_;
  // Engaged only while a connection exists; reset on end and on cancel.
  std::optional<platform::BackgroundWork::Scope> inFlight_;
  platform::Data myData_;
};

MyPost::~MyPost() {
  // The delegate must hear nothing from a poster that is gone.
  for (auto& [key, exchange] : exchanges_) exchange->cancel();
}

// Example with one field a=1 and boundary B: "--B\r\nContent-Disposition: form-data;
// name=\"a\"\r\n\r\n1\r\n--B--".
MyPost::FormBody MyPost::formBody(const platform::DictionaryRef& fields) {
  FormBody body = startBody(fields, nullptr);
  appendClosingDelimiter(body);
  return body;
}

MyPost::FormBody MyPost::formBodyWithFile(const platform::DictionaryRef& fields, const std::string& fileKey,
                                          const std::string& fileName, const std::string& type,
                                          const platform::Data& content) {
  // The file content is passed so the boundary is also checked against the file's bytes.
  FormBody body = startBody(fields, &content);
  append(body.bytes, platform::format("--%@\r\n", body.boundary));
  append(body.bytes, platform::format("Content-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\n",
                                      wireMultipartName(fileKey), wireMultipartName(fileName)));
  // The type is escaped and placed after "image/", so this part always declares an image type
  // whatever type is passed.
  append(body.bytes, platform::format("Content-Type: image/%@\r\n", wireMultipartName(type)));
  append(body.bytes, "\r\n");
  // The file's bytes are copied as they are, between the blank line and the closing CRLF.
  body.bytes.insert(body.bytes.end(), content.begin(), content.end());
  append(body.bytes, "\r\n");
  appendClosingDelimiter(body);
  return body;
}

void MyPost::postByValueToServerWithRequestURL(const std::string& url, const platform::DictionaryRef& body,
                                               int flag) {
  // curFlag_ only records the last flag started; the reply carries the flag held by its own
  // Exchange.
  curFlag_ = flag;
  send(url, formBody(body), kFormTimeout, flag);
}

void MyPost::postByValueToServerWithRequestURL(const std::string& url, const platform::DictionaryRef& body,
                                               const std::string& photoKey, const platform::Image& photo,
                                               const std::string& ext, int flag) {
  curFlag_ = flag;
  // An image that cannot be encoded gives empty Data, and an empty file part is still sent.
  const platform::Data jpeg = platform::ImageJPEGRepresentation(photo, kJPEGQuality).value_or(platform::Data{});
  // For ext "png" the file name is "myPic.png" and the part's type "image/png".
  send(url, formBodyWithFile(body, photoKey, "myPic." + ext, ext, jpeg), kPhotoTimeout, flag);
}

void MyPost::postByValueToServerWithRequestURL(const std::string& url, const platform::DictionaryRef& body,
                                               const std::string& photoKey, const std::string& photoPath,
                                               int flag) {
  curFlag_ = flag;
  const std::string fileName = platform::lastPathComponent(photoPath);
  // Example: path "/a/b/shot.v2.jpg" gives fileName "shot.v2.jpg", name "shot" (up to the first
  // dot) and type "jpg" (after the last dot); with no dot the name is the whole file name and the
  // type is empty.
  const std::string name = fileName.substr(0, fileName.find('.'));
  const std::size_t lastDot = fileName.rfind('.');
  const std::string type = lastDot == std::string::npos ? std::string() : fileName.substr(lastDot + 1);
  // A file that cannot be read gives empty Data, so the post still goes out with an empty file
  // part.
  const platform::Data content = platform::FileManager::defaultManager().contentsAtPath(photoPath).value_or(platform::Data{});
  send(url, formBodyWithFile(body, photoKey, name, type, content), kPhotoTimeout, flag);
}

void MyPost::send(const std::string& url, FormBody body, double timeout, int flag) {
  platform::URLRequest request(platform::URL::URLWithString(url), platform::URLRequestCachePolicy::UseProtocolCachePolicy,
                               timeout);
  // Cookies are neither sent nor stored for these posts.
  request.setHTTPShouldHandleCookies(false);
  request.setHTTPMethod("POST");
  request.setValue(platform::format("multipart/form-data; boundary=%@", body.boundary), "Content-Type");
  // The length is taken from the bytes before they are moved into the request.
  request.setValue(platform::format("%d", static_cast<int>(body.bytes.size())), "Content-Length");
  request.setHTTPBody(std::move(body.bytes));

  auto exchange = std::make_shared<Exchange>(weak_from_this(), flag);
  // Registered before start so that the map already holds the Exchange when any report calls
  // exchangeEnded.
  exchanges_[exchange.get()] = exchange;
  exchange->start(request, exchange);
  if (!exchange->started()) {
    // A URL the connection cannot load fails like a post that failed in
    // transit, on a later turn of the loop as a connection would.
    const std::weak_ptr<MyPost> weakSelf = weak_from_this();
    const Exchange* key = exchange.get();
    // The raw pointer is used only as a map key; the map keeps the Exchange alive until
    // exchangeEnded erases it.
    platform::RunLoop::current()->perform([weakSelf, key, flag] {
      std::shared_ptr<MyPost> self = weakSelf.lock();
      if (!self) return;
      if (auto delegate = self->delegate()) delegate->getDataWithPostFromServerFailed(flag);
      self->exchangeEnded(key);
    });
  }
}

void MyPost::exchangeEnded(const Exchange* exchange) {
  // Keep the exchange alive until its report has unwound.
  auto found = exchanges_.find(exchange);
  // An address that is no longer in the map is ignored, so ending twice does nothing.
  if (found == exchanges_.end()) return;
  std::shared_ptr<Exchange> keep = std::move(found->second);
  exchanges_.erase(found);
  // The lambda holds the last reference, so the Exchange is destroyed on a later loop turn, after
  // the calling end() has returned.
  platform::RunLoop::current()->perform([keep] {});
}

}  // namespace talvenor
