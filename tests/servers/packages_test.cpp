// The bank packages: generated at build time from the bank SQL and the
// sample banks' lists, served by the package host, each a zip with one
// entry; and banks that tests pack for themselves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "standin/packaging/bank_package.h"
#include "standin/standin_commands.h"
#include "standin_test_support.h"

namespace talvenor::standin::testing {
namespace {

// Reads the whole file as bytes; a missing file yields an empty string, which the callers assert
// against.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of rows of a table in a database given as bytes; -1 when the
// bytes are not a database with that table.
long long rowCount(const std::string& databaseBytes, const std::string& table) {
  // SQLite opens by path, so the bytes go to a file in a fresh folder that is removed before
  // returning.
  const std::string folder = makeTemporaryFolder();
  const std::string path = folder + "/vorq_update.db";
  std::ofstream(path, std::ios::binary) << databaseBytes;
  long long count = -1;
  sqlite3* db = nullptr;
  // The database is opened read-only; if the open fails count stays -1, and the close still runs.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // The table name is pasted into the SQL, so only names chosen by the tests are passed.
    const std::string sql = "SELECT count(*) FROM " + table;
    // A failed prepare or a step with no row leaves count at -1.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  std::filesystem::remove_all(folder);
  return count;
}

class PackagesTest : public StandinTest {
 protected:
  // The one entry of the package at `path`; a failure when there is not
  // exactly one, under the fixed name.
  std::string onlyEntry(const std::string& path) {
    // Any failure adds a test failure and returns "", so a caller comparing the content fails as
    // well.
    auto result = client_->Get(path);
    if (!result || result->status != 200) {
      ADD_FAILURE() << path << " was not served";
      return "";
    }
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/zip");
    const auto entries = unzipAll(result->body);
    if (entries.size() != 1) {
      ADD_FAILURE() << path << " holds " << entries.size() << " entries";
      return "";
    }
    // The single entry must carry the fixed part name, not the file's own name.
    EXPECT_EQ(entries[0].name, kPartEntryName);
    return entries[0].content;
  }
};

TEST_F(PackagesTest, TheListPackagesHoldTheBanksList) {
  const std::string list = readText(defaultDataDir() + "/packages/41/update.xml");
  ASSERT_FALSE(list.empty());
  // The update.xml and updater.xml packages of bank 41 must both hold the list file's exact text.
  EXPECT_EQ(onlyEntry("/41/update.xml._.zip"), list);
  EXPECT_EQ(onlyEntry("/41/updater.xml._.zip"), list);
}

TEST_F(PackagesTest, EveryListedPartIsServedAndTheDatabaseHasQuestions) {
  std::vector<std::string> entries;
  std::string error;
  ASSERT_TRUE(readUpdateListEntries(readText(defaultDataDir() + "/packages/41/update.xml"), &entries, &error))
      << error;
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0], "/41.db");
  EXPECT_EQ(entries[1], "/images/menu/zhenti.png");

