// Reading 100,000 rows by column name through SqlResultSet, against a plain
// sqlite3 step loop over the same query on the same connection. Both read
// the same four columns and copy the text out, so the difference is what
// the result set adds: stepping through its statement holder and looking
// columns up by name.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"

namespace {

using talvenor::SqlDatabase;

constexpr int kRows = 100000;
constexpr const char* kQuery = "select question_id, exam_id, question_score, testpaper_name from tab_question";

// One in-memory database with the rows, built once for every benchmark.
SqlDatabase& database() {
  static SqlDatabase* db = [] {
    auto* made = new SqlDatabase(std::nullopt);
    made->open();
    made->executeUpdate(
        "create table tab_question (question_id integer, exam_id text, question_score real, testpaper_name text)");
    made->beginTransaction();
    for (int i = 0; i < kRows; ++i) {
      made->executeUpdate("insert into tab_question values (?, ?, ?, ?)", i, "41", i * 0.5,
                          "初级会计实务 模拟试卷（一）");
    }
    made->commit();
    return made;
  }();
  return *db;
}

void BM_ResultSetByColumnName(benchmark::State& state) {
  SqlDatabase& db = database();
  for (auto _ : state) {
    auto rs = db.executeQuery(kQuery);
    long long sum = 0;
    while (rs->next()) {
      sum += rs->intForColumn("question_id");
      std::optional<std::string> exam = rs->stringForColumn("exam_id");
      double score = rs->doubleForColumn("question_score");
      std::optional<std::string> name = rs->stringForColumn("testpaper_name");
      benchmark::DoNotOptimize(exam);
      benchmark::DoNotOptimize(score);
      benchmark::DoNotOptimize(name);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ResultSetByColumnName)->Unit(benchmark::kMillisecond);

void BM_PlainStepLoop(benchmark::State& state) {
  sqlite3* handle = database().sqliteHandle();
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, kQuery, -1, &statement, nullptr);
    long long sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      sum += sqlite3_column_int(statement, 0);
      std::string exam(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
      double score = sqlite3_column_double(statement, 2);
      std::string name(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, 3)));
      benchmark::DoNotOptimize(exam);
      benchmark::DoNotOptimize(score);
      benchmark::DoNotOptimize(name);
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainStepLoop)->Unit(benchmark::kMillisecond);

}  // namespace
