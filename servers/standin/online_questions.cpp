/*
 * Loads the online-exercise data once, from bank SQL scripts and a sheets file, into maps that the
 * const lookups at the end serve. load runs each script in a fresh in-memory SQLite database
 * through readBank, which fills the papers' section sheets, the question records, the chapters and
 * the menu papers; for each map the first bank to define a key keeps it. The sheets file is read
 * last, so its lines add sections to papers the banks defined or replace their id lists. Any
 * unreadable file, failing script or malformed sheets line makes load return nullptr, with the
 * reason in error when one is given.
 */
#include "standin/online_questions.h"

#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

#include "platform/foundation/collections.h"

namespace talvenor::standin {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// The deleters close the database and finalize statements on every return path, including early
// returns after a failed step.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

bool readFile(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  *text = content.str();
  return true;
}

// A failed prepare leaves raw null, giving an empty Statement, which rows treats as a query
// without rows.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  return Statement(raw);
}

// A NULL column reads as "", so callers cannot tell NULL from empty text.
std::string column(sqlite3_stmt* statement, int index) {
  const unsigned char* text = sqlite3_column_text(statement, index);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Each row of a query as its column texts.
std::vector<std::vector<std::string>> rows(sqlite3* db, const char* sql) {
  // Stepping stops at the first result that is not SQLITE_ROW, so an error partway returns the
  // rows read until then.
  std::vector<std::vector<std::string>> result;
  Statement statement = prepare(db, sql);
  if (!statement) return result;
  const int columns = sqlite3_column_count(statement.get());
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i) row.push_back(column(statement.get(), i));
    result.push_back(std::move(row));
  }
  return result;
}

// A sheets-file id field: "[a b c]" is an array of ids, anything else one id.
Value idsOf(const std::string& field) {
  // Example: "[q1 q2]" becomes an array of "q1" and "q2", split on whitespace, and "[]" an empty
  // array; "q1" or "[q1" stays one string id.
  if (field.size() < 2 || field.front() != '[' || field.back() != ']') return Value(field);
  auto ids = Array::make();
  std::istringstream words(field.substr(1, field.size() - 2));
  for (std::string id; words >> id;) ids->addObject(Value(id));
  return Value(ids);
}

// A sheet is {"keys": section names in order, "list": section name to an id value or to a
// dictionary of sub-sections}; the order of sections comes from "keys".
Value emptySheet() {
  return Value(Dictionary::make({{"keys", Value(Array::make())}, {"list", Value(Dictionary::make())}}));
}

// "a\t\tb" gives three fields with an empty middle one, while a trailing tab adds no empty last
// field.
std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
  return fields;
}

}  // namespace

std::unique_ptr<OnlineQuestions> OnlineQuestions::load(const std::vector<std::string>& bankSqlFiles,
                                                       const std::string& sheetsFile, std::string* error) {
  std::unique_ptr<OnlineQuestions> questions(new OnlineQuestions());
  for (const std::string& file : bankSqlFiles) {
    // Banks are read in the given order, which decides which bank keeps a paper, question, chapter
    // or menu defined by several.
    if (!questions->readBank(file, error)) return nullptr;
  }
  if (!questions->readSheets(sheetsFile, error)) return nullptr;
  return questions;
}

