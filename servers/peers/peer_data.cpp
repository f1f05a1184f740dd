#include "peers/peer_data.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/collections.h"
#include "routing/routes.h"

namespace talvenor::peers {

namespace {

bool readFile(const std::string& path, std::string* text) {
  // Binary mode keeps the bytes unchanged, which the zip packages and preview pictures need; it
  // fails only when the file cannot be opened.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// The JSON dictionary in the file; nullptr and `error` set when the file
// cannot be read or holds no dictionary.
platform::DictionaryRef readDictionary(const std::string& path, std::string* error) {
  std::string text;
  if (!readFile(path, &text)) {
    *error = "cannot read " + path;
    return nullptr;
  }
  // Text that does not parse, or parses to something other than a dictionary, gives nullptr and
  // the "not a JSON dictionary" error.
  platform::DictionaryRef dictionary = serving::parseJson(text).asDictionary();
  if (!dictionary) *error = path + " is not a JSON dictionary";
  return dictionary;
}

}  // namespace

std::unique_ptr<PeerData> PeerData::load(const std::string& dataDir, const std::string& generatedDir,
                                         std::string* error) {
  platform::DictionaryRef openApi = readDictionary(dataDir + "/pim/openapi.json", error);
  if (!openApi) return nullptr;
  std::unique_ptr<PeerData> data(new PeerData());
  openApi->forEach([&data](const std::string& call, const platform::Value& reply) {
    const std::string* text = reply.asString();
    // A string reply is kept as its bare text, so "true" is served as true rather than as a quoted
    // string; any other value is written back out as JSON text.
    data->openApiReplies_.emplace_back(call, text ? *text : serving::jsonText(reply));
  });
  // The || chain stops at the first failing step, leaving `error` as that step set it.
  if (!data->loadScriptPackages(dataDir, generatedDir, error) || !loadFolder(dataDir + "/pim/web", data->webPages_, error) ||
      !loadFolder(dataDir + "/pim/previews", data->previews_, error)) {
    return nullptr;
  }
  data->tribu_ = loadTribu(dataDir, error);
  if (!data->tribu_) return nullptr;
  data->pim_ = loadPim(dataDir, error);
  if (!data->pim_) return nullptr;
  data->pimPolicy_ = readDictionary(dataDir + "/pim_policy.json", error);
  if (!data->pimPolicy_) return nullptr;
  data->chirp_ = readDictionary(dataDir + "/chirp.json", error);
  if (!data->chirp_) return nullptr;
  data->tribuRest_ = readDictionary(dataDir + "/tribu_rest.json", error);
  if (!data->tribuRest_) return nullptr;
  data->iraveziChirp_ = readDictionary(dataDir + "/iravezi_chirp.json", error);
  if (!data->iraveziChirp_) return nullptr;
  return data;
}

platform::DictionaryRef PeerData::loadPim(const std::string& dataDir, std::string* error) {
  return readDictionary(dataDir + "/pim.json", error);
}

platform::DictionaryRef PeerData::loadTribu(const std::string& dataDir, std::string* error) {
  return readDictionary(dataDir + "/tribu.json", error);
}

bool PeerData::loadFolder(const std::string& path, std::map<std::string, std::string>& files, std::string* error) {
  const std::filesystem::path folder = path;
  std::error_code failure;
  // The folder is not descended into and non-regular entries are skipped; a missing folder sets
  // failure, so the load fails.
  for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
    if (!entry.is_regular_file()) continue;
    std::string text;
    if (!readFile(entry.path().string(), &text)) {
      *error = "cannot read " + entry.path().string();
      return false;
    }
    // Files are keyed by bare file name.
    files[entry.path().filename().string()] = std::move(text);
  }
  if (failure) *error = "cannot read " + folder.string();
  return !failure;
}

bool PeerData::loadScriptPackages(const std::string& dataDir, const std::string& generatedDir, std::string* error) {
  const std::string path = dataDir + "/pim/bizup.json";
  platform::DictionaryRef offers = readDictionary(path, error);
  if (!offers) return false;
  bool loaded = true;
  offers->forEach([&](const std::string& business, const platform::Value& offer) {
    // forEach cannot stop early, so the flag makes every offer after the first failure a no-op.
    if (!loaded) return;
    const platform::DictionaryRef fields = offer.asDictionary();
    const std::string* name = fields ? fields->objectForKey("package").asString() : nullptr;
    const platform::Value& version = fields ? fields->objectForKey("version") : platform::Value();
    ScriptPackage package;
    // A name with "/" is refused, so the zip path stays directly inside pim/packages; a version
    // that is not a number fails the same way.
    if (!name || name->find('/') != std::string::npos || !version.isNumber()) {
      *error = path + ": the offer for " + business + " needs a package name and a version";
      loaded = false;
      return;
    }
    package.version = version.asNumber()->longLongValue();
    package.name = *name;
    // With generatedDir "/gen" and name "app.zip" this reads "/gen/pim/packages/app.zip".
    const std::string zipPath = generatedDir + "/pim/packages/" + *name;
    if (!readFile(zipPath, &package.bytes)) {
      *error = "cannot read " + zipPath + " (made by the build's package signer)";
      loaded = false;
      return;
    }
    scriptPackages_[business] = std::move(package);
  });
  return loaded;
}

}  // namespace talvenor::peers
