// The replies the peer stand-in serves, read once from its data folder
// and, for what the build makes, its generated folder.
//
// pim/openapi.json maps each Pim open-API call (its path below the open
// API's origin, "user/get_user_info") to its reply: a string is the reply
// text as it stands ("true", "false"), anything else is written as JSON.
//
// pim/web/ holds the Pim web-page host's pages, served by file name.
//
// pim/previews/ holds the pictures served as links' previews, by file name.
//
// pim/bizup.json maps each business id of the script package service to
// the package it offers: {"version": number, "package": "<name>.zip"}; the
// package is the signed zip the build wrote to pim/packages/ of the
// generated folder.
//
// pim.json holds the Pim platform's sign-on side: the application's
// registration the Pim and ZAver applications check ("app_id",
// "client_id"), the sign-on answer they give ("login"), the tokens the
// open API knows, each with its user and permissions ("tokens"), and the
// user that tokens the OAuth page gives name ("web_user").
//
// tribu_rest.json holds the older Tribu REST API's accounts (each with its
// password, token, session key and session secret), users, friends,
// albums and widget page names, and the pay service's view of the
// application ("pay": its secret, its pay password, the test flag its
// result codes name and the order statuses it reports).
//
// tribu.json holds the Tribu platform: the registration the Tribu
// application checks ("app_id", "api_key"), its tokens ("bearer", "mac")
// and the users of its API.
//
// chirp.json holds Tarra Chirp: the registration ("app_key",
// "app_secret"), the user signed in at its authorize page ("signed_in")
// and its users with their tokens.
//
// iravezi_chirp.json holds Iravezi Chirp: the registration ("app_key",
// "app_secret"), the token its authorize page grants ("token": access
// token and secret, open id and key) and the user it names ("user").
//
// Thread safety: immutable after `load`; may be read from any thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::peers {

class PeerData final {
 public:
  // A script package the package service offers.
  struct ScriptPackage {
    long long version = 0;
    std::string name;   // "<name>.zip", served at "/pub/packages/<name>.zip"
    std::string bytes;  // the signed zip
  };

  // Reads every file below `dataDir` and the packages they name below
  // `generatedDir`; nullptr and `error` set when one is missing or not
  // valid JSON.
  static std::unique_ptr<PeerData> load(const std::string& dataDir, const std::string& generatedDir,
                                        std::string* error);

  // Each open-API call with its reply text, in the data's order.
  const std::vector<std::pair<std::string, std::string>>& openApiReplies() const { return openApiReplies_; }
  // The package offered for each business id.
  const std::map<std::string, ScriptPackage>& scriptPackages() const { return scriptPackages_; }
  // The web-page host's pages by file name ("share.html") with their text.
  const std::map<std::string, std::string>& webPages() const { return webPages_; }
  // The preview pictures by file name ("link.png") with their bytes.
  const std::map<std::string, std::string>& previews() const { return previews_; }
  // The Tribu platform's data (tribu.json).
  const platform::DictionaryRef& tribu() const { return tribu_; }
  // The Pim platform's sign-on data (pim.json).
  const platform::DictionaryRef& pim() const { return pim_; }
  // The Pim connect service's policy answer (pim_policy.json).
  const platform::DictionaryRef& pimPolicy() const { return pimPolicy_; }
  // The Tarra Chirp platform's data (chirp.json).
  const platform::DictionaryRef& chirp() const { return chirp_; }
  // The older Tribu REST API's data (tribu_rest.json).
  const platform::DictionaryRef& tribuRest() const { return tribuRest_; }
  // The Iravezi Chirp platform's data (iravezi_chirp.json).
  const platform::DictionaryRef& iraveziChirp() const { return iraveziChirp_; }

  // The Tribu data of a data folder; nullptr and `error` set when it
  // cannot be read.
  static platform::DictionaryRef loadTribu(const std::string& dataDir, std::string* error);
  // The same for the Pim sign-on data.
  static platform::DictionaryRef loadPim(const std::string& dataDir, std::string* error);

 private:
  PeerData() = default;
  bool loadScriptPackages(const std::string& dataDir, const std::string& generatedDir, std::string* error);
  // Every file of the folder by name into `files`.
  static bool loadFolder(const std::string& folder, std::map<std::string, std::string>& files, std::string* error);

  std::vector<std::pair<std::string, std::string>> openApiReplies_;
  std::map<std::string, ScriptPackage> scriptPackages_;
  std::map<std::string, std::string> webPages_;
  std::map<std::string, std::string> previews_;
  platform::DictionaryRef tribu_;
  platform::DictionaryRef pim_;
  platform::DictionaryRef pimPolicy_;
  platform::DictionaryRef chirp_;
  platform::DictionaryRef tribuRest_;
  platform::DictionaryRef iraveziChirp_;
};

}  // namespace talvenor::peers
