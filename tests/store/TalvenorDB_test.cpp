/*
 * Exercises TalvenorDB through the TalvenorDBTest fixture. Each test opens a per-user database
 * file and drives the class's public methods: bank lists, online and offline question rows,
 * answers, marks and counts. Results are checked through those same methods or by reading the file
 * with a separate SqlDatabase connection from inspect(). The helpers idsByType and column flatten
 * returned dictionaries and row arrays into standard containers, so expectations can be written as
 * literal maps and vectors. Many tests depend on the order of open, clear and reopen calls,
 * because sampleDataBase keeps one shared instance until clearDataBase drops it.
 */
#include "store/TalvenorDB.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "talvenor_db_fixture.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::ArrayRef;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

using testing::TalvenorDBTest;

using IdsByType = std::map<std::string, std::vector<std::string>>;

// Turns a dictionary of type to id list into a map of string vectors, keeping each list's order. A
// null dictionary gives an empty map, so a failed lookup compares unequal to any expected
// non-empty map. Each value is read as an array of ids.
IdsByType idsByType(const DictionaryRef& byType) {
  IdsByType result;
  if (!byType) return result;
  byType->forEach([&](const std::string& type, const Value& ids) {
    // result[type] creates the entry only when the loop body runs, so a type mapped to an empty
    // array leaves no key in the map.
    for (const Value& id : *ids.asArray()) result[type].push_back(id.stringValue());
  });
  return result;
}

// Collects one key's string from every row dictionary in row order. For example, rows
// [{exam_id:41},{exam_id:42}] with key exam_id give {"41","42"}. A null array gives an empty
// vector.
std::vector<std::string> column(const ArrayRef& rows, const std::string& key) {
  std::vector<std::string> values;
  if (!rows) return values;
  for (const Value& row : *rows) values.push_back(row.asDictionary()->stringForKey(key));
  return values;
}

// --- Setup.

TEST_F(TalvenorDBTest, TheSchemaIsCreatedAsWritten) {
  openDatabase();
  std::shared_ptr<SqlDatabase> db = inspect();
  std::map<std::string, std::string> schema;
  // sqlite_master keeps the exact CREATE text, so the comparisons below check column order and
  // declared types, not just names.
  std::shared_ptr<SqlResultSet> rows = db->executeQuery("SELECT name, sql FROM sqlite_master WHERE type='table'");
  while (rows->next()) schema[*rows->stringForColumn("name")] = *rows->stringForColumn("sql");
  // Exactly three tables; any extra table created at open would fail here.
  EXPECT_EQ(schema.size(), 3u);
  EXPECT_EQ(schema["tab_question_online"],
            "CREATE TABLE tab_question_online (exam_id TEXT, menu_type TEXT, testpaper_id TEXT, testpaper_name TEXT, "
            "question_id TEXT, question_type TEXT, question_count TEXT, answer_choose TEXT, question_score TEXT, "
            "ismake TEXT, isright TEXT, iscollect TEXT, status TEXT, starttime TEXT, endtime TEXT)");
  EXPECT_EQ(schema["tab_exam_offline"],
            "CREATE TABLE tab_exam_offline (QuemMenu TEXT, exam_id TEXT, exam_image TEXT, exam_imageMax TEXT, "
            "exam_name TEXT, exam_q_count TEXT, exam_size TEXT, exam_loadcount TEXT, load_progress TEXT, status "
            "TEXT, localName TEXT, tempName TEXT, downPath TEXT, tempDownPath TEXT, isUpdate TEXT)");
  // Unlike the online table, this one declares several columns INTEGER, which gives them SQLite
  // integer affinity, while the rest stay TEXT.
  EXPECT_EQ(schema["tab_question_offline"],
            "CREATE TABLE tab_question_offline (exam_id TEXT, menu_type TEXT, testpaper_id INTEGER, testpaper_name "
            "INTEGER, example_type TEXT, question_type TEXT, questionson_type TEXT, question_id TEXT, "
            "question_count TEXT, question_longtigan INTEGER, quextion_tigan TEXT, question_score TEXT, "
            "question_xuanxiang TEXT, question_videourl INTEGER, answer_right INTEGER, answer_choose INTEGER, "
            "ismake INTEGER, isright INTEGER, iscollect INTEGER, status INTEGER, Analysis TEXT, PID TEXT, qNo TEXT, "
            "starttime TEXT, endtime TEXT)");
}

TEST_F(TalvenorDBTest, AFileWithSomeOfTheTablesGainsOnlyTheMissingOnes) {
  {
    // A table named in other letter case counts as present and is kept.
    std::shared_ptr<SqlDatabase> db = inspect();
    ASSERT_TRUE(db->executeUpdate("CREATE TABLE TAB_Question_Offline (question_id TEXT)"));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO TAB_Question_Offline VALUES ('kept')"));
  }
  // Opening after the table already exists must neither recreate nor replace it; the kept row
  // checked below shows the original table survived.
  openDatabase();
  std::shared_ptr<SqlDatabase> db = inspect();
  std::set<std::string> names;
  std::shared_ptr<SqlResultSet> rows = db->executeQuery("SELECT name FROM sqlite_master WHERE type='table'");
  while (rows->next()) names.insert(*rows->stringForColumn("name"));
  // The original mixed-case name stays, and only the two absent tables are added, giving three
  // names in total.
  EXPECT_EQ(names, (std::set<std::string>{"TAB_Question_Offline", "tab_exam_offline", "tab_question_online"}));
  // SQLite table names ignore letter case, so this lower-case query reaches TAB_Question_Offline.
  EXPECT_EQ(db->stringForQuery("SELECT question_id FROM tab_question_offline"), "kept");
}

TEST_F(TalvenorDBTest, EachUserHasAFileAndTheInstanceFollowsOnlyAClear) {
  const struct {
    const char* userId;
    const char* fileName;
  } cases[] = {{"", "TalvenorDB"}, {"12", "TalvenorDB12"}};
  for (const auto& c : cases) {
    openDatabase(c.userId);
    EXPECT_TRUE(exists(sandbox().documents() + "/" + c.fileName)) << c.userId;
  }
  std::shared_ptr<TalvenorDB> first = openDatabase("12");
  // Without a clear, sampleDataBase hands back the existing instance whatever user id it is given.
  // So asking for 13 returns user 12's instance and creates no TalvenorDB13 file.
  EXPECT_EQ(TalvenorDB::sampleDataBase("13"), first);
  EXPECT_FALSE(exists(sandbox().documents() + "/TalvenorDB13"));
  // A user id that would leave Documents names no file.
  std::shared_ptr<TalvenorDB> refused = openDatabase("../x");
  // The instance for the refused id still exists, but it has no database behind it, so the list
  // query yields null.
  EXPECT_EQ(refused->getDownLoadList(), nullptr);
  // home/x is where documents + "/../x" would point when Documents sits directly under home; no
  // file may appear there.
  EXPECT_FALSE(exists(sandbox().home() + "/x"));
}

