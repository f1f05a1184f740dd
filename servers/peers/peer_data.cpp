#include "peers/peer_data.h"

#include <fstream>
#include <sstream>

#include "routing/routes.h"

namespace talvenor::peers {

namespace {

bool readFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

}  // namespace

std::unique_ptr<PeerData> PeerData::load(const std::string& dataDir, std::string* error) {
  const std::string path = dataDir + "/pim/openapi.json";
  std::string text;
  if (!readFile(path, &text)) {
    *error = "cannot read " + path;
    return nullptr;
  }
  platform::DictionaryRef openApi = serving::parseJson(text).asDictionary();
  if (!openApi) {
    *error = path + " is not a JSON dictionary";
    return nullptr;
  }
  std::unique_ptr<PeerData> data(new PeerData());
  data->openApi_ = std::move(openApi);
  return data;
}

std::optional<std::string> PeerData::openApiReply(const std::string& call) const {
  const platform::Value& reply = openApi_->objectForKey(call);
  if (reply.isAbsent()) return std::nullopt;
  if (const std::string* text = reply.asString()) return *text;
  return serving::jsonText(reply);
}

}  // namespace talvenor::peers
