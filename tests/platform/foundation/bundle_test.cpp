/*
 * Checks how Bundle finds resources, reads its info and strings tables, and lets the process-wide
 * main bundle be pointed at another folder. The first test reads the test host's own main bundle.
 * The fixture tests open a bundle folder that SetUp fills with empty files in the sandbox's
 * documents directory, then query it. A test that moves the main bundle path puts the old path
 * back before it ends, because later tests expect the host bundle.
 */
#include "platform/foundation/bundle.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

TEST(BundleTest, MainBundleInfoDictionary) {
  auto bundle = Bundle::mainBundle();
  for (std::string_view key : {kCFBundleDisplayNameKey, kCFBundleNameKey, kCFBundleShortVersionStringKey,
                               kCFBundleVersionKey, kCFBundleIdentifierKey}) {
    // Each key must be present and hold a string; the streamed key names the one that failed.
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey(key).isString()) << key;
  }
  EXPECT_EQ(bundle->bundleIdentifier(), "com.talvenor.exam");
  // With no directory given, a resource resolves directly under resourcePath.
  EXPECT_EQ(bundle->pathForResource("Info", "plist"), bundle->resourcePath() + "/Info.plist");
}

class BundleResourceTest : public talvenor::testing::SandboxTest {
 protected:
  void SetUp() override {
    root_ = sandbox().documents() + "/Fixture.bundle";
    auto& fm = FileManager::defaultManager();
    ASSERT_TRUE(fm.createDirectoryAtPath(root_ + "/sub", true));
    // The files are empty because only their names matter: two .cer files give
    // pathsForResourcesOfType two hits, sub/inner.png tests directory lookup, and noext is a name
    // with no type.
    for (const char* name : {"choose.html", "onclick.plist", "a.cer", "b.cer", "sub/inner.png", "noext"}) {
      ASSERT_TRUE(fm.createFileAtPath(root_ + "/" + name, nullptr));
    }
  }
  std::string root_;
};

TEST_F(BundleResourceTest, PathForResourceByNameAndType) {
  auto bundle = Bundle::bundleWithPath(root_);
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    const char* type;
    const char* directory;
    std::optional<std::string> expected;
  };
  // A leading dot in the type is accepted, and a name may carry its own extension with an empty
  // type. inner.png is found only when "sub" is named, so the search does not descend into
  // subfolders. An empty name matches nothing.
  const Case cases[] = {
      {"choose", "html", "", root_ + "/choose.html"},
      {"choose", ".html", "", root_ + "/choose.html"},
      {"choose.html", "", "", root_ + "/choose.html"},
      {"noext", "", "", root_ + "/noext"},
      {"inner", "png", "sub", root_ + "/sub/inner.png"},
      {"inner", "png", "", std::nullopt},
      {"missing", "html", "", std::nullopt},
      {"", "html", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bundle->pathForResource(c.name, c.type, c.directory), c.expected) << c.name << "." << c.type;
  }
  // The vector is compared in order, so the paths are expected sorted by name.
  EXPECT_EQ(bundle->pathsForResourcesOfType("cer"),
            (std::vector<std::string>{root_ + "/a.cer", root_ + "/b.cer"}));
  // The fixture has no Info.plist, so its info dictionary is empty and it has no identifier.
  EXPECT_TRUE(bundle->infoDictionary()->empty());
  EXPECT_EQ(bundle->bundleIdentifier(), std::nullopt);
  // A path to a plain file yields no bundle.
  EXPECT_EQ(Bundle::bundleWithPath(root_ + "/choose.html"), nullptr);
}

TEST_F(BundleResourceTest, LocalizedStringsFallBackToTheValueThenTheKey) {
  // The table argument "HcNetworking" finds this file by its name plus ".strings".
  ASSERT_TRUE(writePropertyListFile(Value(Dictionary::make({{"Cancel", Value("\u53d6\u6d88")}})),
                                    root_ + "/HcNetworking.strings", true));
  auto bundle = Bundle::bundleWithPath(root_);
  struct Case {
    const char* key;
    const char* value;
    const char* table;
    const char* expected;
  };
  // Lookup order: a hit in the table wins, then a non-empty value argument, then the key itself.
  const Case cases[] = {
      {"Cancel", "", "HcNetworking", "\u53d6\u6d88"},
      {"Missing", "Fallback", "HcNetworking", "Fallback"},
      {"Missing", "", "HcNetworking", "Missing"},
      {"Cancel", "", "", "Cancel"},  // no default table here
      {"Cancel", "", "NoSuchTable", "Cancel"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key << " " << c.table;
  }
  EXPECT_EQ(bundle->localizedInfoDictionary(), bundle->infoDictionary());
}

TEST_F(BundleResourceTest, MainBundlePathCanBeMovedAtRunTime) {
  ASSERT_TRUE(writePropertyListFile(Value(Dictionary::make({{"CFBundleIdentifier", Value("test.bundle")}})),
                                    root_ + "/Info.plist", true));
  auto original = Bundle::mainBundle()->bundlePath();
  // After the move, mainBundle() reads the Info.plist written above and resolves resources under
  // root_.
  Bundle::setMainBundlePath(root_);
  EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "test.bundle");
  EXPECT_TRUE(Bundle::mainBundle()->pathForResource("onclick", "plist"));
  // Restoring the path here still runs if an EXPECT above fails, since EXPECT does not abort the
  // test; an ASSERT before it would skip the restore.
  Bundle::setMainBundlePath(original);
  EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.talvenor.exam");
}

}  // namespace
}  // namespace talvenor::platform
