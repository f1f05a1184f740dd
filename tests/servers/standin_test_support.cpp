#include "standin_test_support.h"

#include <minizip/unzip.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/collections.h"
#include "standin/routes.h"

namespace talvenor::standin::testing {

namespace {

// Form encoding as the application writes it: every byte outside
// [A-Za-z0-9._-] as %XX.
std::string formEscaped(const std::string& text) {
  // Each byte outside the set becomes '%' and two uppercase hex digits, c >> 4 then c & 15: a
  // space, 0x20, gives "%20"; since c is unsigned, each byte of a multibyte character is escaped
  // on its own.
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

void StandinTest::SetUp() {
  std::string error;
  server_ = StandinServer::start(options_, &error);
  ASSERT_NE(server_, nullptr) << error;
  // The client is made after the start because only then is the port known.
  client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  // Keep-alive reuses one connection across a test's requests, and no-delay sends small requests
  // at once.
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);
}

void StandinTest::TearDown() {
  // The client is released before the stop; the stop is skipped when the start failed.
  client_.reset();
  if (server_) server_->stop();
}

httplib::Result StandinTest::postForm(const std::string& path, const Fields& fields) {
  std::string body;
  for (const auto& [key, value] : fields) {
    if (!body.empty()) body += '&';
    // Keys and values are both escaped, and pairs are joined with '&'.
    body += formEscaped(key) + "=" + formEscaped(value);
  }
  return client_->Post(path, body, "application/x-www-form-urlencoded; charset=utf-8");
}

platform::Value StandinTest::json(const httplib::Result& result) {
  if (!result) {
    ADD_FAILURE() << "exchange failed: " << httplib::to_string(result.error());
    // Records the failure with httplib's error text and returns an empty value so the test can go
    // on.
    return {};
  }
  platform::Value value = parseJson(result->body);
  // A bare value or unparseable body counts as a failure but is still returned to the caller.
  if (!value.isDictionary() && !value.isArray()) ADD_FAILURE() << "not JSON: " << result->body;
  return value;
}

std::vector<ZipEntry> unzipAll(const std::string& zipBytes) {
  // minizip reads files; the bytes go through a temporary one.
  const std::string folder = makeTemporaryFolder();
  const std::string path = folder + "/package.zip";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before unzOpen64 reads it.
  std::ofstream(path, std::ios::binary) << zipBytes;
  std::vector<ZipEntry> entries;
  unzFile zip = unzOpen64(path.c_str());
  // Bytes minizip cannot open give an empty list; the folder is removed either way.
  if (zip == nullptr) {
    std::filesystem::remove_all(folder);
    return entries;
  }
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info{};
    // An entry whose info or opening fails ends the walk, keeping the entries read so far.
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    ZipEntry entry{name, {}};
    char buffer[4096];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) entry.content.append(buffer, read);
    unzCloseCurrentFile(zip);
    entries.push_back(std::move(entry));
  }
  unzClose(zip);
  std::filesystem::remove_all(folder);
  return entries;
}

std::string makeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "standin-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place and creates the folder; on failure the result is an empty
  // string.
  const char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::string(made) : std::string();
}

// Each step is a key for a dictionary or a decimal index for an array, e.g. {"album", "0"}; a
// missing key or out-of-range index gives an empty value, and stoul throws on a step that is not a
// number.
platform::Value at(const platform::Value& root, std::initializer_list<std::string> path) {
  platform::Value current = root;
  for (const std::string& step : path) {
    if (auto dictionary = current.asDictionary()) {
      current = dictionary->objectForKey(step);
    } else if (auto array = current.asArray()) {
      const size_t index = std::stoul(step);
      if (index >= array->count()) return {};
      current = array->objectAtIndex(index);
    } else {
      return {};
    }
  }
  return current;
}

size_t countOf(const platform::Value& value) {
  auto array = value.asArray();
  // Zero for anything that is not an array, including an empty value.
  return array ? array->count() : 0;
}

}  // namespace talvenor::standin::testing