TEST_F(TalvenorDBTest, TheFileAndItsJournalAreOwnerOnly) {
  const mode_t previousMask = ::umask(022);  // what would leave a default file readable by all
  auto modeOf = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 0777) : 0u;
  };
  // Two cases: user 7's file is created by the open, and user 8's exists beforehand with a loose
  // mode. This shows that opening an existing file also tightens its mode, not only creating one.
  const std::string fresh = sandbox().documents() + "/TalvenorDB7";
  const std::string earlier = sandbox().documents() + "/TalvenorDB8";
  ASSERT_TRUE(platform::FileManager::defaultManager().createFileAtPath(earlier, nullptr));
  ASSERT_EQ(::chmod(earlier.c_str(), 0644), 0);
  const struct {
    const char* userId;
    // A reference to the two local path strings above, which outlive the loop.
    const std::string& path;
  } cases[] = {{"7", fresh}, {"8", earlier}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userId);
    // Inserting a bank forces a write, so the file exists and is set up before its mode is read.
    openDatabase(c.userId)->insertInfoToDBWith(
        Array::make({Value(Dictionary::make({{"exam_id", Value("41")}, {"exam_name", Value("n")}}))}));
    EXPECT_EQ(modeOf(c.path), 0600u);
    // A write in progress keeps a rollback journal beside the file.
    auto db = SqlDatabase::databaseWithPath(c.path);
    ASSERT_TRUE(db->open());
    ASSERT_TRUE(db->beginTransaction());
    ASSERT_TRUE(db->executeUpdate("DELETE FROM tab_exam_offline"));
    EXPECT_EQ(modeOf(c.path + "-journal"), 0600u);
    // Rolling back discards the delete and removes the journal before the next case.
    EXPECT_TRUE(db->rollback());
  }
  ::umask(previousMask);
}