bool OnlineQuestions::readBank(const std::string& sqlFile, std::string* error) {
  std::string sql;
  sqlite3* raw = nullptr;
  // Each script gets its own in-memory database, so banks never see one another's tables; raw is
  // closed here as well, since sqlite3_open can return a handle even when it fails.
  if (!readFile(sqlFile, &sql) || sqlite3_open(":memory:", &raw) != SQLITE_OK) {
    sqlite3_close(raw);
    if (error) *error = "cannot read " + sqlFile;
    return false;
  }
  Database db(raw);
  // The whole script runs in one call, and the first failing statement aborts the load with
  // SQLite's message.
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    if (error) *error = sqlFile + ": " + sqlite3_errmsg(db.get());
    return false;
  }
  // Sheets: the paper's sections in their order, each with its questions in
  // theirs; a compose question stands as its sub-questions, which carry
  // the shared stem online.
  const auto sections = rows(db.get(),
                             "SELECT PaperID, PaperNodeID, PaperNodeName FROM tb_E_ExamPaperNode "
                             "ORDER BY PaperID, CAST(ListOrder AS INTEGER)");
  // Maps each question id to the first paper of this bank that lists it or its compose parent;
  // papers already kept from an earlier bank are skipped and so add nothing here.
  std::map<std::string, std::string> paperOfQuestion;
  std::map<std::string, Value> sheetsOfThisBank;
  for (const auto& section : sections) {
    const std::string& paper = section[0];
    // Only sheets_ is checked, which holds earlier banks' papers; this bank's sections collect in
    // sheetsOfThisBank and reach sheets_ after the loop, so a paper with several sections keeps
    // them all.
    if (sheets_.count(paper)) continue;  // an earlier bank has the paper
    Statement members = prepare(db.get(),
                                "SELECT q.QuestionID, q.QuestionBaseTypeCode FROM tb_E_ExamPaperNodeQuestion n "
                                "JOIN tb_E_Question q ON q.QuestionID = n.QuestionID "
                                "WHERE n.PaperID = ? AND n.PaperNodeID = ? ORDER BY CAST(n.ListOrder AS INTEGER)");
    sqlite3_bind_text(members.get(), 1, paper.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(members.get(), 2, section[1].c_str(), -1, SQLITE_TRANSIENT);
    auto ids = Array::make();
    while (sqlite3_step(members.get()) == SQLITE_ROW) {
      const std::string id = column(members.get(), 0);
      paperOfQuestion.try_emplace(id, paper);  // a question in several papers: its first
      // A compose question is replaced by its children, ordered by QuestionCode read as a number;
      // the compose id itself is not listed.
      if (column(members.get(), 1) != "compose") {
        ids->addObject(Value(id));
        continue;
      }
      Statement children = prepare(db.get(),
                                   "SELECT QuestionID FROM tb_E_Question WHERE PID = ? "
                                   "ORDER BY CAST(QuestionCode AS REAL)");
      sqlite3_bind_text(children.get(), 1, id.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(children.get()) == SQLITE_ROW) {
        ids->addObject(Value(column(children.get(), 0)));
        paperOfQuestion.try_emplace(column(children.get(), 0), paper);
      }
    }
    // Example: sections A then B of paper P give keys ["A", "B"] and list {"A": ids, "B": ids};
    // two sections with one name list it twice in "keys" but keep only the later ids.
    Value& sheet = sheetsOfThisBank[paper];
    if (sheet.isAbsent()) sheet = emptySheet();
    sheet.asDictionary()->objectForKey("keys").asArray()->addObject(Value(section[2]));
    sheet.asDictionary()->objectForKey("list").asDictionary()->setObject(Value(ids), section[2]);
  }
  // merge moves every entry across, since the skip above keeps papers already in sheets_ out of
  // sheetsOfThisBank.
  sheets_.merge(sheetsOfThisBank);
  // Questions: the online keys; a sub-question is of type "compose" with
  // its own type as the child type and its parent's text as the stem.
  const auto questionRows = rows(db.get(),
                                 "SELECT q.QuestionID, q.QuestionCode, q.PID, q.QuestionBaseTypeCode, q.QuestionScore, "
                                 "q.SelectAnswer, q.StandardAnswer, q.QuestionAnalysis, q.QuestionContent, "
                                 "q.VideoPath, IFNULL(p.QuestionContent, ''), IFNULL(t.Name, '') "
                                 "FROM tb_E_Question q LEFT JOIN tb_E_Question p ON p.QuestionID = q.PID "
                                 "LEFT JOIN tb_Dic_QuestionType t ON t.QuestionTypeID = q.QuestionTypeID");
  readChapters(db.get());
  readMenuPapers(db.get());
  for (const auto& row : questionRows) {
    // A question id defined by an earlier bank keeps that bank's record.
    if (questions_.count(row[0])) continue;
    // A question is a sub-question when PID is neither "0" nor empty; it then reads as type
    // "compose", with its own type as "typeNameSon" and its parent's content as
    // "QuestionContentParent".
    const bool child = row[2] != "0" && !row[2].empty();
    auto record = Dictionary::make({
        {"qid", Value(row[0])},
        {"qNO", Value(row[1])},
        {"typeName", Value(child ? std::string("compose") : row[3])},
        {"typeNameSon", Value(child ? row[3] : std::string())},
        {"typeNameTow", Value(row[11])},
        {"QuestionScore", Value(row[4])},
        {"selectAnswer", Value(row[5])},
        {"answer", Value(row[6])},
        {"QuestionAnalysis", Value(row[7])},
        {"QuestionContent", Value(row[8])},
        {"videoURL", Value(row[9].empty() ? std::string() : "{{origin}}/" + row[9])},
        {"testpaper_id", Value(paperOfQuestion.count(row[0]) ? paperOfQuestion[row[0]] : std::string())},
    });
    if (child) record->setObject(Value(row[10]), "QuestionContentParent");
    questions_[row[0]] = Value(record);
  }
  return true;
}

