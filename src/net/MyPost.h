// MyPost: sends one form to the administration service as a
// multipart/form-data POST over the platform's URL connection, and hands
// the reply text back to its delegate with a number the caller chose, so a
// screen can tell its posts apart.
//
// Every post has its own connection and reply buffer and is answered with
// the flag it was sent with: a second post started while the first is in
// flight does not mix its reply into the first one's, and both callers
// hear back.
//
// Body: for each field, in the dictionary's order, "--" + boundary + CRLF,
// `Content-Disposition: form-data; name="<key>"`, a blank line, the value
// and CRLF; the photo forms then add one file part; the body ends with
// "--" + boundary + "--" and no line end. The boundary is kBoundary
// unless some content holds it; names are escaped (WireMultipart.h). The
// HTTP status is not examined: any completed reply is
// delivered as text (nullopt when it is not UTF-8).
//
// Thread safety: main thread only (posts start on the calling thread's
// run loop and call back on it).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
#include "platform/net/url_request.h"

namespace talvenor {

namespace platform {
class Image;
}

// The receiver of a poster's replies.
class getDataWithPostDelegate {
 public:
  virtual ~getDataWithPostDelegate() = default;
  // The reply body as text (nullopt when it is not valid UTF-8) and the
  // flag the post was sent with.
  virtual void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) = 0;
  // The post failed in transit; the error itself is not passed on.
  virtual void getDataWithPostFromServerFailed(int flag) = 0;
};

class MyPost final : public std::enable_shared_from_this<MyPost> {
 public:
  // The boundary parameter; every delimiter line is "--" followed by it.
  static constexpr const char* kBoundary = "--vendipo888888";
  static constexpr double kFormTimeout = 60;   // seconds, the plain form
  static constexpr double kPhotoTimeout = 10;  // seconds, the photo forms

  static std::shared_ptr<MyPost> create() { return std::shared_ptr<MyPost>(new MyPost()); }
  ~MyPost();
  MyPost(const MyPost&) = delete;
  MyPost& operator=(const MyPost&) = delete;

  // Not retained.
  std::shared_ptr<getDataWithPostDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<getDataWithPostDelegate>& delegate) { delegate_ = delegate; }
  // The flag of the post started last.
  int curFlag() const { return curFlag_; }
  void setCurFlag(int flag) { curFlag_ = flag; }

  // Posts the fields.
  void postByValueToServerWithRequestURL(const std::string& url, const platform::DictionaryRef& body, int flag);
  // Posts the fields and a picture as JPEG (quality 0.5) named
  // "myPic.<ext>", of type "image/<ext>".
  void postByValueToServerWithRequestURL(const std::string& url, const platform::DictionaryRef& body,
                                         const std::string& photoKey, const platform::Image& photo,
                                         const std::string& ext, int flag);
  // Posts the fields and a file: named after the file's name up to its
  // first ".", of type "image/" + the text after its last ".".
  void postByValueToServerWithRequestURL(const std::string& url, const platform::DictionaryRef& body,
                                         const std::string& photoKey, const std::string& photoPath, int flag);

  // A body as sent, with the boundary it uses: kBoundary, unless a value
  // or the file holds it (WireMultipart.h).
  struct FormBody {
    platform::Data bytes;
    std::string boundary;
  };
  // The body of the plain form. Field names are escaped as WireMultipart.h
  // says.
  static FormBody formBody(const platform::DictionaryRef& fields);
  // The body with one file part after the fields.
  static FormBody formBodyWithFile(const platform::DictionaryRef& fields, const std::string& fileKey,
                                   const std::string& fileName, const std::string& type,
                                   const platform::Data& content);

  // How many posts are in flight.
  std::size_t postsInFlight() const { return exchanges_.size(); }

 private:
  class Exchange;
  MyPost() = default;

  void send(const std::string& url, FormBody body, double timeout, int flag);
  // Called by an exchange when it has ended (after the delegate heard).
  void exchangeEnded(const Exchange* exchange);

  std::weak_ptr<getDataWithPostDelegate> delegate_;
  int curFlag_ = 0;
  std::map<const Exchange*, std::shared_ptr<Exchange>> exchanges_;  // posts in flight
};

}  // namespace talvenor
