/*
 * Tests Unity's file and network helpers against sandbox folders. These are the device-token plist
 * in caches, the followed-categories file in documents, file and folder sizes, and the skipping of
 * leftover unpack staging folders. The network check is driven by simulated reachability flags,
 * which are reset afterwards.
 */
#include <gtest/gtest.h>

#include "shell/Unity.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/net/network_reachability.h"
#include "store/TalvenorClient.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::FileManager;

class UnityFilesTest : public SandboxTest {};

// No token exists until one is saved. It is then stored under "token" in caches/deviceToken.plist.
TEST_F(UnityFilesTest, DeviceTokenFileRoundTrip) {
  EXPECT_EQ(Unity::getToken(), std::nullopt);
  Unity::saveDeviceTokenToCachePath("0a1b2c3d4e5f6071");
  EXPECT_EQ(Unity::getToken(), std::optional<std::string>("0a1b2c3d4e5f6071"));
  auto record = platform::dictionaryWithContentsOfFile(sandbox().caches() + "/deviceToken.plist");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stringForKey("token"), "0a1b2c3d4e5f6071");
}

// Saves a full list of kAttentionClassesLimit categories and expects the same count back, in a
// mutable array.
TEST_F(UnityFilesTest, FollowedCategoriesFileKeepsWhatTheCatalogueSaves) {
  EXPECT_FALSE(Unity::getAttentionClassesInfo());
  auto classes = platform::Array::make();
  for (std::size_t i = 0; i < kAttentionClassesLimit; ++i) {
    classes->addObject(platform::Dictionary::make({{"id", std::to_string(i + 1)}, {"name", "类别"}}));
  }
  Unity::saveAttentionClassesInfo(classes);
  auto read = Unity::getAttentionClassesInfo();
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->isMutable());
  EXPECT_EQ(read->count(), kAttentionClassesLimit);
  EXPECT_EQ(read->objectAtIndex(9).asDictionary()->stringForKey("id"), "10");
  read->removeLastObject();  // the catalogue edits what it reads
  EXPECT_EQ(read->count(), kAttentionClassesLimit - 1);

  // A one-byte file is not a readable list, so reading gives nothing instead of a partial array.
  FileManager::defaultManager().writeData(Data{'x'}, sandbox().documents() + "/AttentionClasses.txt", true);
  EXPECT_FALSE(Unity::getAttentionClassesInfo());
}

// folderSizeAtPath reports megabytes as a float (bytes / 1048576), so one 1048576-byte file counts
// as 1.0. A missing folder gives 0, and so does a missing file's size.
TEST_F(UnityFilesTest, FileAndFolderSizes) {
  const FileManager& files = FileManager::defaultManager();
  const std::string folder = sandbox().documents() + "/sizes";
  EXPECT_EQ(Unity::folderSizeAtPath(folder), 0.0f);
  EXPECT_EQ(Unity::fileSizeAtPath(folder + "/missing"), 0u);

  ASSERT_TRUE(files.createDirectoryAtPath(folder, true));
  ASSERT_TRUE(files.writeData(Data(1048576, 7), folder + "/one.bin", true));
  EXPECT_EQ(Unity::fileSizeAtPath(folder + "/one.bin"), 1048576u);
  EXPECT_EQ(Unity::folderSizeAtPath(folder), 1.0f);

  // A subfolder adds its own entry's size besides its files'.
  ASSERT_TRUE(files.createDirectoryAtPath(folder + "/sub", true));
  ASSERT_TRUE(files.writeData(Data(1024, 1), folder + "/sub/two.bin", true));
  // The subfolder's own entry size is read back rather than assumed, because it depends on the
  // file system.
  const std::uint64_t subEntry = Unity::fileSizeAtPath(folder + "/sub");
  EXPECT_FLOAT_EQ(Unity::folderSizeAtPath(folder),
                  static_cast<float>(static_cast<double>(1048576 + 1024 + subEntry) / 1048576.0));
}

// Folders whose names start with kUnpackStagingPrefix are skipped, so a 4 MB leftover changes
// neither total.
TEST_F(UnityFilesTest, UnpackStagingLeftoversAreNotCachedData) {
  const FileManager& files = FileManager::defaultManager();
  const std::string bank = sandbox().caches() + "/downloaded/41";
  ASSERT_TRUE(files.createDirectoryAtPath(bank, true));
  ASSERT_TRUE(files.writeData(Data(1048576, 7), bank + "/vorq_update.db", true));
  const float bankOnly = Unity::folderSizeAtPath(sandbox().caches());
  // What a process that died mid-extraction leaves behind.
  const std::string staging = bank + "/" + kUnpackStagingPrefix + "dead";
  ASSERT_TRUE(files.createDirectoryAtPath(staging, true));
  ASSERT_TRUE(files.writeData(Data(4 * 1048576, 1), staging + "/" + kPackagePartEntryName, true));
  EXPECT_FLOAT_EQ(Unity::folderSizeAtPath(sandbox().caches()), bankOnly);
  EXPECT_FLOAT_EQ(Unity::folderSizeAtPath(bank), 1.0f);
}

// Reachable alone, or together with the WWAN flag, counts as connected; no flags means no network.
TEST_F(UnityFilesTest, NetworkCheckFollowsTheProbeHostsReachability) {
  using platform::NetworkReachability;
  const struct {
    const char* name;
    platform::NetworkReachabilityFlags flags;
    bool reachable;
  } cases[] = {
      {"Wi-Fi", platform::kNetworkReachabilityFlagsReachable, true},
      {"mobile network", platform::kNetworkReachabilityFlagsReachable | platform::kNetworkReachabilityFlagsIsWWAN,
       true},
      {"no network", 0, false},
  };
  for (const auto& c : cases) {
    NetworkReachability::setSimulatedFlags(c.flags);
    EXPECT_EQ(Unity::checkTheNetWork(), c.reachable) << c.name;
  }
  // Clears the simulated flags so later tests see real reachability again.
  NetworkReachability::setSimulatedFlags(std::nullopt);
}

}  // namespace
}  // namespace talvenor::testing
