#include "support/bank_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvenor::testing {

std::string fixturesDir() { return TALVENOR_FIXTURES_DIR; }

std::string bankFixtureSqlPath() { return fixturesDir() + "/bank/vorq_update.sql"; }

std::string bankFixtureSql() {
  std::ifstream in(bankFixtureSqlPath(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string buildBankDatabase(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (std::filesystem::path(folder) / kBankDatabaseFileName).string();
  std::filesystem::remove(path, ignored);

  const std::string sql = bankFixtureSql();
  if (sql.empty()) {
    ADD_FAILURE() << "cannot read " << bankFixtureSqlPath();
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