TEST_F(TalvenorDBTest, AFileChangedBetweenOpensIsSetUpAgain) {
  // Screens remake the instance at nearly every step, and a file this
  // process set up is not set up again while it stays as it was left.
  const std::string path = sandbox().documents() + "/TalvenorDB7";
  auto modeOf = [&] {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 0777) : 0u;
  };
  // True when sqlite_master holds exactly one offline question table, as it does after the file is
  // set up again.
  auto hasOfflineTable = [&] {
    return inspect()->intForQuery("SELECT count(*) FROM sqlite_master WHERE name='tab_question_offline'") == 1;
  };
  const struct {
    const char* change;
    std::function<void()> make;
  } cases[] = {
      {"a table dropped",
       [&] {
         // The table is dropped through inspect(), behind the instance's back.
         ASSERT_TRUE(inspect()->executeUpdate("DROP TABLE tab_question_offline"));
         // File times move in coarse steps: the change is made to show as
         // a later one, as it would after any real pause.
         struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
         // UTIME_OMIT leaves the access time alone; only the modification time moves a minute
         // ahead.
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
       }},
      {"the permissions loosened", [&] { ASSERT_EQ(::chmod(path.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    openDatabase();
    openDatabase();  // the second open takes the first one's kept connection
    // Clearing drops the shared instance, so the open after the change builds a new one.
    TalvenorDB::clearDataBase();
    c.make();
    // This open must set the file up again: the dropped table is recreated and the mode is back to
    // 0600, as checked below.
    openDatabase();
    EXPECT_TRUE(hasOfflineTable());
    EXPECT_EQ(modeOf(), 0600u);
  }
}

TEST_F(TalvenorDBTest, SettingUpAgainKeepsTheRows) {
  openDatabase()->insertInfoToDBWith(Array::make({Value(Dictionary::make({{"exam_id", Value("41")},
                                                                          {"exam_name", Value("初级会计实务")},
                                                                          {"size", Value("3M")},
                                                                          {"count", Value("120")}}))}));
  // The second openDatabase sets up the existing file again, and the bank row inserted by the
  // first one is still listed.
  EXPECT_EQ(column(openDatabase()->getDownLoadList(), "exam_id"), (std::vector<std::string>{"41"}));
}

// --- Bank list.

TEST_F(TalvenorDBTest, BanksAreAddedListedAndUpdated) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  // With no bank stored yet, this check reports false.
  EXPECT_FALSE(db->SelectFromTab_offline());
  auto detail = [](const char* name, const char* count) {
    return Array::make({Value(Dictionary::make(
        {{"exam_id", Value("41")}, {"exam_name", Value(name)}, {"size", Value("3M")}, {"count", Value(count)}}))});
  };
  // The input keys size and count land in the columns exam_size and exam_q_count, as the reads
  // below show.
  db->insertInfoToDBWith(detail("初级会计实务", "120"));
  // TableisExist is given an exam id here and is true once the bank row for 41 is stored.
  EXPECT_TRUE(db->TableisExist("41"));
  EXPECT_TRUE(db->SelectFromTab_offline());
  ArrayRef list = db->getDownLoadList();
  ASSERT_EQ(list->count(), 1u);
  DictionaryRef bank = list->objectAtIndex(0).asDictionary();
  // A newly listed bank starts with status 4 and isUpdate 0.
  EXPECT_EQ(bank->stringForKey("status"), "4");
  EXPECT_EQ(bank->stringForKey("isUpdate"), "0");
  EXPECT_EQ(bank->stringForKey("exam_size"), "3M");

  // This moves bank 41 to status 2, which the re-listing below does not overwrite.
  db->UpdateTab_exam_offlineStatus("41");
  // Listed again: only the name and count change.
  db->insertInfoToDBWith(detail("初级会计实务（新）", "130"));
  bank = db->getTheExam_offlineFromDB()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(bank->stringForKey("exam_name"), "初级会计实务（新）");
  EXPECT_EQ(bank->stringForKey("exam_q_count"), "130");
  EXPECT_EQ(bank->stringForKey("status"), "2");

  // Flag 1 for bank 41 sets its status back to 4 and its isUpdate to 1, as the next reads show.
  db->InsertUrlForTab_Offline("1", "41");
  bank = db->SelectTheDownloadInfoForUnLogin()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(bank->stringForKey("status"), "4");
  EXPECT_EQ(bank->stringForKey("isUpdate"), "1");
  // This read also returns the one bank row, again with status 4.
  EXPECT_EQ(column(db->ReadTheQuestion_offlineAllExamid(), "status"), (std::vector<std::string>{"4"}));

  // Every other column is empty text.
  std::shared_ptr<SqlDatabase> file = inspect();
  std::shared_ptr<SqlResultSet> row = file->executeQuery("SELECT * FROM tab_exam_offline");
  ASSERT_TRUE(row->next());
  for (const char* empty : {"QuemMenu", "exam_image", "exam_imageMax", "exam_loadcount", "load_progress", "localName",
                            "tempName", "downPath", "tempDownPath"}) {
    // stringForColumn returns an optional, and comparing it with "" needs a value, so a NULL
    // column would fail here as well as non-empty text.
    EXPECT_EQ(row->stringForColumn(empty), "") << empty;
  }
}

TEST_F(TalvenorDBTest, BanksOfASignInAndRemovals) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  // questionID and questionCount may be numbers or strings; both read back as text, so 41 and 120
  // become "41" and "120".
  db->InsertTheLoginDownLoadInfoToLogin(
      Array::make({Value(Dictionary::make(
                       {{"questionID", Value(41)}, {"questionCount", Value(120)}, {"questionName", Value("A")}})),
                   Value(Dictionary::make(
                       {{"questionID", Value("42")}, {"questionCount", Value("80")}, {"questionName", Value("B")}}))}));
  // A second insert for id 41 updates its count and name in place, so the list still holds two
  // banks.
  db->InsertTheLoginDownLoadInfoToLogin(Array::make({Value(Dictionary::make(
      {{"questionID", Value("41")}, {"questionCount", Value("121")}, {"questionName", Value("A2")}}))}));
  ArrayRef list = db->getTheExam_offlineFromDB();
  EXPECT_EQ(column(list, "exam_id"), (std::vector<std::string>{"41", "42"}));
  EXPECT_EQ(column(list, "exam_q_count"), (std::vector<std::string>{"121", "80"}));
  EXPECT_EQ(column(list, "exam_name"), (std::vector<std::string>{"A2", "B"}));
  // Banks stored from a sign-in get status 4.
  EXPECT_EQ(column(list, "status"), (std::vector<std::string>{"4", "4"}));

  // Removal takes an array of exam ids; only 42 goes, and 41 stays.
  db->DeleteTheInsertExamWithExam_id(Array::make({Value("42")}));
  EXPECT_EQ(column(db->ReadTheQuestionDownload(), "exam_id"), (std::vector<std::string>{"41"}));
}

TEST_F(TalvenorDBTest, MergingTheUsersBankList) {
  signIn("7");
  // Before the merge, the client's stored download info for user 7 lists only bank 40.
  TalvenorClient::setTheInsertDownloadinfo(Dictionary::make({{"info", Array::make({Value("40")})}}), "7");
  std::shared_ptr<TalvenorDB> db = openDatabase();
  db->insertInfoToDBWith(Array::make({Value(Dictionary::make(
      {{"exam_id", Value("41")}, {"exam_name", Value("A")}, {"size", Value("1M")}, {"count", Value("10")}}))}));
  auto entry = [](const char* examId, const char* status, const char* isUpdate) {
    return Value(Dictionary::make({{"exam_id", Value(examId)},
                                   {"exam_name", Value("N")},
                                   {"exam_size", Value("9M")},
                                   {"exam_q_count", Value("99")},
                                   {"status", Value(status)},
                                   {"isUpdate", Value(isUpdate)}}));
  };
  // Bank 41 is already stored from the insert above, and 43 is new; both end up listed with the
  // incoming status 2.
  db->InsertTheDownLoadInfoToLogin(Array::make({entry("41", "2", "0"), entry("43", "2", "1")}));
  ArrayRef list = db->getDownLoadList();
  EXPECT_EQ(column(list, "exam_id"), (std::vector<std::string>{"41", "43"}));
  EXPECT_EQ(column(list, "status"), (std::vector<std::string>{"2", "2"}));
  // A new bank is stored without the update flag it came with.
  EXPECT_EQ(column(list, "isUpdate"), (std::vector<std::string>{"0", "0"}));
  // exam_size comes from the merged entries for both banks, so 41's earlier 1M becomes 9M.
  EXPECT_EQ(column(list, "exam_size"), (std::vector<std::string>{"9M", "9M"}));

  // A listed bank neither updated nor complete keeps its stored status.
  db->InsertUrlForTab_Offline("0", "41");
  db->InsertTheDownLoadInfoToLogin(Array::make({entry("41", "4", "0")}));
  DictionaryRef bank = db->getDownLoadList()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(bank->stringForKey("status"), "4");
  // The count is still taken from the merge while the status stays as stored.
  EXPECT_EQ(bank->stringForKey("exam_q_count"), "99");

  // The merge records in the client's info only 43, the bank it added, appended after the earlier
  // 40. Bank 41 was stored locally before and is not recorded.
  ArrayRef info = TalvenorClient::readTheInsertDownloadinfo("7")->objectForKey("info").asArray();
  ASSERT_NE(info, nullptr);
  std::vector<std::string> ids;
  for (const Value& id : *info) ids.push_back(id.stringValue());
  EXPECT_EQ(ids, (std::vector<std::string>{"40", "43"}));
}

TEST_F(TalvenorDBTest, ABankNameWithAQuoteIsStored) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  // The name mixes quotes with SQL text. The checks below show it is stored as literal text and
  // the table survives.
  const char* name = "O'Brien's 会计 '); DROP TABLE tab_exam_offline; --";
  db->insertInfoToDBWith(Array::make({Value(Dictionary::make(
      {{"exam_id", Value("it's")}, {"exam_name", Value(name)}, {"size", Value("1M")}, {"count", Value("1")}}))}));
  // An exam id containing a quote is matched correctly by the lookup.
  EXPECT_TRUE(db->TableisExist("it's"));
  // Inserting the same quoted id again updates the count to 2 rather than adding a row.
  db->insertInfoToDBWith(Array::make({Value(Dictionary::make(
      {{"exam_id", Value("it's")}, {"exam_name", Value(name)}, {"size", Value("1M")}, {"count", Value("2")}}))}));
  ArrayRef list = db->getTheExam_offlineFromDB();
  EXPECT_EQ(column(list, "exam_name"), (std::vector<std::string>{name}));
  EXPECT_EQ(column(list, "exam_q_count"), (std::vector<std::string>{"2"}));
  db->DeleteTab_exam_offlineWithExam_id("it's");
  // Deleting by the quoted id leaves the bank list empty.
  EXPECT_TRUE(db->getTheExam_offlineFromDB()->empty());
}

