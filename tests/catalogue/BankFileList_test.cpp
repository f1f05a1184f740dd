// The file list of a bank package read by position (version, then path),
// defensively: only `file` elements count, entries without both attributes
// or with paths that leave the bank folder are skipped; and the comparison
// of two lists by path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/BankFileList.h"
#include "catalogue/BankUpdateScan.h"

namespace talvenor::testing {
namespace {

// Wraps the given entries in an XML declaration and a root element with no attributes.
std::string listOf(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + body + "</root>"; }

TEST(BankFileListTest, ReadsEntriesByPositionAndSkipsWhatCannotBeAPart) {
  struct Case {
    const char* name;
    std::string text;
    // nullopt means the text cannot be read as a list at all; an empty vector means a root with no
    // usable entry.
    std::optional<std::vector<BankFileEntry>> expected;
  };
  // Backslashes become slashes. Entries are dropped when their path holds "..", a "." segment or a
  // trailing slash, or is only "..", as the fifth case shows.
  const std::vector<Case> cases = {
      {"two entries, backslashes made slashes",
       listOf(R"(<file version="3" path="\41.db"/><file version="1" path="\images\menu\a.png"/>)"),
       std::vector<BankFileEntry>{{"3", "/41.db"}, {"1", "/images/menu/a.png"}}},
      {"attributes read by position, whatever their names",
       listOf(R"(<file v="7" p="/x.png"/>)"), std::vector<BankFileEntry>{{"7", "/x.png"}}},
      {"a comment and another element between the entries shift nothing",
       listOf(R"(<file version="1" path="/a.png"/><!-- note --><other a="9" b="/evil"/><file version="2" path="/b.png"/>)"),
       std::vector<BankFileEntry>{{"1", "/a.png"}, {"2", "/b.png"}}},
      {"an entry with one attribute or none is skipped",
       listOf(R"(<file version="1"/><file/><file version="2" path="/b.png"/>)"),
       std::vector<BankFileEntry>{{"2", "/b.png"}}},
      {"paths leaving the bank folder or naming no file are skipped",
       listOf(R"(<file version="1" path="\..\..\etc\x"/><file version="1" path="/a/./b"/><file version="1" path="/img/"/>)"
              R"(<file version="1" path=".."/><file version="1" path="/ok.png"/>)"),
       std::vector<BankFileEntry>{{"1", "/ok.png"}}},
      {"an empty root gives an empty list", listOf(""), std::vector<BankFileEntry>{}},
      {"no root element", "<?xml version=\"1.0\"?>", std::nullopt},
      {"not XML", "PK\x03\x04 garbage", std::nullopt},
      {"empty text", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BankFileList::read(c.text), c.expected) << c.name;
  }
}

TEST(BankFileListTest, ANulReferenceMakesTheListUnreadable) {
  // XML cannot carry a NUL; a character reference to it makes the list
  // unreadable rather than a path with a NUL.
  EXPECT_EQ(BankFileList::read(listOf(R"(<file version="1" path="/a&#0;.png"/>)")), std::nullopt);
}

// Versions cycle through i % 7, so the last entry, number 9999, has version 3 (9999 = 7 × 1428 +
// 3). Its path \p\9999.png reads as /p/9999.png.
TEST(BankFileListTest, TenThousandEntriesAreReadInOrder) {
  std::string body;
  for (int i = 0; i < 10000; ++i) {
    body += "<file version=\"" + std::to_string(i % 7) + "\" path=\"\\p\\" + std::to_string(i) + ".png\"/>\n";
  }
  auto entries = BankFileList::read(listOf(body));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 10000u);
  EXPECT_EQ(entries->front(), (BankFileEntry{"0", "/p/0.png"}));
  EXPECT_EQ(entries->back(), (BankFileEntry{std::to_string(9999 % 7), "/p/9999.png"}));
}

// changedPaths keeps the order of the fetched list, as the last case shows. It marks a path when
// the path is missing from the stored list or its version differs, lower versions included. Paths
// found only in the stored list are ignored.
TEST(BankFileListTest, ChangedPathsAreFoundByPath) {
  using Entries = std::vector<BankFileEntry>;
  struct Case {
    const char* name;
    Entries stored;
    Entries fetched;
    std::vector<std::string> expected;
  };
  const Entries base = {{"3", "/41.db"}, {"1", "/a.png"}, {"1", "/b.png"}};
  const std::vector<Case> cases = {
      {"equal lists mark nothing", base, base, {}},
      {"a raised version marks that path", base, {{"4", "/41.db"}, {"1", "/a.png"}, {"1", "/b.png"}}, {"/41.db"}},
      {"a new path is marked", base, {{"3", "/41.db"}, {"1", "/a.png"}, {"1", "/b.png"}, {"1", "/c.png"}}, {"/c.png"}},
      {"a dropped path is not", base, {{"3", "/41.db"}, {"1", "/b.png"}}, {}},
      {"an insertion marks only itself", base, {{"1", "/new.png"}, {"3", "/41.db"}, {"1", "/a.png"}, {"1", "/b.png"}},
       {"/new.png"}},
      {"a version that goes back counts as changed", base, {{"2", "/41.db"}, {"1", "/a.png"}, {"1", "/b.png"}},
       {"/41.db"}},
      {"a path listed twice is marked once", {}, {{"1", "/a.png"}, {"2", "/a.png"}}, {"/a.png"}},
      {"against an empty stored list everything is new", {}, base, {"/41.db", "/a.png", "/b.png"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BankFileList::changedPaths(c.stored, c.fetched), c.expected) << c.name;
  }
}

// Each scan reader gives one column of the same entries, versions or paths. For text that does not
// parse, the version reader gives an empty vector. The path reader gives nullopt for empty text
// and for no text at all.
TEST(BankFileListTest, TheScansReadersGiveVersionsAndPaths) {
  const std::string text = listOf(R"(<file version="3" path="\41.db"/><file version="1" path="\i\a.png"/>)");
  EXPECT_EQ(BankUpdateScan::AnalysisTheXmlWith(text), (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(BankUpdateScan::AnalysisTheURLXmlWith(text), (std::vector<std::string>{"/41.db", "/i/a.png"}));
  EXPECT_EQ(BankUpdateScan::AnalysisTheXmlWith("nonsense"), std::vector<std::string>{});
  EXPECT_EQ(BankUpdateScan::AnalysisTheURLXmlWith(""), std::nullopt);
  EXPECT_EQ(BankUpdateScan::AnalysisTheURLXmlWith(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace talvenor::testing
