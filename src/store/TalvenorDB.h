// TalvenorDB: the read-write SQLite database of one user
// (Documents/"TalvenorDB<user id>", readable by its owner only, as are its
// journal files). It keeps the user's bank list with its
// download state (tab_exam_offline), the questions of the papers opened in
// online banks with the user's answers, marks and favourites
// (tab_question_online), and the questions of papers copied out of
// downloaded banks with the same state (tab_question_offline). The question
// tables are indexed by bank, paper and question, the indexes made when the
// file is opened without them.
//
// Operations that serve both kinds of bank take a mode: "talvenor" selects
// the online table, anything else the offline one. Type codes: the paper
// lists and counts take 1 wrong, 2 favourites, 3 answered (or the score of
// right answers); the question sets take 1 favourites, 2 wrong, 3 all.
//
// Each operation takes the instance's lock, opens the connection, runs its
// statements and closes the connection again, except those marked "stays
// open". A connection that cannot be opened makes an operation answer nil,
// NO or 0; a statement SQLite rejects answers an empty result. Every value
// is bound as a parameter, so a value holding a quote is stored as it is.
//
// Thread safety: the shared instance is made and dropped under the class
// lock; an instance serializes its operations with a re-entrant lock, so
// one operation's statements never interleave with another's. The instance
// is shared: a caller that holds it keeps it alive across a clearDataBase
// made on another thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
#include "store/LazyDatabaseQueue.h"

namespace talvenor {

class MangerCache;
class Question;
class SqlDatabase;
class SqlDatabaseQueue;
class Talvenor_VorqDB;

class TalvenorDB final {
 public:
  using Text = std::optional<std::string>;

  // How a write of the answer list treats the paper's result. A hand-in
  // (or a save of the paper's own session) writes the session's start and
  // end times and each answer's verdict. A revisit (the paper's wrong
  // questions or favourites practised again) keeps the times and the score
  // of the paper's hand-in: a question right at the hand-in stays right,
  // and one answered right only on the revisit is stored as
  // kRightOnRevisit, which neither adds to the score nor counts as wrong.
  enum class AnswerWrite { HandIn, Revisit };
  // The isright codes: not answered, right, wrong, and right only on a
  // revisit after being wrong or unanswered at the hand-in.
  static constexpr const char* kNotAnswered = "0";
  static constexpr const char* kRight = "1";
  static constexpr const char* kWrong = "2";
  static constexpr const char* kRightOnRevisit = "3";
  // The isright a revisit stores, from the stored one and the revisit's
  // own verdict.
  static std::string verdictAfterRevisit(const Text& stored, const Text& revisit);

  // The shared instance; the first call makes it and sets up the file and
  // tables of the user id, later calls ignore their argument.
  static std::shared_ptr<TalvenorDB> sampleDataBase(std::string_view userId);
  // Drops the shared instance, so the next sampleDataBase opens the file of
  // the user id then given.
  static void clearDataBase();

  TalvenorDB(const TalvenorDB&) = delete;
  TalvenorDB& operator=(const TalvenorDB&) = delete;
  ~TalvenorDB();

  const std::shared_ptr<SqlDatabase>& curDataBase() const { return curDataBase_; }
  // A queue on the database's file, made when first asked for (no operation uses
  // it); none when the file could not be opened.
  const std::shared_ptr<SqlDatabaseQueue>& curDataQueue() const { return curDataQueue_.get(); }

  // --- Bank list (tab_exam_offline).

  // YES when the bank is listed with a name (stays open).
  bool TableisExist(std::string_view examId);
  // YES when the list holds a bank (stays open).
  bool SelectFromTab_offline();
  platform::ArrayRef ReadTheQuestionDownload();           // {exam_id}
  platform::ArrayRef ReadTheQuestion_offlineAllExamid();  // {exam_id, status}
  // {exam_id, exam_name, exam_q_count, status, exam_size}
  platform::ArrayRef getTheExam_offlineFromDB();
  // {exam_id, exam_name, exam_q_count, exam_size, status, isUpdate}
  platform::ArrayRef getDownLoadList();
  platform::ArrayRef SelectTheDownloadInfoForUnLogin();
  // A newer package exists: status "4" and the given update flag.
  void InsertUrlForTab_Offline(std::string_view isUpdate, std::string_view examId);
  // The download is complete: status "2", update flag "0" (stays open).
  void UpdateTab_exam_offlineStatus(std::string_view examId);
  // Removes the listed banks' rows only (stays open).
  void DeleteTheInsertExamWithExam_id(const platform::ArrayRef& examIds);
  // Removes the bank's row and every question copied from it.
  void DeleteTab_exam_offlineWithExam_id(std::string_view examId);
  // Adds (or renames and recounts) the bank of the first element, a
  // dictionary with "exam_id", "exam_name", "size" and "count" (stays open).
  void insertInfoToDBWith(const platform::ArrayRef& banks);
  // Stores the banks a sign-in reply lists ("questionID", "questionCount",
  // "questionName") (stays open).
  void InsertTheLoginDownLoadInfoToLogin(const platform::ArrayRef& banks);
  // Merges a bank list ("exam_id", "exam_name", "exam_size", "exam_q_count",
  // "status", "isUpdate"); new banks are added to the "info" list of the
  // user's "InsertDownloadinfo" file.
  void InsertTheDownLoadInfoToLogin(const platform::ArrayRef& banks);

