#include "sandbox_failure.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"

namespace talvenor::runner {

namespace {

namespace fs = std::filesystem;

// The first folder on the way to `path`, from the root down, that is in
// fact something else (a file); empty when there is none.
std::string fileInTheWay(const std::string& path) {
  fs::path walked;
  for (const auto& part : fs::path(path)) {
    walked /= part;
    std::error_code error;
    const auto status = fs::status(walked, error);
    if (error) return "";
    if (fs::exists(status) && !fs::is_directory(status)) return walked.string();
  }
  return "";
}

// The path as the sandbox names its home: absolute, without a trailing "/".
std::string asHome(const std::string& path) {
  std::error_code error;
  std::string text = fs::absolute(fs::path(path), error).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string inLowerCase(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

std::string sandboxFailure(const std::string& home, const platform::ErrorRef& error) {
  const std::string sandbox = home.empty() ? "the temporary sandbox" : "the sandbox " + home;
  if (!error) return sandbox + " cannot be made";
  const auto cause = error->underlyingError();
  const int posixError = cause && cause->domain() == platform::NSPOSIXErrorDomain ? static_cast<int>(cause->code()) : 0;
  const std::string path = error->userInfo() ? error->userInfo()->stringForKey(platform::NSFilePathErrorKey) : "";
  if (!posixError || path.empty()) return sandbox + " cannot be made: " + inLowerCase(error->localizedDescription());
  // A file where a folder must be: creating a folder under it answers
  // ENOTDIR, creating it where it stands EEXIST.
  if (posixError == ENOTDIR || posixError == EEXIST) {
    const std::string file = fileInTheWay(path);
    if (!file.empty() && file == asHome(home)) return sandbox + " is a file, not a folder";
    if (!file.empty()) return sandbox + " cannot be made: " + file + " is a file";
  }
  return sandbox + " cannot be made: " + inLowerCase(std::strerror(posixError)) + " on " + path;
}

}  // namespace talvenor::runner
