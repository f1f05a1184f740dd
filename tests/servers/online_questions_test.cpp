// The administration service's online question sets: answer sheets built
// from the sample banks' papers or listed with sub-sections in the sheets
// file, and question records with the keys the question screen reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "standin/online_questions.h"
#include "standin_test_support.h"

namespace talvenor::standin::testing {
namespace {

using platform::Value;

class OnlineQuestionsTest : public StandinTest {
 protected:
  // Posts the paper id with PaperType always "1" to the answer-sheet endpoint and parses the
  // reply; callers read "status" and the sheet under "data".
  Value sheet(const std::string& paper) {
    return json(postForm("/index.php/Admin/Question/answerSheet", {{"id", paper}, {"PaperType", "1"}}));
  }
  // Posts only the question id; unlike the sheet call it sends no PaperType.
  Value question(const std::string& id) { return json(postForm("/index.php/Admin/Question/questions", {{"id", id}})); }
};

// Collects each element's string value in array order. A value that is not an array makes asArray
// falsy, so the loop never runs and the result is empty; comparing with an expected list then
// fails instead of crashing.
std::vector<std::string> textsOf(const Value& value) {
  std::vector<std::string> texts;
  auto array = value.asArray();
  for (size_t i = 0; array && i < array->count(); ++i) texts.push_back(array->objectAtIndex(i).stringValue());
  return texts;
}

// Each case fetches its paper's sheet afresh, so a paper appears once per section checked and the
// cases do not depend on one another.
TEST_F(OnlineQuestionsTest, SheetsListSectionsInOrderWithArraysSubSectionsAndSingleIds) {
  using Ids = std::vector<std::string>;
  // keys empty means the section order is not checked; path is walked one key at a time below
  // data/list; single means the entry is one id string compared with ids.front(), not an array.
  struct Case {
    std::string paper;
    Ids keys;
    std::vector<std::string> path;  // below "data", "list"
    Ids ids;                        // one entry for a single id
    bool single;
  };
  // Papers 6001 and 7001 come from the sample banks; 9001 comes from the sheets file, where the
  // second section holds sub-sections: the first maps to an array of two ids, the second to the
  // lone id 10006.
  const Case cases[] = {
      // Sections in their list order, questions in theirs (stored shuffled).
      {"6001", {"一、单项选择题", "二、多项选择题", "三、判断题", "四、不定项选择题"}, {"一、单项选择题"},
       {"10001", "10002", "10003"}, false},
      {"6001", {}, {"三、判断题"}, {"10006", "10007"}, false},
      // A compose question stands as its sub-questions.
      {"6001", {}, {"四、不定项选择题"}, {"10009", "10010", "10011"}, false},
      // The second sample bank's papers.
      {"7001", {"一、单项选择题", "二、判断题", "三、不定项选择题"}, {"一、单项选择题"}, {"20001", "20002"}, false},
      // The sheets file: plain arrays, sub-sections with an array and with a single id.
      {"9001", {"一、单项选择题", "二、案例分析题", "三、判断题"}, {"一、单项选择题"}, {"10001", "10002", "10003"}, false},
      {"9001", {}, {"二、案例分析题", "资料一"}, {"10009", "10010"}, false},
      {"9001", {}, {"二、案例分析题", "资料二"}, {"10006"}, true},
  };
  for (const auto& c : cases) {
    // The trace names the paper and the last path key, which is enough to tell the cases apart.
    SCOPED_TRACE(c.paper + " " + c.path.back());
    const Value reply = sheet(c.paper);
    EXPECT_EQ(at(reply, {"status"}).intValue(), 1);
    // Only the first case of each paper lists the sections; an empty list skips the order check.
    if (!c.keys.empty()) {
      EXPECT_EQ(textsOf(at(reply, {"data", "keys"})), c.keys);
    }
    Value entry = at(reply, {"data", "list"});
    // Each step descends one key, so the two-step 9001 paths reach a sub-section's value.
    for (const auto& step : c.path) entry = at(entry, {step});
    // A single-id sub-section is a plain string, so textsOf would give an empty vector for it; it
    // is compared with stringValue instead.
    if (c.single) {
      EXPECT_EQ(entry.stringValue(), c.ids.front());
    } else {
      EXPECT_EQ(textsOf(entry), c.ids);
    }
  }
}

TEST_F(OnlineQuestionsTest, QuestionsCarryTheOnlineKeysTheStemAndTheVideo) {
  // An empty answer skips the answer check; an empty video requires videoURL to be the empty
  // string; hasStem decides whether QuestionContentParent must exist.
  struct Case {
    std::string id;
    std::string typeName, typeNameSon, answer, paper, video;
    bool hasStem;
  };
  // 10009 is a sub-question, so its typeName is "compose" and typeNameSon holds its own kind;
  // 20001 sits in two papers and must report 7001.
  const Case cases[] = {
      {"10001", "single", "", "C", "6001", "", false},
      {"10002", "single", "", "A", "6001", "/videos/41/10002.mp4", false},
      {"10004", "multi", "", "BCD", "6001", "/videos/41/10004.mp4", false},
      // A sub-question of a compose question carries the shared stem.
      {"10009", "compose", "multi", "", "6001", "", true},
      // In two papers: the first names it.
      {"20001", "single", "", "", "7001", "/videos/42/lesson.mp4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const Value reply = question(c.id);
    EXPECT_EQ(at(reply, {"status"}).intValue(), 1);
    const Value record = at(reply, {"data"});
    EXPECT_EQ(at(record, {"qid"}).stringValue(), c.id);
    EXPECT_EQ(at(record, {"typeName"}).stringValue(), c.typeName);
    EXPECT_EQ(at(record, {"typeNameSon"}).stringValue(), c.typeNameSon);
    if (!c.answer.empty()) {
      EXPECT_EQ(at(record, {"answer"}).stringValue(), c.answer);
    }
    EXPECT_EQ(at(record, {"testpaper_id"}).stringValue(), c.paper);
    // Content and score must be non-empty strings, while selectAnswer and QuestionAnalysis only
    // have to be present, since they may be empty.
    EXPECT_FALSE(at(record, {"QuestionContent"}).stringValue().empty());
    EXPECT_FALSE(at(record, {"selectAnswer"}).isAbsent());
    EXPECT_FALSE(at(record, {"QuestionAnalysis"}).isAbsent());
    EXPECT_FALSE(at(record, {"QuestionScore"}).stringValue().empty());
    const std::string video = at(record, {"videoURL"}).stringValue();
    if (c.video.empty()) {
      EXPECT_EQ(video, "");
    } else {
      // On the video host, which is this process, and served there.
      EXPECT_EQ(video, server_->origin() + c.video);
      auto file = client_->Get(c.video);
      ASSERT_TRUE(file);
      EXPECT_EQ(file->status, 200);
    }
    const Value stem = at(record, {"QuestionContentParent"});
    if (c.hasStem) {
      // The shared stem is matched by a fixed fragment of its text rather than by equality.
      EXPECT_NE(stem.stringValue().find("甲公司"), std::string::npos);
    } else {
      // Questions without a parent must lack the key entirely; an empty string would fail here.
      EXPECT_TRUE(stem.isAbsent());
    }
  }
}

TEST_F(OnlineQuestionsTest, UnknownIdsAreRefused) {
  // An empty id, an unknown number, an id carrying quotes and SQL text, and a valid id with a
  // trailing space are all refused, so ids must match exactly and are not trimmed.
  for (const std::string id : {"", "99999", "6001' OR '1'='1", "10001 "}) {
    SCOPED_TRACE(id);
    // Both endpoints must answer status 0 with an empty string under data.
    for (const Value& reply : {sheet(id), question(id)}) {
      EXPECT_EQ(at(reply, {"status"}).intValue(), 0);
      EXPECT_EQ(at(reply, {"data"}).stringValue(), "");
    }
  }
}

// Loads the question sets directly, without a server, to check which bad sources load reports.
TEST(OnlineQuestionsLoadTest, UnreadableSourcesAreReportedAtStart) {
  const std::string folder = makeTemporaryFolder();
  const std::string sheets = folder + "/sheets.txt";
  const std::vector<std::string> banks = defaultBankSqlFiles();
  struct Case {
    const char* name;
    // An empty sheetsText leaves the file deleted, which is how the no-sheets-file case arises.
    std::string sheetsText;  // written to the sheets file unless empty
    std::vector<std::string> sqlFiles;
    bool loads;
  };
  // Sheet lines are four tab-separated fields and '#' lines are skipped; in the first case the
  // line for B with b1 puts the lone id 3 under list/B/b1, and a three-field line fails the whole
  // load.
  const Case cases[] = {
      {"comments and a sheet", "# note\n9\tA\t-\t[1 2]\n9\tB\tb1\t3\n", banks, true},
      {"a line without four fields", "9\tA\t[1 2]\n", banks, false},
      {"no sheets file", "", banks, false},
      {"a missing bank file", "9\tA\t-\t1\n", {folder + "/none.sql"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file first keeps one case's sheets from leaking into the next, above all into
    // the no-file case.
    std::filesystem::remove(sheets);
    if (!c.sheetsText.empty()) std::ofstream(sheets) << c.sheetsText;
    std::string error;
    auto loaded = OnlineQuestions::load(c.sqlFiles, sheets, &error);
    // A load succeeds exactly when it returns an object, and error is set exactly when it fails;
    // the error text is streamed for diagnosis.
    EXPECT_EQ(loaded != nullptr, c.loads) << error;
    EXPECT_EQ(error.empty(), c.loads);
    if (loaded) {
      // A successful load serves both the sheet written here and the bank SQL's questions, for
      // example 10001.
      EXPECT_EQ(at(loaded->sheetOf("9"), {"list", "B", "b1"}).stringValue(), "3");
      EXPECT_FALSE(loaded->questionOf("10001").isAbsent());
    }
  }
}

TEST_F(OnlineQuestionsTest, FeedbackIsAcceptedOnlyWithEveryField) {
  // An empty ExamUserName and padded FeedbackContent are still accepted, so only the presence of
  // each field counts.
  const Fields complete = {{"questionID", "10001"}, {"ExamUserID", "5"},         {"ExamUserName", ""},
                           {"PaperID", "6001"},     {"FeedbackContent", " a  "}, {"QuestinPlanID", "41"}};
  EXPECT_EQ(at(json(postForm("/index.php/Admin/Question/feedback", complete)), {"status"}).intValue(), 1);
  // Each field is dropped in turn from a fresh copy of the complete set, and every such post must
  // answer status 0.
  for (std::size_t missing = 0; missing < complete.size(); ++missing) {
    SCOPED_TRACE(complete[missing].first);
    auto fields = complete;
    // The cast gives the iterator offset a signed type.
    fields.erase(fields.begin() + static_cast<long>(missing));
    EXPECT_EQ(at(json(postForm("/index.php/Admin/Question/feedback", fields)), {"status"}).intValue(), 0);
  }
}

TEST_F(OnlineQuestionsTest, ChaptersListTheirSubChaptersOrTheirPapersFromEitherForm) {
  const std::string path = "/index.php/Admin/Question/getTemp";
  // Status 1 means sub-chapter rows keyed by ClassTypeid, 2 means paper rows keyed by typeID, and
  // 0 an unknown chapter; 2001 answers 2 with no rows.
  struct Case {
    const char* chapter;
    int status;
    std::vector<std::string> names;
    std::vector<std::string> ids;
  };
  for (const Case& c : {Case{"1001", 1, {"第一节 会计的概念与目标", "第二节 会计基本假设"}, {"1002", "1003"}},
                        Case{"1002", 2, {"会计的概念与目标 章节练习"}, {"5001"}},
                        Case{"2001", 2, {}, {}},
                        Case{"9999", 0, {}, {}}}) {
    SCOPED_TRACE(c.chapter);
    const Value reply = json(postForm(path, {{"questionID", "41"}, {"ClassTypeid", c.chapter}, {"flag", "1"}}));
    EXPECT_EQ(at(reply, {"status"}).intValue(), c.status);
    std::vector<std::string> names, ids;
    auto rows = at(reply, {"data"}).asArray();
    for (std::size_t i = 0; rows && i < rows->count(); ++i) {
      const Value row = rows->objectAtIndex(i);
      names.push_back(at(row, {"typeName"}).stringValue());
      // Name must repeat typeName on every row.
      EXPECT_EQ(at(row, {"Name"}).stringValue(), names.back());
      // The key read for the id depends on the kind of row the status announces.
      ids.push_back(at(row, {c.status == 1 ? "ClassTypeid" : "typeID"}).stringValue());
      EXPECT_FALSE(at(row, {"PaperType"}).isAbsent());
      EXPECT_FALSE(at(row, {"ClassTypeid"}).isAbsent());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(ids, c.ids);
  }
  // Without a chapter: the menu of that order, its top chapters or its papers.
  const Value top = json(postForm(path, {{"questionID", "41"}, {"flag", "1"}}));
  EXPECT_EQ(at(top, {"status"}).intValue(), 1);
  EXPECT_EQ(at(top, {"data", "0", "ClassTypeid"}).stringValue(), "1001");
  const Value papers = json(postForm(path, {{"questionID", "41"}, {"flag", "2"}}));
  EXPECT_EQ(at(papers, {"status"}).intValue(), 2);
  EXPECT_EQ(at(papers, {"data", "0", "typeID"}).stringValue(), "6001");
  // The same chapter as a multipart form.
  httplib::MultipartFormDataItems items = {{"questionID", "41", "", ""}, {"ClassTypeid", "1002", "", ""}};
  const Value multipart = json(client_->Post(path, items));
  EXPECT_EQ(at(multipart, {"status"}).intValue(), 2);
  EXPECT_EQ(at(multipart, {"data", "0", "typeID"}).stringValue(), "5001");
}

// The chapter list is chosen by bank and type; unknown type 9 and unknown bank 77 both give status
// 0 and no rows.
TEST_F(OnlineQuestionsTest, AMenusPapersByBankAndType) {
  const std::string path = "/index.php/Admin/Question/getQuestionChaptersList";
  struct Case {
    const char* bank;
    const char* type;
    int status;
    std::vector<std::string> ids;
  };
  for (const Case& c : {Case{"41", "2", 1, {"6001"}}, Case{"41", "1", 1, {"5001", "5002", "5003"}},
                        Case{"42", "1", 1, {"7002", "7003", "7004"}}, Case{"41", "9", 0, {}}, Case{"77", "1", 0, {}}}) {
    SCOPED_TRACE(std::string(c.bank) + "/" + c.type);
    const Value reply = json(postForm(path, {{"questionID", c.bank}, {"type", c.type}}));
    EXPECT_EQ(at(reply, {"status"}).intValue(), c.status);
    std::vector<std::string> ids;
    auto rows = at(reply, {"data"}).asArray();
    for (std::size_t i = 0; rows && i < rows->count(); ++i) {
      ids.push_back(at(rows->objectAtIndex(i), {"typeID"}).stringValue());
      EXPECT_FALSE(at(rows->objectAtIndex(i), {"testpaper_type"}).isAbsent());
    }
    EXPECT_EQ(ids, c.ids);
  }
}

}  // namespace
}  // namespace talvenor::standin::testing