  // --- Online questions (tab_question_online).

  // Stores the questions of the open paper: type name -> ids, or type name
  // -> {key: id or ids} for questions that come in groups. An id already
  // stored keeps its row.
  void insertInfoToDataBaseOnlineWith(const std::shared_ptr<MangerCache>& cache,
                                      const platform::DictionaryRef& allquestion);
  // Whether the id is stored. REQUIRES: called inside an operation (it
  // neither locks nor opens).
  // Whether the question has a row in that paper of that bank.
  bool isExist(std::string_view questionId, std::string_view examId, std::string_view testpaperId);
  // Writes the answers of the cache's answer list, with its test times
  // unless the write is a revisit, all in one transaction. False when the
  // database could not be opened or a write failed; nothing is written
  // then.
  bool updateTab_question_onlineWithExam(const std::shared_ptr<MangerCache>& cache,
                                         AnswerWrite kind = AnswerWrite::HandIn);
  // One row per paper with wrong (1), favourite (2) or answered (3)
  // questions.
  platform::ArrayRef getWrongListWith(std::string_view examId, int type);
  // Wrong (1) or favourite (2) questions of the paper, or the sum of the
  // scores of its right answers (3) (type 3 stays open).
  float getCountWithTestpaperid(std::string_view testpaperId, std::string_view examId, int type);
  // {question_type, question_count} per type of the paper.
  platform::ArrayRef getTestInfomationWith(std::string_view examId, std::string_view testpaperId);
  // Type name -> ids of the paper's favourite (1), wrong (2) or all (3)
  // questions.
  platform::DictionaryRef getQuestionsWith(std::string_view examId, std::string_view testpaperId, int type);
  // The stored status, none when absent or empty (stays open).
  Text getTheQuestionMark(std::string_view questionId);

  // --- Offline questions (tab_question_offline).

  // Copies a paper of a downloaded bank, with its sub-questions, in one
  // transaction; questions already stored keep their rows. A failed insert
  // rolls the whole copy back.
  void insertQuestionToDBWith(std::string_view examId, std::string_view testpaperId);
  // Whether the question has a row in that paper of that bank (stays open).
  bool isQuestionEmpty(std::string_view questionId, std::string_view examId, std::string_view testpaperId);
  // Writes the test times of the open paper (not on a revisit) and the
  // cache's answers, all in one transaction. False when the database could
  // not be opened or a write failed; nothing is written then.
  bool updateTab_offlineWith(const std::shared_ptr<MangerCache>& cache, AnswerWrite kind = AnswerWrite::HandIn);
  // One row per paper with favourites ("我的收藏..."), wrong questions
  // ("错题重做...") or answers ("成绩统计..."); other modules: empty.
  platform::ArrayRef getTestPapersWithExamid(std::string_view examId, std::string_view menuType);
  // Wrong (1) or favourite (2) questions, or the sum of the scores of the
  // right answers (3), added as reals (type 3 stays open).
  float getWrongOrCollectCountWithExamid(std::string_view examId, std::string_view testpaperId, int type);
  // {question_type, question_count} per type of the paper that has a
  // question to answer: a compose question's own row (its base type
  // "compose", or a parent of other rows), which only groups its
  // sub-questions, is left out.
  platform::ArrayRef getTestReportWithExamid(std::string_view examId, std::string_view testpaperId);
  int TheQuestionCountForTestpaper(std::string_view testpaperId, std::string_view questionType);
  // The questions of a type in the paper that can be answered (compose
  // questions' own rows left out), and how many of them are sub-questions
  // of a compose question left unanswered.
  struct TypeTally {
    int answerable = 0;
    int unansweredSubQuestions = 0;
  };
  TypeTally answerableTallyOfType(std::string_view examId, std::string_view testpaperId,
                                  std::string_view questionType);
  // Type name -> ids for the answer card of favourite (1), wrong (2) or all
  // (3) questions; the ids of a group's sub-questions gather under the
  // group's type name.
  platform::DictionaryRef getAnswerCardWithExamid(std::string_view examId, std::string_view testpaperId, int type);
  // The bank's papers; this database keeps no paper list: empty.
  platform::ArrayRef getAllTestPaperIDWithExamid(std::string_view examId);

  // --- Both modes.

