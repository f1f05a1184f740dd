// The update scan against the in-process stand-in: downloaded banks are
// compared by path with the list the package host serves now; a marked
// bank is recorded in the database, its "updatefile" and its saved row,
// and the stored list is replaced. Banks that cannot be checked are passed
// over without ending the scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/BankUpdateScan.h"
#include "catalogue/package_host_fixture.h"

namespace talvenor::testing {
namespace {

const std::string kStored = fileList({{"3", "\\41.db"}, {"1", "\\images\\a.png"}, {"1", "\\images\\b.png"}});

class BankUpdateScanTest : public PackageHostTest {
 protected:
  // A downloaded bank with the stored list and a saved row.
  void downloaded(const std::string& bank, const std::string& stored = kStored) {
    addBank(bank, "2");
    storeList(bank, stored);
    saveRow(bank, "2");
  }
  // Runs one scan to its end.
  void scan() {
    scan_ = BankUpdateScan::make();
    scan_->startXmlDownload();
    ASSERT_TRUE(runUntil([&] { return scan_->ended(); }));
  }
  std::size_t listFetches(const std::string& bank) { return server().requests().to("/" + bank + "/update.xml._.zip").size(); }

  std::shared_ptr<BankUpdateScan> scan_;
};

TEST_F(BankUpdateScanTest, ListsAreComparedByPath) {
  struct Case {
    const char* name;
    std::string fetched;
    std::vector<std::string> marked;
  };
  const std::vector<Case> cases = {
      {"equal lists", kStored, {}},
      {"a raised version", fileList({{"4", "\\41.db"}, {"1", "\\images\\a.png"}, {"1", "\\images\\b.png"}}), {"/41.db"}},
      {"a new path", fileList({{"3", "\\41.db"}, {"1", "\\images\\a.png"}, {"1", "\\images\\b.png"}, {"1", "\\images\\c.png"}}),
       {"/images/c.png"}},
      {"a dropped path", fileList({{"3", "\\41.db"}, {"1", "\\images\\b.png"}}), {}},
      {"an insertion at the front", fileList({{"1", "\\n.png"}, {"3", "\\41.db"}, {"1", "\\images\\a.png"}, {"1", "\\images\\b.png"}}),
       {"/n.png"}},
      {"raised, added and dropped at once", fileList({{"4", "\\41.db"}, {"1", "\\images\\a.png"}, {"1", "\\images\\c.png"}}),
       {"/41.db", "/images/c.png"}},
  };
  int bank = 500;
  for (const Case& c : cases) {
    const std::string id = std::to_string(++bank);
    downloaded(id);
    serveList(id, c.fetched);
  }
  scan();

  bank = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::to_string(++bank);
    EXPECT_EQ(listFetches(id), 1u);
    EXPECT_EQ(markedParts(id), c.marked);
    auto row = databaseRow(id);
    ASSERT_TRUE(row);
    auto saved = savedRow(id);
    ASSERT_TRUE(saved);
    if (c.marked.empty()) {
      EXPECT_EQ(row->stringForKey("status"), "2");
      EXPECT_EQ(row->stringForKey("isUpdate"), "0");
      EXPECT_EQ(saved->stringForKey("status"), "2");
    } else {
      EXPECT_EQ(row->stringForKey("status"), "4");
      EXPECT_EQ(row->stringForKey("isUpdate"), "1");
      EXPECT_EQ(saved->stringForKey("status"), "4");
      EXPECT_EQ(saved->stringForKey("progress"), "0.0000");
      EXPECT_EQ(saved->stringForKey("isUpdate"), "1");
      EXPECT_EQ(saved->stringForKey("exam_name"), "题库" + id);
    }
    // The fetched list is the stored one now, whatever it marked.
    EXPECT_EQ(storedList(id), c.fetched);
    EXPECT_FALSE(fs::exists(bankFolder(id) / "tempupdate.xml"));
    EXPECT_FALSE(fs::exists(bankFolder(id) / "update.xml._.zip"));
  }
}

TEST_F(BankUpdateScanTest, BanksThatCannotBeCheckedArePassedOver) {
  const std::string raised = fileList({{"4", "\\41.db"}, {"1", "\\images\\a.png"}, {"1", "\\images\\b.png"}});
  addBank("601", "4");  // added, never downloaded
  downloaded("602");    // its list is missing on the host: 404
  addBank("603", "3");  // a state the scan does not check
  downloaded("604");    // its list is an error page
  server().knobs().add(serving::Knob::errorPage("/604/", 500));
  downloaded("605");    // its list is no zip
  serveRawFile("605", "update.xml._.zip", "garbage, not a zip");
  downloaded("606");    // its list does not parse
  servePackageFile("606", "update.xml._.zip", "<?xml version=\"1.0\"?>");
  downloaded("608");    // its connection drops midway
  serveList("608", raised);
  serving::Knob drop;
  drop.pathPrefix = "/608/";
  drop.dropAfterBytes = 10;
  server().knobs().add(std::move(drop));
  downloaded("607");    // checked all the same
  serveList("607", raised);
  scan();

  EXPECT_EQ(listFetches("601"), 0u);
  EXPECT_EQ(listFetches("603"), 0u);
  for (const char* id : {"602", "604", "605", "606", "608"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(listFetches(id), 1u);
    EXPECT_EQ(databaseRow(id)->stringForKey("status"), "2");
    EXPECT_TRUE(markedParts(id).empty());
    EXPECT_EQ(storedList(id), kStored);
    EXPECT_FALSE(fs::exists(bankFolder(id) / "tempupdate.xml"));
    EXPECT_FALSE(fs::exists(bankFolder(id) / "update.xml._.zip"));
  }
  EXPECT_EQ(markedParts("607"), std::vector<std::string>{"/41.db"});
  EXPECT_EQ(databaseRow("607")->stringForKey("status"), "4");
  EXPECT_EQ(storedList("607"), raised);
}

TEST_F(BankUpdateScanTest, ABankWithoutASavedRowKeepsItsStoredList) {
  addBank("701", "2");
  storeList("701", kStored);
  serveList("701", fileList({{"4", "\\41.db"}}));
  scan();
  EXPECT_EQ(listFetches("701"), 1u);
  EXPECT_TRUE(markedParts("701").empty());
  EXPECT_EQ(databaseRow("701")->stringForKey("status"), "2");
  EXPECT_EQ(storedList("701"), kStored);
}

TEST_F(BankUpdateScanTest, ABankWithoutAStoredListTakesTheFetchedOne) {
  addBank("702", "2");
  saveRow("702", "2");
  const std::string fetched = fileList({{"4", "\\41.db"}});
  serveList("702", fetched);
  scan();
  EXPECT_TRUE(markedParts("702").empty());
  EXPECT_EQ(storedList("702"), fetched);
}

TEST_F(BankUpdateScanTest, AScanEndsOnceAndAnEmptyDatabaseEndsItAtOnce) {
  int ends = 0;
  scan_ = BankUpdateScan::make();
  scan_->setOnEnd([&] { ++ends; });
  scan_->startXmlDownload();
  EXPECT_TRUE(scan_->ended());
  scan_->startXmlDownload();
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(server().requests().all().empty());
}

TEST_F(BankUpdateScanTest, ListsFromOutsideNeverWriteOutsideTheBankFolder) {
  downloaded("801");
  serveList("801", fileList({{"9", "\\..\\..\\..\\Documents\\x.db"}, {"9", "\\a\\..\\..\\y.png"}, {"2", "\\ok.png"}}));
  scan();
  EXPECT_EQ(markedParts("801"), std::vector<std::string>{"/ok.png"});
  for (const auto& entry : fs::recursive_directory_iterator(sandbox().home())) {
    EXPECT_NE(entry.path().filename(), "x.db");
    EXPECT_NE(entry.path().filename(), "y.png");
  }
}

}  // namespace
}  // namespace talvenor::testing