  // A part's URL is the bank folder, the listed entry and "._.zip": "/41" + "/41.db" + "._.zip"
  // gives "/41/41.db._.zip".
  const std::string database = onlyEntry("/41" + entries[0] + "._.zip");
  // The SQLite header ends in a NUL, so the expected string is built with an explicit length of
  // 16.
  EXPECT_EQ(database.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_GT(rowCount(database, "tb_E_Question"), 0);
  // The menu table must hold exactly 6 rows.
  EXPECT_EQ(rowCount(database, "tb_L_QueMenu"), 6);
  for (size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i]);
    // Each remaining entry must begin with the 8-byte PNG signature.
    EXPECT_EQ(onlyEntry("/41" + entries[i] + "._.zip").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
}

TEST(BankPackagingTest, TestsCanPackAndServeABankOfTheirOwn) {
  const std::string root = makeTemporaryFolder();
  BankSources sources;
  sources.bankId = "77";
  // Entries are backslash paths; the nested media entry is later fetched at the slash URL
  // /77/media/a.mp3._.zip.
  sources.updateXml =
      "<root>\n  <file v=\"1\" p=\"\\77.db\"/>\n  <file v=\"1\" p=\"\\media\\a.mp3\"/>\n"
      "  <file v=\"2\" p=\"\\b.png\"/>\n</root>\n";
  sources.databaseSql = "CREATE TABLE tb_E_Question (QuestionID TEXT); INSERT INTO tb_E_Question VALUES ('1');";
  // Each media file's content is the name it is asked for; the expectations show that name is the
  // last path component, such as "a.mp3".
  sources.mediaContent = [](std::string_view name) {
    return std::vector<uint8_t>(name.begin(), name.end());
  };
  std::string error;
  ASSERT_TRUE(writeBankPackages(root, sources, &error)) << error;

  StandinOptions options;
  // The extra root is served beside the built-in packages, as the later check of bank 41 shows.
  options.extraPackageRoots = {root};
  auto server = StandinServer::start(options, &error);
  ASSERT_NE(server, nullptr) << error;
  httplib::Client client("127.0.0.1", server->port());
  struct Case {
    const char* path;
    std::string content;
  };
  for (const Case& c : std::vector<Case>{{"/77/media/a.mp3._.zip", "a.mp3"}, {"/77/b.png._.zip", "b.png"}}) {
    SCOPED_TRACE(c.path);
    auto result = client.Get(c.path);
    ASSERT_TRUE(result);
    const auto entries = unzipAll(result->body);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].content, c.content);
  }
  auto database = client.Get("/77/77.db._.zip");
  ASSERT_TRUE(database);
  // The database built from the SQL holds the one inserted row; at(0) throws if the zip is empty.
  EXPECT_EQ(rowCount(unzipAll(database->body).at(0).content, "tb_E_Question"), 1);
  // The built-in sample bank is still there beside it.
  auto sample = client.Get("/41/update.xml._.zip");
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->status, 200);
  // The server stops before its package root is deleted.
  server->stop();
  std::filesystem::remove_all(root);
}

