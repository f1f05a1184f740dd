// The stand-in for the maker's services: one HTTP server on loopback that
// answers every base of the application (administration service, question
// bank service, web site, e-book API, second site, store lookup, package
// host), told apart by path, from the data folder kept in the repository
// and the packages and pictures generated at build time.
//
// Tests start it in-process on an ephemeral port, point the service hosts
// at `origin()`, turn knobs, and read what it received. Connections are
// kept alive; "Range" on files is answered with 206 and "Content-Range".
//
// Thread safety: every public method may be called from any thread while
// the server's workers answer requests.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "routing/routed_server.h"
#include "standin/routes.h"

namespace talvenor::standin {

using serving::CannedReply;
using serving::Knob;
using serving::KnobBoard;
using serving::RequestLog;

class Accounts;
class OnlineQuestions;
class ServiceData;

// The folders compiled in: the repository's data folder and the build's
// generated folder (packages/ and web/).
std::string defaultDataDir();
std::string defaultGeneratedDir();
// The sample banks' SQL files, in name order (vorq_update.sql first).
std::vector<std::string> defaultBankSqlFiles();

struct StandinOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port
  std::string dataDir = defaultDataDir();
  std::string generatedDir = defaultGeneratedDir();
  // The banks whose papers and questions the administration service
  // answers online; the first file holding an id wins.
  std::vector<std::string> bankSqlFiles = defaultBankSqlFiles();
  // More folders laid out like the package host (<bank id>/<part>._.zip),
  // searched before the generated packages: tests add banks of their own.
  std::vector<std::string> extraPackageRoots;
};

class StandinServer final {
 public:
  // Loads the data, binds and starts answering: a client may connect as
  // soon as it returns. On failure (a data folder that cannot be read, a
  // port already taken) answers nullptr and sets `error`.
  static std::unique_ptr<StandinServer> start(const StandinOptions& options, std::string* error);

  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;
  // Stops the server.
  ~StandinServer();

  int port() const { return server_->port(); }
  // "http://<host>:<port>", the value to configure every service host with.
  std::string origin() const { return server_->origin(); }

  // Stops answering and closes the port (later connections are refused);
  // stalled and delayed answers end and idle kept-alive connections are
  // closed, so it returns promptly whatever the timing. Idempotent.
  void stop() { server_->stop(); }

  KnobBoard& knobs() { return server_->knobs(); }
  RequestLog& requests() { return server_->requests(); }

  // The publish knob: from now on the package host serves the bank's next
  // version (packed at build time beside the current one, see
  // standin_packer) wherever it has a file, and the current one elsewhere.
  // False when the bank has no next version.
  bool publishNextVersion(const std::string& bankId);
  // Serves the current versions again.
  void withdrawNextVersions();

  // The bad-list knob: the next request for the bank's list package
  // `packageName` ("update.xml._.zip"; "updater.xml._.zip" for a bank
  // never started) is answered with a package holding `listText` instead,
  // every later one with the bank's own list, as a host whose list was
  // broken once and then mended. False, with `error`, when the package
  // cannot be made or the bank id is no folder name.
  bool serveListOnce(const std::string& bankId, const std::string& listText, std::string* error,
                     const std::string& packageName = "update.xml._.zip");

 private:
  StandinServer();
  // A package or web file, else 404.
  Reply fileFor(const Exchange& exchange) const;
  // Whether the request path lies in a bank whose next version is served.
  bool servesNextVersion(const std::string& path) const;

  std::unique_ptr<ServiceData> data_;
  std::unique_ptr<OnlineQuestions> onlineQuestions_;
  std::unique_ptr<Accounts> accounts_;
  std::vector<std::string> packageRoots_;
  std::string nextPackageRoot_;
  mutable std::mutex publishedLock_;
  std::set<std::string> published_;  // banks whose next version is served
  std::vector<std::string> webRoots_;
  std::unique_ptr<serving::RoutedServer> server_;
};

}  // namespace talvenor::standin
