// Rebuilding the user's banks tab's rows for 200 banks (signed out: the
// bank list in the database and a saved "Videoinfo" row record for every
// bank), against the same two SQL queries run through plain sqlite3 and the
// same 200 property-list reads done directly, in the same run. The tab's
// rebuild also makes a row view per bank; the covers are in the image
// cache's memory beforehand, so no row waits for the network.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/VC_DownLoad.h"
#include "net/ReqUrl.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/format.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/ui/image.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "support/temporary_sandbox.h"
#include "ui/RemoteImageCache.h"
#include "ui/RemoteImageManager.h"

namespace {

namespace platform = talvenor::platform;
using talvenor::TalvenorClient;
using talvenor::TalvenorDB;

constexpr int kBanks = 200;

std::string bankId(int i) { return std::to_string(1000 + i); }

// A sandbox with the 200 banks, their saved records and their covers in
// memory, made once.
void prepare() {
  static const bool made = [] {
    platform::RunLoop::setUpMainThread();
    talvenor::bench::enterTemporarySandbox();
    setenv(talvenor::ServiceHosts::kServiceHostVariable, "http://127.0.0.1:9", 1);
    auto database = TalvenorDB::sampleDataBase("");
    const std::vector<std::uint8_t> pixels(110 * 150 * 4, 0xCC);
    auto cover = platform::Image::imageWithPixels(110, 150, pixels);
    auto manager = talvenor::RemoteImageManager::sharedManager();
    for (int i = 0; i < kBanks; ++i) {
      const std::string id = bankId(i);
      database->insertInfoToDBWith(platform::Array::make({platform::Value(platform::Dictionary::make(
          {{"exam_id", platform::Value(id)},
           {"exam_name", platform::Value("题库" + id)},
           {"size", platform::Value("1.00M")},
           {"count", platform::Value("120")}}))}));
      auto record = platform::Dictionary::make({{"exam_id", platform::Value(id)},
                                                {"exam_name", platform::Value("题库" + id)},
                                                {"exam_q_count", platform::Value("120")},
                                                {"exam_size", platform::Value("1.00M")},
                                                {"status", platform::Value(i % 2 == 0 ? "3" : "4")},
                                                {"progress", platform::Value("0.250000")},
                                                {"isUpdate", platform::Value("0")}});
      TalvenorClient::setDownloadVideoinfo(platform::Dictionary::make({{"data", platform::Value(record)}}), "0" + id);
      if (auto url = talvenor::ReqUrl::getBankCoverUrl(id)) {
        talvenor::RemoteImageCache::sharedImageCache()->storeImage(cover, manager->cacheKeyForURL(*url), false);
      }
    }
    TalvenorDB::clearDataBase();
    return true;
  }();
  (void)made;
}

void BM_TabRebuildsItsRows(benchmark::State& state) {
  prepare();
  auto tab = std::make_shared<talvenor::VC_DownLoad>();
  for (auto _ : state) {
    tab->getAllExams();
    benchmark::DoNotOptimize(tab->mArr_dataView().size());
  }
  if (tab->mArr_dataView().size() != kBanks) state.SkipWithError("the rows are not all there");
}

void BM_SameQueriesAndReadsDirectly(benchmark::State& state) {
  prepare();
  const std::string documents = platform::searchPathForDirectory(platform::SearchPathDirectory::Documents);
  const std::string caches = platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((documents + "/TalvenorDB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t texts = 0;
    for (const char* sql : {"SELECT exam_id,exam_name,exam_q_count,exam_size,status,isUpdate FROM tab_exam_offline;",
                            "SELECT exam_id FROM tab_exam_offline;"}) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
          const unsigned char* text = sqlite3_column_text(statement, column);
          texts += text ? std::string(reinterpret_cast<const char*>(text)).size() : 0;
        }
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    for (int i = 0; i < kBanks; ++i) {
      auto saved = platform::dictionaryWithContentsOfFile(caches + "/Videoinfo0" + bankId(i) + ".plist");
      benchmark::DoNotOptimize(saved);
    }
    benchmark::DoNotOptimize(texts);
  }
}

// Where the rebuild's time goes: the store's reads alone (the database
// reopened, the two queries, the 200 records through TalvenorClient) ...
void BM_StoreReadsOnly(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    TalvenorDB::clearDataBase();
    auto database = TalvenorDB::sampleDataBase("");
    benchmark::DoNotOptimize(database->getDownLoadList());
    benchmark::DoNotOptimize(database->ReadTheQuestionDownload());
    for (int i = 0; i < kBanks; ++i) benchmark::DoNotOptimize(TalvenorClient::readDownloadVideoinfo("0" + bankId(i)));
  }
  TalvenorDB::clearDataBase();
}

// ... and the 200 row views alone, made from the saved records (the last
// iteration's views released by the next, as the rebuild does).
void BM_RowViewsOnly(benchmark::State& state) {
  prepare();
  std::vector<platform::DictionaryRef> records;
  for (int i = 0; i < kBanks; ++i) {
    records.push_back(TalvenorClient::readDownloadVideoinfo("0" + bankId(i))->objectForKey("data").asDictionary());
  }
  std::vector<std::shared_ptr<talvenor::CustomLoadView>> rows;
  for (auto _ : state) {
    rows.clear();
    for (const auto& record : records) rows.push_back(talvenor::CustomLoadView::customTheLoadView(record, false, {}));
  }
}

BENCHMARK(BM_TabRebuildsItsRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameQueriesAndReadsDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreReadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowViewsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
