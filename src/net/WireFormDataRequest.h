// WireFormDataRequest: a request that collects named form values and
// files and, just before it is sent, turns them into a POST body, either
// URL-encoded ("application/x-www-form-urlencoded") or multipart
// ("multipart/form-data"). Adding a file switches the body to multipart.
// Everything else (headers, sending, streaming the body from memory or from
// a temporary file, the method change to POST, Content-Length) is the plain
// request's work.
//
// Thread safety: the form is filled on the thread that creates the request
// and is not touched after the request starts; the body is built once, on
// the thread that runs the request (or when a queue sizes it). The four
// fields read and write as a whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/WireHTTPRequest.h"
#include "platform/foundation/value.h"

namespace talvenor {

class WireFormDataRequest final : public WireHTTPRequest {
 public:
  // The two body layouts of postFormat.
  static constexpr int kMultipartFormDataPostFormat = 0;
  static constexpr int kURLEncodedPostFormat = 1;

  // One form value: the key and the text form of the value.
  struct ValueEntry {
    std::string key;
    std::string value;
  };
  // One file part: the content is either a file path or bytes.
  struct FileEntry {
    std::optional<std::string> path;  // set for a file on disk
    platform::Data data;              // the bytes otherwise
    std::string contentType;
    std::string fileName;
    std::string key;
  };
  using ValueList = std::vector<std::shared_ptr<const ValueEntry>>;
  using FileList = std::vector<std::shared_ptr<const FileEntry>>;

  static std::shared_ptr<WireFormDataRequest> requestWithURL(std::optional<platform::URL> url);
  std::string className() const override { return "WireFormDataRequest"; }

  // ---- Filling the form ----
  // Appends a value entry; the value's text form is stored (a string stays
  // itself, a number becomes its decimal text).
  void addPostValue(const platform::Value& value, const std::string& key);
  // Removes every value entry with that key, then appends the new one.
  void setPostValue(const platform::Value& value, const std::string& key);

  // A file on disk. The file name defaults to the path's last component,
  // the content type to the MIME type for the path. A missing file (or a
  // folder) fails the request at once with code 6; the entry is kept.
  void addFile(const std::string& path, const std::string& key);
  void addFile(const std::string& path, const std::optional<std::string>& fileName,
               const std::optional<std::string>& contentType, const std::string& key);
  void setFile(const std::string& path, const std::string& key);
  void setFile(const std::string& path, const std::optional<std::string>& fileName,
               const std::optional<std::string>& contentType, const std::string& key);

  // Bytes as a file part: file name "file" and content type
  // "application/octet-stream" unless given.
  void addData(const platform::Data& data, const std::string& key);
  void addData(const platform::Data& data, const std::optional<std::string>& fileName,
               const std::optional<std::string>& contentType, const std::string& key);
  void setData(const platform::Data& data, const std::string& key);
  void setData(const platform::Data& data, const std::optional<std::string>& fileName,
               const std::optional<std::string>& contentType, const std::string& key);

  // ---- Fields ----
  // nullopt until the first value (or file) is added.
  std::optional<ValueList> postData() const;
  std::optional<FileList> fileData() const;
  int postFormat() const { return postFormat_; }
  void setPostFormat(int format) { postFormat_ = format; }
  // A platform encoding number (4 is UTF-8, the default).
  std::uint32_t stringEncoding() const { return stringEncoding_; }
  void setStringEncoding(std::uint32_t encoding) { stringEncoding_ = encoding; }

  // ---- Body ----
  // Builds the body once; the engine calls it before sending, a queue when
  // it sizes the request.
  void buildPostBody() override;
  // Encodes the text with stringEncoding and appends it to the body; text
  // the encoding cannot hold adds nothing.
  void appendPostString(const std::string& text);
  // Percent-escapes one key or value: every byte of its stringEncoding form
  // that is not an ASCII letter, digit, "-", "." or "_" becomes "%XX".
  // Text the encoding cannot hold gives "".
  std::string encodeURL(const std::string& text) const;

  std::shared_ptr<WireHTTPRequest> copyWithZone() const override;

 protected:
  explicit WireFormDataRequest(std::optional<platform::URL> url);
  std::shared_ptr<WireHTTPRequest> makeRequestOfSameClass(std::optional<platform::URL> url) const override;

 private:
  void buildURLEncodedPostBody();
  void buildMultipartFormDataPostBody();
  void appendFileEntry(std::shared_ptr<const FileEntry> entry);
  void removeFileEntries(const std::string& key);

  mutable std::mutex listsMutex_;
  std::optional<ValueList> postData_;  // guarded by listsMutex_
  std::optional<FileList> fileData_;   // guarded by listsMutex_
  std::atomic<int> postFormat_{kURLEncodedPostFormat};
  std::atomic<std::uint32_t> stringEncoding_{4};
};

using WireFormDataRequestRef = std::shared_ptr<WireFormDataRequest>;

}  // namespace talvenor
