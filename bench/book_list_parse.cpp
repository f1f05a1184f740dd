// A 1,000-bank list reply read into ST_Book_List and its rows, beside the
// JSON decoder alone on the same text. The records add little to the
// decoding: the target is within 1.5 times the decoder's time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/STBookTableItem.h"
#include "catalogue/ST_Book_List.h"
#include "codec/json/rd_json_categories.h"

namespace {

std::string bankListReply(int banks) {
  std::string out = R"({"query":{"run_number":1},"book":{"count":)" + std::to_string(banks) + R"(,"item":[)";
  for (int i = 0; i < banks; ++i) {
    if (i) out += ',';
    out += R"({"id":")" + std::to_string(1000 + i) + R"(","name":"会计从业资格历年真题)" + std::to_string(i) +
           R"(","pic":"http://127.0.0.1/images/covers/)" + std::to_string(i) +
           R"(.png","author":"会计资格考试研究组","date":"2014-05-06 10:20:30","version":"3","downum":)" +
           std::to_string(i * 37 % 5000) + R"(,"size":)" + std::to_string(1572864 + i) + "}";
  }
  return out + "]}}";
}

const std::string& reply() {
  static const std::string text = bankListReply(1000);
  return text;
}

void BM_JsonDecoderAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(talvenor::JSONValue(reply()));
}
BENCHMARK(BM_JsonDecoderAlone);

void BM_BookListAndRows(benchmark::State& state) {
  for (auto _ : state) {
    talvenor::ST_Book_List list;
    list.parseModelData(std::string_view(reply()));
    std::vector<std::shared_ptr<talvenor::STBookTableItem>> rows;
    rows.reserve(list.itemArray.size());
    for (const auto& entry : list.itemArray) {
      auto row = std::make_shared<talvenor::STBookTableItem>();
      row->dataItem = entry;
      row->itemText = entry->item_Name;
      row->type = 1;
      rows.push_back(std::move(row));
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_BookListAndRows);

}  // namespace