// --- Online questions.

TEST_F(TalvenorDBTest, OnlinePapersStoreEachQuestionOnce) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  std::shared_ptr<MangerCache> cache = onlinePaper("41", "P1");
  // A type may map to a list of ids, or to a dictionary whose values are single ids or lists. The
  // value under skipped is neither, and no row comes from it.
  DictionaryRef paper = Dictionary::make(
      {{"单项选择题", Array::make({Value("1"), Value("2")})},
       {"不定项选择题", Dictionary::make({{"a", Value("11")}, {"b", Array::make({Value("12"), Value("13")})}})},
       {"skipped", Value("not a list")}});
  db->insertInfoToDataBaseOnlineWith(cache, paper);
  // Inserting the same paper a second time adds nothing; each question and paper pair keeps one
  // row.
  db->insertInfoToDataBaseOnlineWith(cache, paper);
  // Another paper that holds question 1 gets a row of its own for it.
  db->insertInfoToDataBaseOnlineWith(onlinePaper("41", "P2"),
                                     Dictionary::make({{"判断题", Array::make({Value("1"), Value(21)})}}));

  std::shared_ptr<SqlDatabase> file = inspect();
  std::shared_ptr<SqlResultSet> rows = file->executeQuery(
      "SELECT question_id, testpaper_id, question_type, question_count, status, isright, "
      "ismake, iscollect, menu_type, starttime FROM tab_question_online");
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> stored;
  while (rows->next()) {
    stored[{*rows->stringForColumn("question_id"), *rows->stringForColumn("testpaper_id")}] = {
        *rows->stringForColumn("testpaper_id"),   *rows->stringForColumn("question_type"),
        *rows->stringForColumn("question_count"), *rows->stringForColumn("status"),
        *rows->stringForColumn("isright"),        *rows->stringForColumn("ismake"),
        *rows->stringForColumn("iscollect"),      *rows->stringForColumn("starttime")};
  }
  // question_count is the number of ids under the type: 2 for the single-choice list, 3 for the
  // nested 11, 12 and 13, and 2 for P2's judge list. Every new row has status 2, isright 0, ismake
  // 0 and an empty iscollect.
  const std::map<std::pair<std::string, std::string>, std::vector<std::string>> expected = {
      {{"1", "P1"}, {"P1", "单项选择题", "2", "2", "0", "0", "", "1367337600"}},
      {{"1", "P2"}, {"P2", "判断题", "2", "2", "0", "0", "", "1367337600"}},
      {{"2", "P1"}, {"P1", "单项选择题", "2", "2", "0", "0", "", "1367337600"}},
      {{"11", "P1"}, {"P1", "不定项选择题", "3", "2", "0", "0", "", "1367337600"}},
      {{"12", "P1"}, {"P1", "不定项选择题", "3", "2", "0", "0", "", "1367337600"}},
      {{"13", "P1"}, {"P1", "不定项选择题", "3", "2", "0", "0", "", "1367337600"}},
      {{"21", "P2"}, {"P2", "判断题", "2", "2", "0", "0", "", "1367337600"}},
  };
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(db->getTestInfomationWith("41", "P1")->count(), 2u);
}

TEST_F(TalvenorDBTest, UnsetPaperFieldsAreStoredAsNull) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  // A cache built without data leaves menu, paper name and start time unset; only the bank and
  // paper ids are set below.
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_examid("41");
  cache->setStr_testPaperID("P1");
  db->insertInfoToDataBaseOnlineWith(cache, Dictionary::make({{"判断题", Array::make({Value("1")})}}));
  std::shared_ptr<SqlDatabase> file = inspect();
  std::shared_ptr<SqlResultSet> row = file->executeQuery(
      "SELECT exam_id, testpaper_id, menu_type IS NULL AS no_menu, testpaper_name IS NULL AS no_name, "
      "starttime IS NULL AS no_start FROM tab_question_online");
  ASSERT_TRUE(row->next());
  EXPECT_EQ(row->stringForColumn("exam_id"), "41");
  EXPECT_EQ(row->stringForColumn("testpaper_id"), "P1");
  // Each unset field must be stored as SQL NULL, not as empty text, so IS NULL yields 1.
  for (const char* unset : {"no_menu", "no_name", "no_start"}) EXPECT_EQ(row->intForColumn(unset), 1) << unset;
}