// Chapters of the bank: each lists its sub-chapters (status 1) or, without
// any, the papers filed under it (status 2).
void OnlineQuestions::readChapters(sqlite3* db) {
  const auto chapters = rows(db, "SELECT ClassTypeid, Name, ParentId FROM Tb_E_ChapterClassTypeID");
  std::map<std::string, platform::ArrayRef> children;
  for (const auto& chapter : chapters) {
    // Every chapter is grouped under its ParentId, so each parent's list holds its direct
    // sub-chapters as Type 1 entries in query order.
    auto& list = children[chapter[2]];
    if (!list) list = Array::make();
    list->addObject(Value(Dictionary::make({{"Type", Value(1)},
                                            {"typeName", Value(chapter[1])},
                                            {"Name", Value(chapter[1])},
                                            {"typeID", Value(chapter[0])},
                                            {"PaperType", Value("")},
                                            {"ClassTypeid", Value(chapter[0])}})));
  }
  for (const auto& chapter : chapters) {
    const std::string& id = chapter[0];
    if (chapters_.count(id)) continue;  // an earlier bank has the chapter
    // A chapter with sub-chapters answers them with status 1; otherwise it answers the papers
    // filed under it in the download plan with status 2, an empty list when there are none.
    if (children.count(id)) {
      chapters_[id] = Value(Dictionary::make({{"status", Value(1)}, {"data", Value(children[id])}}));
      continue;
    }
    Statement papers = prepare(db,
                               "SELECT p.ExamPaperID, p.PaperName FROM tb_l_DownPaperQuePlan d "
                               "JOIN tb_E_ExamPaper p ON p.ExamPaperID = d.PaperID WHERE d.ClassTypeid = ?");
    sqlite3_bind_text(papers.get(), 1, id.c_str(), -1, SQLITE_TRANSIENT);
    auto list = Array::make();
    while (sqlite3_step(papers.get()) == SQLITE_ROW) {
      const std::string name = column(papers.get(), 1);
      list->addObject(Value(Dictionary::make({{"Type", Value(2)},
                                              {"typeName", Value(name)},
                                              {"Name", Value(name)},
                                              {"typeID", Value(column(papers.get(), 0))},
                                              {"PaperType", Value("1")},
                                              {"ClassTypeid", Value(id)}})));
    }
    chapters_[id] = Value(Dictionary::make({{"status", Value(2)}, {"data", Value(list)}}));
  }
}

// The papers filed under each menu row, keyed by the bank and the row's
// "Order" (the menu's type online).
void OnlineQuestions::readMenuPapers(sqlite3* db) {
  // "Order" is quoted because ORDER is an SQL keyword.
  const auto menus = rows(db, "SELECT QuePLanID, \"Order\", Flag FROM tb_L_QueMenu");
  for (const auto& menu : menus) {
    // Keyed by the bank id and the row's "Order"; a repeated pair, even within one bank, keeps its
    // first row.
    const auto key = std::make_pair(menu[0], menu[1]);
    if (menuPapers_.count(key)) continue;
    Statement papers = prepare(db,
                               "SELECT p.ExamPaperID, p.PaperName FROM tb_l_DownPaperQuePlan d "
                               "JOIN tb_E_ExamPaper p ON p.ExamPaperID = d.PaperID WHERE d.Flag = ?");
    sqlite3_bind_text(papers.get(), 1, menu[2].c_str(), -1, SQLITE_TRANSIENT);
    auto list = Array::make();
    while (sqlite3_step(papers.get()) == SQLITE_ROW) {
      list->addObject(Value(Dictionary::make({{"typeName", Value(column(papers.get(), 1))},
                                              {"typeID", Value(column(papers.get(), 0))},
                                              {"PaperType", Value("1")},
                                              {"testpaper_type", Value("1")}})));
    }
    menuPapers_[key] = Value(list);

    Statement chapters = prepare(db,
                                 "SELECT ClassTypeid, Name FROM Tb_E_ChapterClassTypeID WHERE Flag = ? AND Deep = '1'");
    sqlite3_bind_text(chapters.get(), 1, menu[2].c_str(), -1, SQLITE_TRANSIENT);
    auto top = Array::make();
    while (sqlite3_step(chapters.get()) == SQLITE_ROW) {
      const std::string id = column(chapters.get(), 0);
      const std::string name = column(chapters.get(), 1);
      top->addObject(Value(Dictionary::make({{"Type", Value(1)},
                                             {"typeName", Value(name)},
                                             {"Name", Value(name)},
                                             {"typeID", Value(id)},
                                             {"PaperType", Value("")},
                                             {"ClassTypeid", Value(id)}})));
    }
    auto papersAsEntries = Array::make();
    for (const auto& paper : *list) {
      auto row = paper.asDictionary();
      papersAsEntries->addObject(Value(Dictionary::make({{"Type", Value(2)},
                                                         {"typeName", row->objectForKey("typeName")},
                                                         {"Name", row->objectForKey("typeName")},
                                                         {"typeID", row->objectForKey("typeID")},
                                                         {"PaperType", Value("1")},
                                                         {"ClassTypeid", Value("")}})));
    }
    // The menu answers its depth-1 chapters with status 1 when there are any, else its papers as
    // Type 2 entries with an empty ClassTypeid, status 2.
    const bool hasChapters = !top->empty();
    menuContent_[key] = Value(Dictionary::make(
        {{"status", Value(hasChapters ? 1 : 2)}, {"data", Value(hasChapters ? top : papersAsEntries)}}));
  }
}

