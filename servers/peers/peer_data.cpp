#include "peers/peer_data.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/collections.h"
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
  openApi->forEach([&data](const std::string& call, const platform::Value& reply) {
    const std::string* text = reply.asString();
    data->openApiReplies_.emplace_back(call, text ? *text : serving::jsonText(reply));
  });
  return data;
}

}  // namespace talvenor::peers
