// A fresh sandbox for each store test, with the store's single instances
// (current-bank cache, per-user database, bank reader) dropped before and
// after, so no test sees another's state or files.
#pragma once

#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "support/bank_fixture.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

class StoreTest : public SandboxTest {
 protected:
  StoreTest() { dropInstances(); }
  ~StoreTest() override { dropInstances(); }

  static void dropInstances() {
    MangerCache::clearMangerCache();
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
  }

  // Stores a user record with that id; "" signs out.
  static void signIn(const std::string& userId) {
    TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value(userId)}}));
  }

  // Library/Caches[/userFolder]/downloaded/examId
  std::string bankFolder(const std::string& userFolder, const std::string& examId) const {
    std::string folder = sandbox().caches();
    if (!userFolder.empty()) folder += "/" + userFolder;
    return folder + "/downloaded/" + examId;
  }

  static bool exists(const std::string& path) { return platform::FileManager::defaultManager().fileExistsAtPath(path); }
};

}  // namespace talvenor::testing
