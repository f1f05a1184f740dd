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

 private:
  OnlineQuestions() = default;
  bool readBank(const std::string& sqlFile, std::string* error);
  bool readSheets(const std::string& sheetsFile, std::string* error);

  std::map<std::string, platform::Value> sheets_;
  std::map<std::string, platform::Value> questions_;
};

}  // namespace talvenor::standin