TEST_F(TalvenorDBTest, OnlineAnswersMarksAndCounts) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  std::shared_ptr<MangerCache> cache = onlinePaper("41", "P1");
  db->insertInfoToDataBaseOnlineWith(
      cache, Dictionary::make({{"单项选择题", Array::make({Value("1"), Value("2"), Value("3")})},
                               {"判断题", Array::make({Value("4")})}}));
  // Going by the checks below, after the id comes the choice, then a verdict where "1" counts as
  // right, then a flag where "1" marks the question collected, then a score.
  saveAnswers(cache,
              {answer("1", "it's A", "1", "1", "2.5"), answer("2", "B", "1", "0", "1.5"),
               answer("3", "C", "2", "1", "0"), answer("4", "A", "2", "0", "1")},
              true);

  EXPECT_EQ(db->getAnswerWithQuestionid("1", "talvenor", "41", "P1"), "it's A");
  EXPECT_EQ(db->getTheQuestion_offlineMark("1", "talvenor", "41", "P1"), "1");
  // Question 1 has no row under P2 in this test, so the mark is absent rather than empty.
  EXPECT_EQ(db->getTheQuestion_offlineMark("1", "talvenor", "41", "P2"), std::nullopt);
  EXPECT_EQ(db->getTheQuestionMark("1"), "1");
  EXPECT_TRUE(db->getTheQuestionCollected("1", "P1", "41", "talvenor"));
  EXPECT_FALSE(db->getTheQuestionCollected("2", "P1", "41", "talvenor"));
  EXPECT_TRUE(db->getTheQuestionMake("1", "talvenor"));
  EXPECT_EQ(db->getTheQuestion_type("4", "talvenor"), "判断题");

  // Kind 1 counts 1 and 3, the two saved with flag 1; kind 2 counts 3 and 4, the two with verdict
  // 2.
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "41", 1), 2.0f);
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "41", 2), 2.0f);
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "41", 3), 4.0f);  // "2.5" + "1.5"
  // Only single-choice answers with verdict 1 count: questions 1 and 2.
  EXPECT_EQ(db->getisRightQuestionCount("41", "P1", "单项选择题", "talvenor"), 2);
  EXPECT_EQ(db->SelectTheQuestionRightCount("41", "P1", "talvenor"), 2);

  // Kinds 1 to 3 return the stored paper rows for bank 41; kind 4 is none of these and yields
  // null.
  EXPECT_EQ(column(db->getWrongListWith("41", 1), "testpaper_id"), (std::vector<std::string>{"P1"}));
  EXPECT_EQ(column(db->getWrongListWith("41", 2), "menu_type"), (std::vector<std::string>{"历年真题"}));
  EXPECT_EQ(column(db->getWrongListWith("41", 3), "endtime"), (std::vector<std::string>{"1367338000"}));
  EXPECT_EQ(db->getWrongListWith("41", 4), nullptr);

  // Kind 1 lists 1 and 3, the ones flagged 1; kind 2 lists 3 and 4, the ones with verdict 2; kind
  // 3 lists every stored question, grouped by type.
  EXPECT_EQ(idsByType(db->getQuestionsWith("41", "P1", 1)), (IdsByType{{"单项选择题", {"1", "3"}}}));
  EXPECT_EQ(idsByType(db->getQuestionsWith("41", "P1", 2)), (IdsByType{{"单项选择题", {"3"}}, {"判断题", {"4"}}}));
  EXPECT_EQ(idsByType(db->getQuestionsWith("41", "P1", 3)),
            (IdsByType{{"单项选择题", {"1", "2", "3"}}, {"判断题", {"4"}}}));
}

TEST_F(TalvenorDBTest, ARevisitKeepsTheHandInsTimesAndScoreInBothModes) {
  // The verdict a revisit stores, from the hand-in's and the revisit's.
  struct Verdict {
    std::optional<std::string> stored, revisit;
    const char* kept;
  };
  // A stored "1" stays "1". A stored "2" or "0" turned right by the revisit becomes "3". A stored
  // "3" stays "3" unless the revisit is wrong, which gives "2". With nothing stored, the revisit's
  // own value is kept.
  for (const Verdict& v : {Verdict{"1", "2", "1"}, Verdict{"1", "1", "1"}, Verdict{"2", "1", "3"},
                           Verdict{"2", "2", "2"}, Verdict{"0", "1", "3"}, Verdict{"3", "2", "2"},
                           Verdict{"3", "0", "3"}, Verdict{std::nullopt, "0", "0"}, Verdict{"2", "0", "2"}}) {
    EXPECT_EQ(TalvenorDB::verdictAfterRevisit(v.stored, v.revisit), v.kept)
        << v.stored.value_or("none") << " then " << v.revisit.value_or("none");
  }

  // Both passes run the same hand-in and revisit: online against tab_question_online, offline
  // against the copied paper 5001.
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    std::shared_ptr<TalvenorDB> db = openDatabase();
    const std::string mode = online ? "talvenor" : "download";
    std::shared_ptr<MangerCache> cache = onlinePaper("41", online ? "P1" : "5001");
    if (online) {
      db->insertInfoToDataBaseOnlineWith(cache, Dictionary::make({{"单项选择题", Array::make({Value("10020"),
                                                                                          Value("10021"),
                                                                                          Value("10022")})}}));
    } else {
      copyFixturePaper("5001");
      // The offline pass takes its instance from sampleDataBase after the copy.
      db = TalvenorDB::sampleDataBase("7");
    }
    const std::string paper = *cache->str_testPaperID();
    // The hand-in: one right, one wrong, one unanswered.
    saveAnswers(cache, {answer("10020", "A", "1", "0", "1"), answer("10021", "B", "2", "0", "2")}, online);
    // The hand-in's score is kept so it can be compared after the revisit.
    const float score = online ? db->getCountWithTestpaperid(paper, "41", 3)
                               : db->getWrongOrCollectCountWithExamid("41", paper, 3);
    ASSERT_GT(score, 0.0f);

    // The revisit, later: the wrong one right, the right one wrong, the
    // unanswered one right.
    cache->setStr_startTime("1400000000");
    // The revisit replaces the cache's answers with a later start and end time. It makes the wrong
    // 10021 right, the right 10020 wrong, and answers 10022.
    cache->setMArr_answers(std::make_shared<QuestionList>(QuestionList{
        answer("10021", "A", "1", "1", "2"), answer("10020", "C", "2", "0", "1"), answer("10022", "D", "1", "0", "1")}));
    cache->setStr_endTime("1400000100");
    // Revisit mode must leave the hand-in's times and score in place, as the checks below show.
    ASSERT_TRUE(online ? db->updateTab_question_onlineWithExam(cache, TalvenorDB::AnswerWrite::Revisit)
                       : db->updateTab_offlineWith(cache, TalvenorDB::AnswerWrite::Revisit));
    cache->setMArr_answers(nullptr);

    EXPECT_FLOAT_EQ(online ? db->getCountWithTestpaperid(paper, "41", 3)
                           : db->getWrongOrCollectCountWithExamid("41", paper, 3),
                    score);
    // The right count is 1, because only 10020 keeps verdict 1 from the hand-in; 10021 and 10022
    // become "3", which this count leaves out.
    EXPECT_EQ(db->SelectTheQuestionRightCount("41", paper, mode), 1);
    const std::string table = online ? "tab_question_online" : "tab_question_offline";
    std::shared_ptr<SqlDatabase> file = inspect();
    std::shared_ptr<SqlResultSet> rows = file->executeQuery(
        "SELECT question_id, answer_choose, isright, iscollect, starttime, endtime FROM " + table +
        " WHERE testpaper_id=? ORDER BY question_id",
        paper);
    std::vector<std::vector<std::string>> found;
    while (rows->next()) {
      std::vector<std::string> row;
      // NULL columns become empty text, so the online 10022 row's missing end time compares as "".
      for (int i = 0; i < 6; ++i) row.push_back(rows->stringForColumnIndex(i).value_or(""));
      found.push_back(row);
    }
    rows->close();
    // Online an unanswered row keeps the start time it was stored with and
    // no end time; offline the hand-in gave every row its times.
    const std::string untouchedEnd = online ? "" : "1367338000";
    // Choices come from the revisit, verdicts follow verdictAfterRevisit, and the start and end
    // times stay the hand-in's.
    EXPECT_EQ(found, (std::vector<std::vector<std::string>>{
                         {"10020", "C", "1", "0", "1367337600", "1367338000"},
                         {"10021", "A", "3", "1", "1367337600", "1367338000"},
                         {"10022", "D", "3", "0", "1367337600", untouchedEnd}}));
    // The revisit's right answer has left the wrong questions.
    EXPECT_EQ(online ? db->getCountWithTestpaperid(paper, "41", 1)
                     : db->getWrongOrCollectCountWithExamid("41", paper, 1),
              0.0f);
    // Emptying this pass's table and closing the inspecting connection lets the next pass start
    // from a clean table.
    file->executeUpdate("DELETE FROM " + table);
    file->close();
  }
}

