#include "support/bank_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvenor::testing {

std::string fixturesDir() { return TALVENOR_FIXTURES_DIR; }

std::string bankFixtureSqlPath(const std::string& bankId) {
  return fixturesDir() + (bankId == kFixtureBankId ? "/bank/vorq_update.sql" : "/bank/vorq_update_" + bankId + ".sql");
}

std::string bankFixtureSql(const std::string& bankId) {
  std::ifstream in(bankFixtureSqlPath(bankId), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string buildBankDatabase(const std::string& folder, const std::string& bankId) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (std::filesystem::path(folder) / kBankDatabaseFileName).string();
  std::filesystem::remove(path, ignored);

  const std::string sql = bankFixtureSql(bankId);
  if (sql.empty()) {
    ADD_FAILURE() << "cannot read " << bankFixtureSqlPath(bankId);
    return "";
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot create " << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return "";
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) ADD_FAILURE() << "bank SQL failed: " << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
  return rc == SQLITE_OK ? path : "";
}

}  // namespace talvenor::testing