TEST(BankPackagingTest, RefusesListsAndEntriesThatLeaveTheBankFolder) {
  const std::string root = makeTemporaryFolder();
  struct Case {
    const char* name;
    const char* bankId;
    const char* list;
  };
  // Each list or bank id breaks a rule: a parent-folder step, no leading separator, a missing v
  // attribute, the wrong element, malformed XML, or a separator in the bank id.
  const std::vector<Case> cases = {
      {"parent folder", "9", "<root><file v=\"1\" p=\"\\..\\x.png\"/></root>"},
      {"no leading separator", "9", "<root><file v=\"1\" p=\"x.png\"/></root>"},
      {"one attribute", "9", "<root><file p=\"\\x.png\"/></root>"},
      {"another element", "9", "<root><part v=\"1\" p=\"\\x.png\"/></root>"},
      {"not XML", "9", "<root"},
      {"bank id with a separator", "9/..", "<root/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // Sources here have empty SQL and no media callback, so only the list and bank id are tested.
    EXPECT_FALSE(writeBankPackages(root, BankSources{c.bankId, c.list, "", {}}, &error));
    EXPECT_FALSE(error.empty());
  }
  // The parent-folder case must not have written a package beside the root.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root).parent_path() / "x.png._.zip"));
  std::filesystem::remove_all(root);
}


TEST_F(PackagesTest, BankFortyOnesNextVersionIsServedOncePublished) {
  const std::string current = readText(defaultDataDir() + "/packages/41/update.xml");
  const std::string next = readText(defaultDataDir() + "/packages/41/next/update.xml");
  ASSERT_FALSE(next.empty());
  ASSERT_NE(next, current);
  EXPECT_EQ(onlyEntry("/41/update.xml._.zip"), current);
  // The image listed only in the next version is 404 until that version is published.
  EXPECT_EQ(client_->Get("/41/images/menu/xinti.png._.zip")->status, 404);

  // Publishing fails for a bank without a next version and for an id with a path step.
  EXPECT_FALSE(server_->publishNextVersion("42"));  // it has none
  EXPECT_FALSE(server_->publishNextVersion("../41"));
  ASSERT_TRUE(server_->publishNextVersion("41"));
  EXPECT_EQ(onlyEntry("/41/update.xml._.zip"), next);
  EXPECT_EQ(onlyEntry("/41/updater.xml._.zip"), next);
  EXPECT_FALSE(onlyEntry("/41/images/menu/xinti.png._.zip").empty());
  EXPECT_FALSE(onlyEntry("/41/images/menu/zhenti.png._.zip").empty());
  // Other banks keep their one version.
  EXPECT_EQ(onlyEntry("/42/update.xml._.zip"), readText(defaultDataDir() + "/packages/42/update.xml"));

  // Withdrawing returns bank 41 to its current list.
  server_->withdrawNextVersions();
  EXPECT_EQ(onlyEntry("/41/update.xml._.zip"), current);
}

TEST_F(PackagesTest, ABadListIsServedOnceThenTheBanksOwn) {
  const std::string own = readText(defaultDataDir() + "/packages/41/update.xml");
  std::string error;
  // The one-shot text is served only on that bank's next list fetch; the fourth argument moves it
  // to the updater.xml package, and empty text is served as an empty entry.
  ASSERT_TRUE(server_->serveListOnce("41", "<root><broken", &error)) << error;
  ASSERT_TRUE(server_->serveListOnce("42", "", &error, "updater.xml._.zip")) << error;
  // Another bank's list and another package are answered as ever.
  EXPECT_EQ(onlyEntry("/42/update.xml._.zip"), readText(defaultDataDir() + "/packages/42/update.xml"));
  EXPECT_EQ(onlyEntry("/41/update.xml._.zip"), "<root><broken");
  EXPECT_EQ(onlyEntry("/41/update.xml._.zip"), own);
  EXPECT_EQ(onlyEntry("/42/updater.xml._.zip"), "");
  EXPECT_EQ(onlyEntry("/42/updater.xml._.zip"), readText(defaultDataDir() + "/packages/42/update.xml"));

  // Empty, parent-folder and slash-bearing bank ids are refused.
  for (const char* bank : {"", "..", "4/1"}) {
    EXPECT_FALSE(server_->serveListOnce(bank, "<root/>", &error)) << bank;
  }
}

TEST_F(PackagesTest, TheRunnersStandinCommandsTurnTheKnobs) {
  struct Case {
    const char* argument;
    bool succeeds;
    const char* printed;
    const char* why;  // "" when it succeeds
  };
  // Failures print nothing; every failure reason except the missing next version ends with the
  // usage text.
  const Case cases[] = {
      {"publish 41", true, "  published: the next version of bank 41\n", ""},
      {"publish 42", false, "", "bank 42 has no next version"},
      {"publish", false, "", "no bank given (usage: standin publish BANK | standin stall PATH | standin release)"},
      {"publish 4x", false, "",
       "\"4x\" is not a whole number (usage: standin publish BANK | standin stall PATH | standin release)"},
      {"stall 41", false, "",
       "the path must start with \"/\" (usage: standin publish BANK | standin stall PATH | standin release)"},
      {"unknown", false, "",
       "no knob is named \"unknown\" (usage: standin publish BANK | standin stall PATH | standin release)"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::string why;
    EXPECT_EQ(runStandinCommand(server_.get(), c.argument, out, &why), c.succeeds) << c.argument;
    EXPECT_EQ(out.str(), c.printed) << c.argument;
    if (!c.succeeds) EXPECT_EQ(why, c.why) << c.argument;
  }
  std::ostringstream out;
  std::string why;
  // A null server is refused with its own reason.
  EXPECT_FALSE(runStandinCommand(nullptr, "publish 41", out, &why));
  EXPECT_EQ(why, "the services are not the stand-in of this process");

  // A stalled answer goes on at the release.
  ASSERT_TRUE(runStandinCommand(server_.get(), "stall /41/update.xml", out, &why));
  std::optional<httplib::Result> held;
  // The fetch runs on another thread because a stalled answer blocks until release; the loop waits
  // until the server counts the held request so the release cannot come before it.
  std::thread fetch([&] { held = client_->Get("/41/update.xml._.zip"); });
  while (server_->knobs().stalledCount() == 0) std::this_thread::yield();
  ASSERT_TRUE(runStandinCommand(server_.get(), "release", out, &why));
  fetch.join();
  // The optional must be filled and the result must hold a response.
  ASSERT_TRUE(held && *held);
  EXPECT_EQ((*held)->status, 200);
}

}  // namespace
}  // namespace talvenor::standin::testing
