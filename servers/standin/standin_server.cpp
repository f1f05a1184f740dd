#include "standin/standin_server.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>

#include "standin/accounts.h"
#include "standin/online_questions.h"
#include "standin/packaging/bank_package.h"
#include "standin/routes.h"
#include "standin/service_data.h"
#include "standin/static_files.h"

namespace talvenor::standin {

std::string defaultDataDir() { return TALVENOR_STANDIN_DATA_DIR; }
std::string defaultGeneratedDir() { return TALVENOR_STANDIN_GENERATED_DIR; }

// The error_code overload yields no files instead of throwing when the folder is missing. Sorting
// puts the files in name order, so "first file holding an id wins" is deterministic.
std::vector<std::string> defaultBankSqlFiles() {
  std::vector<std::string> files;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(TALVENOR_STANDIN_BANK_SQL_DIR, failed)) {
    if (entry.path().extension() == ".sql") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

StandinServer::StandinServer() = default;

StandinServer::~StandinServer() = default;

std::unique_ptr<StandinServer> StandinServer::start(const StandinOptions& options, std::string* error) {
  std::unique_ptr<StandinServer> server(new StandinServer());
  // `load` has already set `error`, so the remaining steps are simply skipped.
  server->data_ = ServiceData::load(options.dataDir, error);
  if (!server->data_) return nullptr;
  server->onlineQuestions_ = OnlineQuestions::load(
      options.bankSqlFiles, options.dataDir + "/admin/question/answer_sheets.txt", error);
  if (!server->onlineQuestions_) return nullptr;
  Routes routes;
  // The admin and bank-service endpoints both receive this one Accounts, so a sign-up through one
  // is seen by the other.
  server->accounts_ = std::make_unique<Accounts>();
  addAdminEndpoints(routes, *server->data_, *server->onlineQuestions_, *server->accounts_);
  addBankServiceEndpoints(routes, *server->data_, *server->accounts_);
  addWebSiteEndpoints(routes, *server->data_);
  addEbookEndpoints(routes, *server->data_);
  addStoreEndpoints(routes, *server->data_);
  // Test-supplied roots come before the generated packages.
  server->packageRoots_ = options.extraPackageRoots;
  server->packageRoots_.push_back(options.generatedDir + "/packages");
  server->nextPackageRoot_ = options.generatedDir + "/packages-next";
  server->webRoots_ = {options.generatedDir + "/web", options.dataDir + "/web"};
  // The cover and no-picture endpoints take the web roots, so those must be set first.
  addCoverEndpoint(routes, server->webRoots_);
  addNoPictureEndpoints(routes, server->webRoots_);

  // The raw pointer stays valid when the unique_ptr is moved out. `server_`, declared last, is
  // destroyed first, before the roots and `published_` that `fileFor` reads.
  const StandinServer* self = server.get();
  server->server_ = serving::RoutedServer::start(
      options.host, options.port, std::move(routes),
      [self](const Exchange& exchange) { return self->fileFor(exchange); }, error);
  if (!server->server_) return nullptr;
  return server;
}

bool StandinServer::publishNextVersion(const std::string& bankId) {
  std::error_code failed;
  // The id must be a single path component ("../x" and ".." are refused), and it must have a
  // folder under packages-next.
  if (bankId.empty() || bankId.find('/') != std::string::npos || bankId == "." || bankId == ".." ||
      !std::filesystem::is_directory(std::filesystem::path(nextPackageRoot_) / bankId, failed)) {
    return false;
  }
  std::lock_guard guard(publishedLock_);
  published_.insert(bankId);
  return true;
}

void StandinServer::withdrawNextVersions() {
  std::lock_guard guard(publishedLock_);
  published_.clear();
}

bool StandinServer::serveListOnce(const std::string& bankId, const std::string& listText, std::string* error,
                                  const std::string& packageName) {
  if (bankId.empty() || bankId.find('/') != std::string::npos || bankId == "." || bankId == "..") {
    if (error) *error = "no bank id: " + bankId;
    return false;
  }
  // The package is made as a file (the packer's way) and served from memory.
  static std::atomic<unsigned> made{0};
  const std::filesystem::path zipPath = std::filesystem::temp_directory_path() /
                                        ("standin-list-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(made.fetch_add(1)) + ".zip");
  const auto* bytes = reinterpret_cast<const uint8_t*>(listText.data());
  const bool written = writeOneEntryZip(zipPath.string(), {bytes, listText.size()}, error);
  std::vector<uint8_t> package;
  const bool read = written && readFileBytes(zipPath.string(), &package);
  // A failed write may still have left a partial file behind.
  std::error_code ignored;
  // The file is removed whether or not the write succeeded.
  std::filesystem::remove(zipPath, ignored);
  if (!written) return false;
  if (!read) {
    if (error) *error = "cannot read back " + zipPath.string();
    return false;
  }
  Knob knob;
  knob.method = "GET";
  // For bank "12" with the default name, this gives "/12/update.xml._.zip".
  knob.pathPrefix = "/" + bankId + "/" + packageName;
  knob.reply = CannedReply{200, "application/zip", std::string(package.begin(), package.end())};
  // One request only; later requests reach the bank's own list.
  knob.times = 1;
  knobs().add(std::move(knob));
  return true;
}

bool StandinServer::servesNextVersion(const std::string& path) const {
  // "/<bank id>/..."
  const std::size_t end = path.find('/', 1);
  if (path.empty() || path[0] != '/' || end == std::string::npos) return false;
  std::lock_guard guard(publishedLock_);
  return published_.count(path.substr(1, end - 1)) > 0;
}

Reply StandinServer::fileFor(const Exchange& exchange) const {
  const RecordedRequest& request = exchange.request;
  if (request.method == "GET" || request.method == "HEAD") {
    // When the next version lacks the file, this falls through to the current packages.
    if (servesNextVersion(request.path)) {
      if (auto file = fileReply({nextPackageRoot_}, request.path)) return std::move(*file);
    }
    if (auto file = fileReply(packageRoots_, request.path)) return std::move(*file);
    if (auto page = fileReply(webRoots_, request.path)) return std::move(*page);
  }
  // Reached by methods other than GET and HEAD, and by paths with no file under any root.
  return serving::notFound();
}

}  // namespace talvenor::standin