TEST_F(TalvenorDBTest, ClearingMarksTouchesOnlyThatBanksPaper) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  for (const char* bank : {"41", "42"}) {
    std::shared_ptr<MangerCache> cache = onlinePaper(bank, "P1");
    // Each bank gets its own question id under the same paper id P1, for example 41-1 and 42-1.
    const std::string id = std::string(bank) + "-1";
    db->insertInfoToDataBaseOnlineWith(cache, Dictionary::make({{"单项选择题", Array::make({Value(id)})}}));
    saveAnswers(cache, {answer(id, "A", "2", "1")}, true);
  }
  // Clearing with module 我的收藏 zeroes bank 41's kind 2 count, while bank 42's P1 still counts 1.
  db->makeTheTestpaperUncollected("P1", "41", "talvenor", "我的收藏");
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "41", 2), 0.0f);
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "42", 2), 1.0f);
  // Clearing with 错题重做 does the same for kind 1, again only in bank 41.
  db->makeTheTestpaperUncollected("P1", "41", "talvenor", "错题重做");
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "41", 1), 0.0f);
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "42", 1), 1.0f);
  // Module names are compared whole here.
  db->makeTheTestpaperUncollected("P1", "42", "talvenor", "我的收藏 (1)");
  // The suffixed name matches no module, so bank 42's count stays at 1.
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "42", 2), 1.0f);
}

TEST_F(TalvenorDBTest, AQuestionInTwoPapersKeepsOneRowPerPaper) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  for (const char* paper : {"P1", "P2"}) {
    db->insertInfoToDataBaseOnlineWith(onlinePaper("41", paper),
                                       Dictionary::make({{"单项选择题", Array::make({Value("1")})}}));
  }
  // Answering question 1 under P1 writes only P1's row.
  saveAnswers(onlinePaper("41", "P1"), {answer("1", "B", "1", "1")}, true);
  EXPECT_EQ(db->getAnswerWithQuestionid("1", "talvenor", "41", "P1"), "B");
  // P2's row exists with no answer, so the result is empty text, unlike the absent result for a
  // bank with no row at all.
  EXPECT_EQ(db->getAnswerWithQuestionid("1", "talvenor", "41", "P2"), "");
  // P2's row keeps the initial mark 2 it was inserted with.
  EXPECT_EQ(db->getTheQuestion_offlineMark("1", "talvenor", "41", "P2"), "2");
  EXPECT_TRUE(db->getTheQuestionCollected("1", "P1", "41", "talvenor"));
  EXPECT_FALSE(db->getTheQuestionCollected("1", "P2", "41", "talvenor"));
  // The same paper id in another bank is another row again.
  EXPECT_EQ(db->getAnswerWithQuestionid("1", "talvenor", "42", "P1"), std::nullopt);
}

// --- Offline questions.

TEST_F(TalvenorDBTest, CopyingAPaperFromTheFixtureBank) {
  copyFixturePaper("6001");
  copyFixturePaper("6001");  // a second copy adds nothing
  std::shared_ptr<SqlDatabase> file = inspect();
  std::shared_ptr<SqlResultSet> rows = file->executeQuery(
      "SELECT question_id, menu_type, testpaper_name, example_type, question_type, question_count, Analysis, PID, "
      "qNo, answer_right, question_xuanxiang, question_videourl, status FROM tab_question_offline");
  std::vector<std::string> ids;
  std::map<std::string, std::map<std::string, std::string>> byId;
  while (rows->next()) {
    const std::string id = *rows->stringForColumn("question_id");
    ids.push_back(id);
    for (const char* key :
         {"menu_type", "testpaper_name", "example_type", "question_type", "question_count", "Analysis", "PID", "qNo",
          "answer_right", "question_xuanxiang", "question_videourl", "status"}) {
      // NULL reads as <null>, so unset columns can be told apart from empty text.
      byId[id][key] = rows->stringForColumn(key).value_or("<null>");
    }
  }
  // There is no ORDER BY; rows are compared in the order the query returns them, which is not
  // sorted by id (10002 comes before 10001).
  EXPECT_EQ(ids, (std::vector<std::string>{"10002", "10001", "10003", "10004", "10005", "10007", "10006", "10008",
                                           "10009", "10010", "10011"}));
  EXPECT_EQ(byId["10001"]["menu_type"], "模拟试卷");
  EXPECT_EQ(byId["10001"]["testpaper_name"], "初级会计实务 模拟试卷（一）");
  EXPECT_EQ(byId["10001"]["question_type"], "单项选择题");
  EXPECT_EQ(byId["10001"]["question_count"], "11");
  EXPECT_EQ(byId["10001"]["Analysis"], "<br />应收账款属于企业因销售商品、提供劳务等经营活动应收取的款项。");
  EXPECT_EQ(byId["10001"]["answer_right"], "C");
  EXPECT_EQ(byId["10004"]["question_videourl"], "videos/41/10004.mp4");
  EXPECT_EQ(byId["10008"]["example_type"], "compose");
  EXPECT_EQ(byId["10010"]["PID"], "10008");
  EXPECT_EQ(byId["10010"]["qNo"], "8.2");
  EXPECT_EQ(byId["10010"]["menu_type"], "<null>");  // sub-questions are in no paper node
  EXPECT_EQ(byId["10002"]["status"], "2");

  std::shared_ptr<TalvenorDB> db = TalvenorDB::sampleDataBase("7");
  // True for a question present under bank 41 and paper 6001; false for paper 5002, where 10001
  // was not copied.
  EXPECT_TRUE(db->isQuestionEmpty("10001", "41", "6001"));
  EXPECT_FALSE(db->isQuestionEmpty("10001", "41", "5002"));
  EXPECT_TRUE(db->isempty());
  // Paper 6001 holds five single-choice rows.
  EXPECT_EQ(db->TheQuestionCountForTestpaper("6001", "单项选择题"), 5);
  // Looking up by paper and question id returns the stored row with its right answer.
  DictionaryRef question = db->getTestQuestionsofflineFromTestPaperod("6001", "10002");
  EXPECT_EQ(question->stringForKey("answer_right"), "A");
}

