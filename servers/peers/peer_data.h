// The replies the peer stand-in serves, read once from its data folder.
//
// pim/openapi.json maps each Pim open-API call (its path below the open
// API's origin, "user/get_user_info") to its reply: a string is the reply
// text as it stands ("true", "false"), anything else is written as JSON.
//
// Thread safety: immutable after `load`; may be read from any thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvenor::peers {

class PeerData final {
 public:
  // Reads every file below `dataDir`; nullptr and `error` set when one is
  // missing or not valid JSON.
  static std::unique_ptr<PeerData> load(const std::string& dataDir, std::string* error);

  // Each open-API call with its reply text, in the data's order.
  const std::vector<std::pair<std::string, std::string>>& openApiReplies() const { return openApiReplies_; }

 private:
  PeerData() = default;

  std::vector<std::pair<std::string, std::string>> openApiReplies_;
};

}  // namespace talvenor::peers
