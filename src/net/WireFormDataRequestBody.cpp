// WireFormDataRequest: the two body builders and the text encoding they
// share. Multipart names and the boundary follow WireMultipart.h.
#include <algorithm>
#include <functional>

#include "net/WireFormDataRequest.h"
#include "net/WireMultipart.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/stream.h"

namespace talvenor {

namespace {

// The default boundary handed to wireMultipartBoundary, which picks another one when contentHolds
// finds this one inside the content.
constexpr std::string_view kBoundary = "0xWiReFoRmBoUnDaRy";
// Files are scanned in 256 KiB reads (262144 bytes), so a large upload is never read into memory
// whole.
constexpr std::size_t kScanChunkSize = 262144;

// An encoding number the platform does not know falls back to UTF-8 for headers, escaping and body
// text alike.
platform::Encoding encodingOrUTF8(std::uint32_t number) {
  return platform::encodingFromNumber(number).value_or(platform::Encoding::UTF8);
}

// Whether the file holds the token, read in pieces that overlap by the
// token's length so a token across two pieces is found too.
bool fileContains(const std::string& path, std::string_view token) {
  auto input = platform::InputStream::inputStreamWithFileAtPath(path);
  input->open();
  std::vector<std::uint8_t> window;
  std::vector<std::uint8_t> chunk(kScanChunkSize);
  bool found = false;
  while (!found && input->hasBytesAvailable()) {
    const long read = input->read(chunk.data(), chunk.size());
    if (read <= 0) break;
    window.insert(window.end(), chunk.begin(), chunk.begin() + read);
    found = wireBytesContain(window.data(), window.size(), token);
    // Keeping the last token-length bytes is enough: a token split across two reads has at most
    // one byte fewer than its length in the earlier read, so it shows up whole in the next window.
    const std::size_t keep = std::min(window.size(), token.size());
    window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
  }
  input->close();
  return found;
}

}  // namespace

std::string WireFormDataRequest::encodeURL(const std::string& text) const {
  auto bytes = platform::dataUsingEncoding(text, encodingOrUTF8(stringEncoding()));
  // Text the encoding cannot hold escapes to "", so its key or value is sent empty.
  if (!bytes) return "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  // Three characters per byte is the most escaping can produce, so the string grows at most once.
  escaped.reserve(bytes->size() * 3);
  for (std::uint8_t byte : *bytes) {
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_';
    if (unreserved) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += '%';
      // The high nibble comes first: a space (0x20) becomes "%20", and "é" in UTF-8 (0xC3 0xA9)
      // becomes "%C3%A9".
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

void WireFormDataRequest::appendPostString(const std::string& text) {
  // The text is dropped silently when it cannot be encoded, leaving the body without it.
  if (auto bytes = platform::dataUsingEncoding(text, encodingOrUTF8(stringEncoding()))) appendPostData(*bytes);
}

void WireFormDataRequest::buildURLEncodedPostBody() {
  const auto files = fileData();
  // Files cannot go into a URL-encoded body, so the format is switched and multipart builds the
  // whole body instead.
  if (files && !files->empty()) {
    setPostFormat(kMultipartFormDataPostFormat);
    buildMultipartFormDataPostBody();
    return;
  }
  const std::string charset = platform::ianaCharsetName(encodingOrUTF8(stringEncoding()));
  addRequestHeader("Content-Type", platform::format("application/x-www-form-urlencoded; charset=%@", charset));

  const ValueList values = postData().value_or(ValueList{});
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The separator is left off after the last pair, so values a=1 and b=2 give "a=1&b=2".
    const char* separator = i + 1 < values.size() ? "&" : "";
    appendPostString(platform::format("%@=%@%@", encodeURL(values[i]->key), encodeURL(values[i]->value), separator));
  }
}

void WireFormDataRequest::buildMultipartFormDataPostBody() {
  const ValueList values = postData().value_or(ValueList{});
  const FileList files = fileData().value_or(FileList{});
  const auto encoding = encodingOrUTF8(stringEncoding());

  // The fixed boundary, unless some content holds it.
  const auto contentHolds = [&](std::string_view token) {
    // Values are checked in the body's encoding, the same bytes that appendPostString writes
    // later.
    for (const auto& value : values) {
      auto bytes = platform::dataUsingEncoding(value->value, encoding);
      if (bytes && wireBytesContain(bytes->data(), bytes->size(), token)) return true;
    }
    for (const auto& file : files) {
      // Files on disk are scanned in pieces from the path; in-memory parts are searched directly.
      if (file->path ? fileContains(*file->path, token)
                     : wireBytesContain(file->data.data(), file->data.size(), token)) {
        return true;
      }
    }
    return false;
  };
  const std::string boundary = wireMultipartBoundary(kBoundary, contentHolds);

  const std::string charset = platform::ianaCharsetName(encoding);
  addRequestHeader("Content-Type",
                   platform::format("multipart/form-data; charset=%@; boundary=%@", charset, boundary));

  const std::string separator = platform::format("\r\n--%@\r\n", boundary);
  // The body begins with the first delimiter; each later part is introduced by separator, whose
  // leading CRLF also ends the part before it.
  appendPostString(platform::format("--%@\r\n", boundary));

  for (std::size_t i = 0; i < values.size(); ++i) {
    appendPostString(platform::format("Content-Disposition: form-data; name=\"%@\"\r\n\r\n",
                                      wireMultipartName(values[i]->key)));
    appendPostString(values[i]->value);
    // A separator follows the last value only when file parts come after it.
    if (i + 1 < values.size() || !files.empty()) appendPostString(separator);
  }

  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = *files[i];
    appendPostString(platform::format("Content-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\n",
                                      wireMultipartName(file.key), wireMultipartName(file.fileName)));
    appendPostString(platform::format("Content-Type: %@\r\n\r\n", file.contentType));
    if (file.path) {
      // Parts on disk are appended from the path rather than loaded here.
      appendPostDataFromFile(*file.path);
    } else {
      appendPostData(file.data);
    }
    // No separator after the last file part; the closing delimiter below ends it.
    if (i + 1 < files.size()) appendPostString(separator);
  }

  // One value k=v and no files, with boundary B, give "--B\r\nContent-Disposition: form-data;
  // name=\"k\"\r\n\r\nv\r\n--B--\r\n".
  appendPostString(platform::format("\r\n--%@--\r\n", boundary));
}

}  // namespace talvenor