TEST_F(TalvenorDBTest, ACopyCutShortLeavesNoRowsAndTheNextOpenCopiesThePaperWhole) {
  // A trigger of the test's own refuses one question's insert, as a full
  // disk or a broken file would, at the first, a middle and the last row.
  for (const char* refused : {"10002", "10007", "10011"}) {
    openDatabase();
    copyFixturePaper("5002");  // another paper, copied before: it keeps its rows
    std::shared_ptr<SqlDatabase> file = inspect();
    const int otherRows = file->intForQuery("SELECT count(*) FROM tab_question_offline WHERE testpaper_id=5002");
    ASSERT_GT(otherRows, 0);
    ASSERT_TRUE(file->executeUpdate(std::string("CREATE TRIGGER refuse_one AFTER INSERT ON tab_question_offline WHEN "
                                                "NEW.question_id='") +
                                    refused + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    copyFixturePaper("6001");
    // No 6001 rows remain, whichever row was refused, and 5002's count is unchanged.
    EXPECT_EQ(file->intForQuery("SELECT count(*) FROM tab_question_offline WHERE testpaper_id=6001"), 0)
        << refused;
    EXPECT_EQ(file->intForQuery("SELECT count(*) FROM tab_question_offline WHERE testpaper_id=5002"), otherRows)
        << refused;
    // Nothing is left half done: the next copy writes the paper whole.
    ASSERT_TRUE(file->executeUpdate("DROP TRIGGER refuse_one;"));
    // With the trigger gone, the copy writes all 11 rows.
    copyFixturePaper("6001");
    EXPECT_EQ(file->intForQuery("SELECT count(*) FROM tab_question_offline WHERE testpaper_id=6001"), 11)
        << refused;
    // Emptying the table lets the next iteration copy 5002 afresh.
    ASSERT_TRUE(file->executeUpdate("DELETE FROM tab_question_offline;"));
  }
}

// A paper stored whole is not copied again; one that lacks a question (a
// listed one, or a sub-question reached through its group) gets it back,
// and the rows already there keep what was stored in them.
TEST_F(TalvenorDBTest, ACopyFillsOnlyTheQuestionsAStoredPaperLacks) {
  // 10007 is listed in the paper, while 10010 has PID 10008 and is reached only through that
  // group.
  for (const char* missing : {"10007", "10010"}) {
    SCOPED_TRACE(missing);
    openDatabase();
    copyFixturePaper("6001");
    std::shared_ptr<SqlDatabase> file = inspect();
    // The marker in 10001 shows whether a refill rewrites rows that are already stored.
    ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_offline SET answer_choose='kept' WHERE question_id='10001'"));
    ASSERT_TRUE(file->executeUpdate(std::string("DELETE FROM tab_question_offline WHERE question_id='") + missing + "'"));
    copyFixturePaper("6001");
    // The count is back to 11, and the deleted question appears exactly once.
    EXPECT_EQ(file->intForQuery("SELECT count(*) FROM tab_question_offline WHERE testpaper_id=6001"), 11);
    EXPECT_EQ(file->intForQuery(std::string("SELECT count(*) FROM tab_question_offline WHERE question_id='") + missing +
                                "'"),
              1);
    EXPECT_EQ(file->stringForQuery("SELECT answer_choose FROM tab_question_offline WHERE question_id='10001'"), "kept");
    ASSERT_TRUE(file->executeUpdate("DELETE FROM tab_question_offline;"));
  }
}

TEST_F(TalvenorDBTest, CopyingKeepsAnswersAlreadyGiven) {
  copyFixturePaper("5002");
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_testPaperID("5002");
  cache->setStr_startTime("100");
  // An offline answer with a quoted choice and collect flag, saved at start time 100.
  saveAnswers(cache, {answer("10023", "it's A", "1", "1")}, false);
  // Copying again must not overwrite the saved answer, mark, flag or start time.
  copyFixturePaper("5002");
  std::shared_ptr<TalvenorDB> db = TalvenorDB::sampleDataBase("7");
  EXPECT_EQ(db->getAnswerWithQuestionid("10023", "offline", "41", "5002"), "it's A");
  EXPECT_EQ(db->getAnswerOfflineWithQuestionid("10023"), "it's A");
  EXPECT_EQ(db->getTheQuestion_offlineMark("10023", "offline", "41", "5002"), "1");
  EXPECT_TRUE(db->getTheQuestionCollected("10023", "5002", "41", "offline"));
  // The start time set by the hand-in, 100, is still listed for the paper.
  EXPECT_EQ(column(db->getTestPapersWithExamid("41", "成绩统计"), "starttime"), (std::vector<std::string>{"100"}));
}

TEST_F(TalvenorDBTest, OfflineAnswerCardsAndCounts) {
  copyFixturePaper("6001");
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_testPaperID("6001");
  saveAnswers(cache,
              {answer("10001", "C", "1", "0"), answer("10004", "BCD", "1", "1"), answer("10007", "A", "2", "1"),
               answer("10010", "B", "2", "1"), answer("10011", "A", "1", "0")},
              false);
  std::shared_ptr<TalvenorDB> db = TalvenorDB::sampleDataBase("7");

  // Kind 3 groups every answerable question by type in stored order. The compose group 10008 is
  // absent, and its sub-questions appear under their own types.
  EXPECT_EQ(idsByType(db->getAnswerCardWithExamid("41", "6001", 3)),
            (IdsByType{{"单项选择题", {"10002", "10001", "10003"}},
                       {"多项选择题", {"10004", "10005"}},
                       {"判断题", {"10007", "10006"}},
                       {"不定项选择题", {"10009", "10010", "10011"}}}));
  // Favourites and wrong questions list top-level questions by type; a
  // marked sub-question (10010) is gathered only through its group's row.
  EXPECT_EQ(idsByType(db->getAnswerCardWithExamid("41", "6001", 1)),
            (IdsByType{{"多项选择题", {"10004"}}, {"判断题", {"10007"}}}));
  EXPECT_EQ(idsByType(db->getAnswerCardWithExamid("41", "6001", 2)), (IdsByType{{"判断题", {"10007"}}}));

  // Counts can exceed the card: kind 2 counts 3 while its card shows a single question.
  EXPECT_FLOAT_EQ(db->getWrongOrCollectCountWithExamid("41", "6001", 1), 2.0f);
  EXPECT_FLOAT_EQ(db->getWrongOrCollectCountWithExamid("41", "6001", 2), 3.0f);
  // Scores "1.5" + "2.5" + "2" added as reals.
  EXPECT_FLOAT_EQ(db->getWrongOrCollectCountWithExamid("41", "6001", 3), 6.0f);
  EXPECT_EQ(db->getisRightQuestionCount("41", "6001", "单项选择题", "offline"), 2);
  EXPECT_EQ(db->getRightCountWithExamid("41", "6001", "单项选择题"), 2);
  // Across all types, three answers have verdict 1: 10001, 10004 and 10011.
  EXPECT_EQ(db->SelectTheQuestionRightCount("41", "6001", "offline"), 3);
  // The report's types: single, multiple choice, judge; the compose
  // question's own type (不定项选择题) holds no question to answer.
  EXPECT_EQ(column(db->getTestReportWithExamid("41", "6001"), "question_type"),
            (std::vector<std::string>{"判断题", "单项选择题", "多项选择题"}));
  const TalvenorDB::TypeTally single = db->answerableTallyOfType("41", "6001", "单项选择题");
  EXPECT_EQ(single.answerable, 5);  // 10001 to 10003, and the compose's 10010 and 10011, both answered
  EXPECT_EQ(single.unansweredSubQuestions, 0);
  const TalvenorDB::TypeTally multiple = db->answerableTallyOfType("41", "6001", "多项选择题");
  EXPECT_EQ(multiple.answerable, 3);  // 10004, 10005 and the compose's 10009, left unanswered
  EXPECT_EQ(multiple.unansweredSubQuestions, 1);
  EXPECT_EQ(db->answerableTallyOfType("41", "6001", "不定项选择题").answerable, 0);

  // A module name with a count suffix still finds paper 6001 here.
  EXPECT_EQ(column(db->getTestPapersWithExamid("41", "我的收藏 (3)"), "testpaper_id"),
            (std::vector<std::string>{"6001"}));
  EXPECT_EQ(column(db->getTestPapersWithExamid("41", "错题重做"), "testpaper_name"),
            (std::vector<std::string>{"初级会计实务 模拟试卷（一）"}));
  // No paper of bank 41 falls under 历年真题.
  EXPECT_TRUE(db->getTestPapersWithExamid("41", "历年真题")->empty());
  EXPECT_TRUE(db->getAllTestPaperIDWithExamid("41")->empty());

  // Clearing with 我的收藏 in offline mode zeroes the kind 2 count for paper 6001.
  db->makeTheTestpaperUncollected("6001", "41", "offline", "我的收藏");
  EXPECT_FLOAT_EQ(db->getWrongOrCollectCountWithExamid("41", "6001", 2), 0.0f);
  // Removing the bank removes its copied questions.
  db->DeleteTab_exam_offlineWithExam_id("41");
  EXPECT_FALSE(db->isQuestionEmpty("10001", "41", "6001"));
}

TEST_F(TalvenorDBTest, LookupsWithoutDatabaseAccess) {
  std::shared_ptr<TalvenorDB> db = openDatabase();
  ArrayRef menus = Array::make({Value(Dictionary::make({{"flag", Value(3)}, {"name", Value("a")}})),
                                Value(Dictionary::make({{"flag", Value("F1")}, {"name", Value("b")}}))});
  // flag is matched as text, so the number 3 matches "3" and the string F1 matches "F1".
  EXPECT_EQ(db->getMenuInArr(menus, "3")->stringForKey("name"), "a");
  EXPECT_EQ(db->getMenuInArr(menus, "F1")->stringForKey("name"), "b");
  EXPECT_EQ(db->getMenuInArr(menus, "x"), nullptr);
  // An empty array gives null, just as no match does.
  EXPECT_EQ(db->getMenuInArr(Array::make(), "x"), nullptr);
  ArrayRef buttons =
      Array::make({Value(Dictionary::make({{"MenuManageButtonID", Value(7)}, {"ButtonAlterName", Value("30")}}))});
  // Button ids are compared as text too; a match returns that entry's ButtonAlterName value.
  EXPECT_EQ(db->getANswerTimeArr(buttons, "7"), Value("30"));
  // No match gives an absent Value rather than a null one.
  EXPECT_TRUE(db->getANswerTimeArr(buttons, "8").isAbsent());
  // With no banks stored, both column lookups for bank 41 return empty arrays.
  EXPECT_TRUE(db->SelectQuemMenuFromTab_exam("41")->empty());
  EXPECT_TRUE(db->SelectImageFromTab_exam("41")->empty());
}

// A background operation reads the user's database while the main thread
// drops and re-opens it, as the screens do before almost every use.
TEST_F(TalvenorDBTest, BackgroundReadsWhileTheInstanceIsClearedAndRemade) {
  // One bank, 41, is stored first; the reader expects exactly this one entry on every pass.
  openDatabase()->InsertTheLoginDownLoadInfoToLogin(Array::make({Value(
      Dictionary::make({{"questionID", Value("41")}, {"questionCount", Value("1")}, {"questionName", Value("A")}}))}));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop.load()) {
      // Each pass fetches the instance anew, racing the clears on the main thread.
      std::shared_ptr<TalvenorDB> db = TalvenorDB::sampleDataBase("7");
      ArrayRef list = db->getDownLoadList();
      // A read that sees no list, a count other than 1, or no bank 41 is counted as wrong.
      if (!list || list->count() != 1 || !db->TableisExist("41")) ++wrong;
      ++reads;
    }
  });
  // The loop runs at least 200 clears and waits for at least 20 reads; the cap of 100000
  // iterations ends it if the reader stalls.
  for (int i = 0; i < 200 || reads.load() < 20; ++i) {
    TalvenorDB::clearDataBase();
    // Re-opening right after each clear puts an instance back for the reader.
    TalvenorDB::sampleDataBase("7")->ReadTheQuestionDownload();
    if (i > 100000) break;
  }
  stop = true;
  reader.join();
  EXPECT_GE(reads.load(), 20);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace talvenor
