// The replies the peer stand-in serves, read once from its data folder.
//
// pim/openapi.json maps each open-API call (the path after the open API's
// base, "user/get_user_info") to its reply: a string is the reply text as
// it stands ("true", "false"), anything else is written as JSON.
//
// Thread safety: immutable after `load`; may be read from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor::peers {

class PeerData final {
 public:
  // Reads every file below `dataDir`; nullptr and `error` set when one is
  // missing or not valid JSON.
  static std::unique_ptr<PeerData> load(const std::string& dataDir, std::string* error);

  // The reply text of an open-API call, or nullopt for a call the data
  // does not know.
  std::optional<std::string> openApiReply(const std::string& call) const;

 private:
  PeerData() = default;

  platform::DictionaryRef openApi_;
};

}  // namespace talvenor::peers
