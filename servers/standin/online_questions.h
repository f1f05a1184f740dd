// The online question sets the administration service answers: the answer
// sheet of each paper and each question's record, read from the sample
// banks' SQL (online ids are the banks' own paper and question ids), plus
// the answer sheets with sub-sections listed in a small text file.
//
// Thread safety: immutable after `load`; may be read from any thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

struct sqlite3;

namespace talvenor::standin {

class OnlineQuestions final {
 public:
  // Reads every bank SQL file (the first file holding an id wins) and the
  // sheets file; nullptr and `error` set when one cannot be read.
  static std::unique_ptr<OnlineQuestions> load(const std::vector<std::string>& bankSqlFiles,
                                               const std::string& sheetsFile, std::string* error);

  // The "data" of a paper's answer sheet ({"keys": [...], "list": {...}}),
  // absent for an unknown paper.
  platform::Value sheetOf(const std::string& paperId) const;
  // A question's record; "videoURL" starts with "{{origin}}" when it has a
  // video. Absent for an unknown question.
  platform::Value questionOf(const std::string& questionId) const;
  // What "Question/getTemp" lists for a chapter id: {"status": 1, "data":
  // its sub-chapters} or {"status": 2, "data": its papers} (possibly
  // none); absent for an unknown chapter. Rows carry "Type", "typeName",
  // "Name", "typeID", "PaperType" and "ClassTypeid".
  platform::Value chapterOf(const std::string& classTypeId) const;
  // What "Question/getQuestionChaptersList" lists for a bank and a menu
  // type: the papers of the bank's menu row whose "Order" is the type, as
  // rows with "typeName", "typeID", "PaperType" and "testpaper_type";
  // absent for an unknown bank or type.
  platform::Value papersOfMenu(const std::string& bankId, const std::string& type) const;
  // What "Question/getTemp" lists for a menu without a chapter: the top
  // chapters of the bank's menu row whose "Order" is the flag (status 1),
  // or, without any, its papers (status 2); absent for an unknown one.
  platform::Value menuContentOf(const std::string& bankId, const std::string& flag) const;

 private:
  OnlineQuestions() = default;
  bool readBank(const std::string& sqlFile, std::string* error);
  bool readSheets(const std::string& sheetsFile, std::string* error);
  void readChapters(sqlite3* db);
  void readMenuPapers(sqlite3* db);

  std::map<std::string, platform::Value> sheets_;
  std::map<std::string, platform::Value> questions_;
  std::map<std::string, platform::Value> chapters_;
  std::map<std::pair<std::string, std::string>, platform::Value> menuPapers_;   // (bank, type) -> rows
  std::map<std::pair<std::string, std::string>, platform::Value> menuContent_;  // (bank, type) -> reply
};

}  // namespace talvenor::standin
