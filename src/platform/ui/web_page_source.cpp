/*
 * Reads page and script files for a web view, each through one bounded reader that stats the path,
 * refuses directories and anything over kMaximumPageBytes, reads in chunks and returns the bytes
 * made valid UTF-8. readPageSource takes only file URLs and reports failures through the caller's
 * error. readPageScript resolves a plain file name against the page's directory and drops errors,
 * giving nullopt.
 */
#include "platform/ui/web_page_source.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/utf8.h"
#include "platform/net/network_errors.h"

namespace talvenor::platform {

namespace {

// Errors go to `error` through fail; readPageScript passes null there. The size from stat rejects
// a file early, and the read loop checks the bytes actually read against the same bound.
std::optional<std::string> readBoundedFile(const std::string& path, ErrorRef* error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    fail(error, fileError(errno, FileOperation::Read, path));
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    fail(error, fileError(EISDIR, FileOperation::Read, path));
    return std::nullopt;
  }
  // A file of exactly kMaximumPageBytes passes; one byte more fails.
  if (static_cast<unsigned long long>(info.st_size) > kMaximumPageBytes) {
    fail(error, cocoaError(NSFileReadTooLargeError, "The page is too large to open.", path));
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // An open that fails after a successful stat is reported as EACCES, whatever the actual cause.
    fail(error, fileError(EACCES, FileOperation::Read, path));
    return std::nullopt;
  }
  // Read in chunks rather than into a buffer of the largest size: a page of
  // a few kilobytes then costs a few kilobytes, and a file that grew past
  // the bound since the check above is still refused.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  // read fails on the last partial chunk but gcount still holds its bytes, so the loop takes them;
  // a read that yields nothing ends it. A 100,000-byte file gives 65,536 bytes, then 34,464, then
  // zero.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaximumPageBytes) {
      fail(error, cocoaError(NSFileReadTooLargeError, "The page is too large to open.", path));
      return std::nullopt;
    }
  }
  return utf8::sanitized(bytes);
}

// Only letters, digits, '.', '_' and '-' pass, and not "." or ".." alone, so a name holds no '/'
// and cannot climb out of the page's directory: "lib.js" passes, "../x.js" and "a/b.js" fail.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    bool allowed = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                   ch == '_' || ch == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> readPageSource(const URL& url, ErrorRef* error) {
  if (!url.isFileURL()) {
    fail(error, makeURLError(NSURLErrorUnsupportedURL, url.absoluteString()));
    return std::nullopt;
  }
  return readBoundedFile(url.path(), error);
}

std::optional<std::string> readPageScript(const URL& pageURL, const std::string& name) {
  if (!pageURL.isFileURL() || !isPlainFileName(name)) return std::nullopt;
  return readBoundedFile(stringByAppendingPathComponent(stringByDeletingLastPathComponent(pageURL.path()), name),
                         nullptr);
}

}  // namespace talvenor::platform