// Lines "paper<TAB>section<TAB>sub-section<TAB>ids"; "-" as the
// sub-section puts the ids under the section itself; ids are "[a b c]"
// for an array or a single id. "#" starts a comment line.
bool OnlineQuestions::readSheets(const std::string& sheetsFile, std::string* error) {
  std::string text;
  if (!readFile(sheetsFile, &text)) {
    if (error) *error = "cannot read " + sheetsFile;
    return false;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto fields = tabFields(line);
    // Every line that is not empty and not a comment must split into exactly four tab fields; one
    // bad line makes load return nullptr.
    if (fields.size() != 4) {
      if (error) *error = sheetsFile + ": a line without four fields: " + line;
      return false;
    }
    const auto& [paper, section, subSection, ids] = std::tie(fields[0], fields[1], fields[2], fields[3]);
    // A paper a bank defined gets the line added to its sheet; an unknown paper starts an empty
    // sheet.
    Value& sheet = sheets_[paper];
    if (sheet.isAbsent()) sheet = emptySheet();
    auto list = sheet.asDictionary()->objectForKey("list").asDictionary();
    // A section joins "keys" only when first seen; with a sub-section it starts as an empty
    // dictionary of sub-sections.
    if (list->objectForKey(section).isAbsent()) {
      sheet.asDictionary()->objectForKey("keys").asArray()->addObject(Value(section));
      if (subSection != "-") list->setObject(Value(Dictionary::make()), section);
    }
    // A "-" line replaces whatever the section held, ids or sub-sections.
    if (subSection == "-") {
      list->setObject(idsOf(ids), section);
    } else if (auto subSections = list->objectForKey(section).asDictionary()) {
      subSections->setObject(idsOf(ids), subSection);
    }
  }
  return true;
}

// Lookups answer an absent Value for an unknown id and otherwise the stored value.
platform::Value OnlineQuestions::sheetOf(const std::string& paperId) const {
  auto found = sheets_.find(paperId);
  return found == sheets_.end() ? Value() : found->second;
}

platform::Value OnlineQuestions::questionOf(const std::string& questionId) const {
  auto found = questions_.find(questionId);
  return found == questions_.end() ? Value() : found->second;
}

platform::Value OnlineQuestions::papersOfMenu(const std::string& bankId, const std::string& type) const {
  auto found = menuPapers_.find({bankId, type});
  return found == menuPapers_.end() ? Value() : found->second;
}

// Keyed like papersOfMenu, by the bank id and the menu row's "Order", whatever the argument is
// called.
platform::Value OnlineQuestions::menuContentOf(const std::string& bankId, const std::string& flag) const {
  auto found = menuContent_.find({bankId, flag});
  return found == menuContent_.end() ? Value() : found->second;
}

platform::Value OnlineQuestions::chapterOf(const std::string& classTypeId) const {
  auto found = chapters_.find(classTypeId);
  return found == chapters_.end() ? Value() : found->second;
}

}  // namespace talvenor::standin
