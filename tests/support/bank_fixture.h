// The downloaded-bank fixture: the SQL text of a small question bank kept
// in tests/fixtures/bank/vorq_update.sql, and a builder that turns it into
// the "vorq_update.db" a downloaded bank unpacks to.
//
// The bank (id 41) has menus, a chapter tree, five papers with their
// answer-card nodes, six question types, and questions of every base type
// (single, multi, judge, fill, answer, and compose questions with
// sub-questions) with Chinese text, options, answers, analyses and video
// paths. The SQL file's header lists the quirks it carries on purpose.
//
// Thread safety: free functions without shared state.
#pragma once

#include <string>

namespace talvenor::testing {

// The bank id the fixture's menus are listed under.
inline constexpr const char* kFixtureBankId = "41";
// The file name a downloaded bank's database has.
inline constexpr const char* kBankDatabaseFileName = "vorq_update.db";

// The second sample bank (id 42, "vorq_update_42.sql"): pictures, audio,
// compose questions, judge-and-correct answers, odd type codes and texts,
// every kind of video path, and question 20001 in both its papers.
inline constexpr const char* kSecondFixtureBankId = "42";

// The folder of fixture files kept in the repository.
std::string fixturesDir();
// The path of a bank's SQL text, and the text itself.
std::string bankFixtureSqlPath(const std::string& bankId = kFixtureBankId);
std::string bankFixtureSql(const std::string& bankId = kFixtureBankId);

// Builds folder/"vorq_update.db" from the bank's SQL, creating the folder
// when needed and replacing an older file. Answers the file's path; records
// a test failure and answers "" when it cannot be built.
std::string buildBankDatabase(const std::string& folder, const std::string& bankId = kFixtureBankId);

}  // namespace talvenor::testing