  int getisRightQuestionCount(std::string_view examId, std::string_view testpaperId, std::string_view questionType,
                              std::string_view mode);
  // Whether a question of the paper has an answer judged right or wrong.
  bool hasAnsweredQuestion(std::string_view examId, std::string_view testpaperId, std::string_view mode);
  // Right answers of the paper (stays open).
  int SelectTheQuestionRightCount(std::string_view examId, std::string_view testpaperId, std::string_view mode);
  // The stored answer of the question in that paper of that bank.
  Text getAnswerWithQuestionid(std::string_view questionId, std::string_view mode, std::string_view examId,
                               std::string_view testpaperId);
  // Whether the question is a favourite in that paper and bank (stays
  // open).
  bool getTheQuestionCollected(std::string_view questionId, std::string_view testpaperId, std::string_view examId,
                               std::string_view mode);
  // The stored status of the question in that paper of that bank, none
  // when absent or empty (stays open).
  Text getTheQuestion_offlineMark(std::string_view questionId, std::string_view mode, std::string_view examId,
                                  std::string_view testpaperId);
  // The stored answer_choose, isright, iscollect and status of the question
  // in that paper of that bank (the last row), or nullptr without a row.
  platform::DictionaryRef getStoredAnswerWith(std::string_view questionId, std::string_view mode,
                                              std::string_view examId, std::string_view testpaperId);
  // Clears the favourite ("我的收藏") or wrong ("错题重做") marks of one
  // paper of one bank (stays open).
  void makeTheTestpaperUncollected(std::string_view testpaperId, std::string_view examId, std::string_view mode,
                                   std::string_view moduleName);

  // --- Kept in the interface; no screen calls them.

  bool isempty();                                                                // stays open
  bool getTheQuestionMake(std::string_view questionId, std::string_view mode);   // stays open
  Text getTheQuestion_type(std::string_view questionId, std::string_view mode);  // stays open
  Text getAnswerOfflineWithQuestionid(std::string_view questionId);
  int getRightCountWithExamid(std::string_view examId, std::string_view testpaperId, std::string_view questionType);
  platform::DictionaryRef getTestQuestionsofflineFromTestPaperod(std::string_view testpaperId,
                                                                 std::string_view questionId);
  // The "imgURL" of each entry of the bank's stored menu JSON (stays open).
  platform::ArrayRef SelectImageFromTab_exam(std::string_view examId);
  // A bank-file query this database cannot answer: empty.
  platform::ArrayRef SelectQuemMenuFromTab_exam(std::string_view planId);
  // The first dictionary whose "flag" text equals `flag`; none when absent.
  platform::DictionaryRef getMenuInArr(const platform::ArrayRef& menus, std::string_view flag) const;
  // The "ButtonAlterName" of the first dictionary whose
  // "MenuManageButtonID" text equals `buttonId`.
  platform::Value getANswerTimeArr(const platform::ArrayRef& buttons, std::string_view buttonId) const;

 private:
  TalvenorDB() = default;
  void createDataBaseWith(std::string_view userId);
  // Opens the connection when closed. REQUIRES: lock_ held.
  bool open();
  void close();
  // Runs a query; the rows as dictionaries (empty when it fails).
  platform::ArrayRef rows(std::string_view sql, std::initializer_list<platform::Value> arguments);
  // The isright a revisit stores for the record, against its row in the
  // table of the mode. REQUIRES: lock_ held and the database open.
  std::string revisitVerdict(const Question& record, std::string_view mode, std::string_view examId,
                             std::string_view testpaperId);
  // The last row {answer_choose, isright, iscollect, status} of the
  // question in that paper of that bank, in the table of the mode; nullptr
  // without one. REQUIRES: lock_ held and the database open.
  platform::DictionaryRef lastRowOfQuestion(std::string_view questionId, std::string_view mode,
                                            std::string_view examId, std::string_view testpaperId);
  // The column's text in the last row; none without rows or for NULL.
  Text lastText(std::string_view sql, std::initializer_list<platform::Value> arguments, std::string_view column);
  // The wrong-answer count (type 1), the favourite count (type 2) or the sum
  // of the scores of right answers (type 3) of one paper, from the answer
  // table whose three statements are given in that order. Scores are added
  // as reals in both tables.
  float countsOrScoreSum(const char* const (&statements)[3], std::string_view testpaperId, std::string_view examId,
                         int type);
  bool update(std::string_view sql, std::initializer_list<platform::Value> arguments);
  // Runs the writes in one transaction, kept only when every write
  // succeeded: a paper's answers are stored whole or not at all, even when
  // the process ends between two of them. False when it was not kept.
  // REQUIRES: lock_ held and the database open.
  bool writeWhole(const std::function<bool()>& writes);
  void insertBank(const platform::Value& examId, const platform::Value& name, const platform::Value& count,
                  const platform::Value& size, const platform::Value& status);
  platform::ArrayRef questionIds(std::string_view sql, std::initializer_list<platform::Value> arguments);
  // The question ids that have a row in that paper of that bank.
  // REQUIRES: lock_ held and the database open.
  std::set<std::string> offlineIdsOfPaper(std::string_view examId, std::string_view testpaperId);
  // Whether the paper has stored questions and every question the bank
  // lists for it is among them. REQUIRES: as offlineIdsOfPaper.
  bool everyQuestionStored(Talvenor_VorqDB& bank, std::string_view examId, std::string_view testpaperId);

  std::recursive_mutex lock_;  // serializes the operations
  std::shared_ptr<SqlDatabase> curDataBase_;
  LazyDatabaseQueue curDataQueue_;
};

}  // namespace talvenor
