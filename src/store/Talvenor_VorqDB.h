// Talvenor_VorqDB: the reader of a downloaded question bank's database
// ("vorq_update.db" in the bank folder). One shared instance is bound to one
// bank at a time and answers the practice screens' questions about menus,
// chapters, papers, question rows and the answer card. It never writes: the
// file is opened read-only (a missing file is never created), in SQLite's
// defensive mode with untrusted schema objects, since it comes from a
// server.
//
// Arguments are bound as parameters. Order clauses that name a column in
// single quotes sort by a constant, so those rows come in storage order;
// only the answer card sorts for real.
//
// A query answers nil (nullptr or none) when the connection cannot be
// opened, and an empty list or none when its statement fails.
//
// Thread safety: making and dropping the shared instance are serialized by
// the class lock; every query holds the instance's re-entrant lock for its
// whole run. The instance is shared: a caller that holds it keeps it alive
// (and its connection open) across a clearDataBase made by another thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
#include "store/LazyDatabaseQueue.h"

namespace talvenor {

class SqlDatabase;
class SqlDatabaseQueue;

class Talvenor_VorqDB final {
 public:
  using Text = std::optional<std::string>;

  // The shared instance, made and bound to the bank on the first call; the
  // argument of later calls is ignored.
  static std::shared_ptr<Talvenor_VorqDB> sampleDataBase(const Text& examId);
  // Forgets the shared instance, so the next sampleDataBase binds anew.
  static void clearDataBase();

  Talvenor_VorqDB(const Talvenor_VorqDB&) = delete;
  Talvenor_VorqDB& operator=(const Talvenor_VorqDB&) = delete;
  ~Talvenor_VorqDB();

  const std::shared_ptr<SqlDatabase>& curDataBase() const { return curDataBase_; }
  // A queue on the connection's file, made when first asked for (no query uses
  // it); none when the file could not be opened.
  const std::shared_ptr<SqlDatabaseQueue>& curDataQueue() const { return curDataQueue_.get(); }

  // The bank's menu entries (closes the connection).
  platform::ArrayRef SelectQuemMenuFromTab_exam(std::string_view planId);
  // Top-level chapters of a menu flag.
  platform::ArrayRef getMenuDirectoryWithFlag(std::string_view flag);
  // Sub-chapters of a chapter.
  platform::ArrayRef SelectTheParentFrom(std::string_view chapterId);
  // {PaperName, ExamPaperID} of the papers of a menu flag, in plan order.
  platform::ArrayRef getTestPapersWithFlag(std::string_view flag);
  // {PaperName, ExamPaperID} of the papers of a chapter.
  platform::ArrayRef SelectThePaperNameFromTable(std::string_view chapterId);
  // Every column of the question's rows merged, the last row winning
  // (closes the connection).
  platform::DictionaryRef getTestQuestionsofflineFromTestPaperod(std::string_view ignored, std::string_view questionId);
  Text SelectTheQuestionTypeWith(std::string_view questionId);
  // As SelectTheQuestionTypeWith, and closes the connection.
  Text TheQuestionTypeSon(std::string_view questionId);
  Text TheQuestionContentFrom(std::string_view questionId);
  // The type name shown as the question's title: its own type's name, or
  // its group's for a sub-question (closes the connection).
  Text GetTheNameForTittle(std::string_view questionId);
  Text getTheTypeNameFor(std::string_view typeId);
  Text TheTestPaperName(std::string_view paperId);
  // The plan flag of the question's paper (the last found).
  Text GetTheFlagFrom(std::string_view questionId);
  // The menu name of the question's paper (the last found).
  Text getTheChapterName(std::string_view questionId);
  // getTheChapterName of each id, keyed by id, read in one pass over the
  // paper lists; an id in no paper's list maps to none.
  std::unordered_map<std::string, Text> getTheChapterNames(const std::vector<std::string>& questionIds);
  // The same for ids that are all among the paper's questions (the rows
  // GetTheQuestion answers): only the list entries of those questions are
  // read, found through the paper rather than id by bound id.
  std::unordered_map<std::string, Text> getTheChapterNamesInPaper(std::string_view paperId,
                                                                  const std::vector<std::string>& questionIds);
  // Every question of the paper, each followed by its sub-questions, with
  // the id, QuestionCode, PID, QuestionTypeID, QuestionBaseTypeCode,
  // QuestionScore, SelectAnswer, SelectAnswerScore, StandardAnswer,
  // QuestionAnalysis, QuestionContent and VideoPath. Keys are the names
  // SQLite reports: the id comes as the table spells it (QuestionID).
  platform::ArrayRef GetTheQuestion(std::string_view ignored, std::string_view paperId);
  // GetTheQuestion's rows by column, for a reader that wants no dictionary
  // a row: each row's values in the order of `columns` (the names SQLite
  // reports).
  struct QuestionRows {
    std::vector<std::string> columns;
    std::vector<std::vector<platform::Value>> rows;
    // The position of the column named exactly so (as a row's dictionary
    // key finds it), or in any case; none when absent.
    std::optional<std::size_t> columnNamed(std::string_view name) const;
    std::optional<std::size_t> columnNamedInAnyCase(std::string_view name) const;
  };
  QuestionRows paperQuestionRows(std::string_view paperId);
  // The id (QuestionID, as text) of every row GetTheQuestion can answer for
  // the paper, and possibly more: the check before a copy, without the
  // rows' texts. None when the bank cannot be opened.
  std::optional<std::vector<std::string>> GetTheQuestionIds(std::string_view paperId);
  // {"allkeys": node names in ListOrder, "allquestion": node name -> ids},
  // a composite question standing as its sub-questions (closes the
  // connection).
  platform::DictionaryRef getAnswerCardWithExamid(std::string_view ignored, std::string_view paperId);
  // The ids of a composite question's sub-questions.
  platform::ArrayRef getComposeSmallQuestionWithPID(std::string_view questionId);
  // The name of an answer-card node (closes the connection).
  Text TheNameForTheAnswerCard(std::string_view nodeId);
  // {PaperName, ExamPaperID} of the papers of a menu flag (closes the
  // connection).
  platform::ArrayRef getTestPapersWithExamid(std::string_view flag, std::string_view ignored);
  // {PaperName, ExamPaperID} for each {PaperID} of the list.
  platform::ArrayRef getTheNameForChapter(const platform::ArrayRef& papers);
  // A status from the per-user database's tables, which a bank file does
  // not hold: none in practice.
  Text getTheQuestion_offlineMark(std::string_view questionId, std::string_view mode);

 private:
  Talvenor_VorqDB() = default;
  void createDataBaseWith(const Text& examId);
  // Opens the connection when it is closed; false when it cannot be.
  bool openConnection();
  void closeConnection();
  // Rows of a query as dictionaries; empty when the statement fails.
  platform::ArrayRef rows(std::string_view sql, std::initializer_list<platform::Value> arguments);
  // The column's text in the last row; none without rows.
  Text lastText(std::string_view sql, std::initializer_list<platform::Value> arguments, std::string_view column);
  platform::ArrayRef papersNamed(const platform::ArrayRef& planRows);
  // paperQuestionRows once the connection is open. REQUIRES: lock_ held.
  QuestionRows questionRowsOfPaper(std::string_view paperId);
  // Sets name to each menu name found for the paper's flags in turn (the
  // last found wins); leaves it as it is when none is found.
  void keepMenuNameOfPaper(const platform::Value& paperId, Text& name);
  // The last menu name of the paper's flags, looked up once per paper in
  // `known`.
  const Text& menuNameOfPaper(const platform::Value& paperId, std::unordered_map<std::string, Text>& known);

  std::recursive_mutex lock_;  // serializes the queries
  std::shared_ptr<SqlDatabase> curDataBase_;
  LazyDatabaseQueue curDataQueue_;
  bool readOnlyFile_ = false;  // a bank file, opened read-only and defensive
};

}  // namespace talvenor
