// A fixture for the bank package tests of the catalogue: a fresh sandbox,
// the stand-in started in-process on loopback with a package folder of the
// test's own searched first (banks the test packs itself), every service
// host pointed at it, and helpers that set up the device's side of a bank:
// its row in the user's database, its stored file list and its saved row
// record.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "net/ServiceHosts.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
#include "standin/packaging/bank_package.h"
#include "standin/standin_server.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

namespace fs = std::filesystem;

inline std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file list of `(version, path)` entries as the package host writes it.
inline std::string fileList(std::initializer_list<std::pair<std::string, std::string>> entries) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
  for (const auto& [version, path] : entries) {
    text += "  <file version=\"" + version + "\" path=\"" + path + "\"/>\n";
  }
  return text + "</root>\n";
}

class PackageHostTest : public ::testing::Test {
 protected:
  PackageHostTest() : packages_(fs::temp_directory_path() / ("catalogue-packages-" + std::to_string(::getpid()))) {
    fs::remove_all(packages_);
    fs::create_directories(packages_);
  }
  ~PackageHostTest() override { fs::remove_all(packages_); }

  void SetUp() override {
    TalvenorDB::clearDataBase();
    std::string error;
    standin::StandinOptions options;
    options.extraPackageRoots = {packages_.string()};
    server_ = standin::StandinServer::start(options, &error);
    ASSERT_TRUE(server_) << error;
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
  }
  void TearDown() override {
    if (server_) server_->stop();
    unsetenv(ServiceHosts::kServiceHostVariable);
    TalvenorDB::clearDataBase();
  }

  standin::StandinServer& server() { return *server_; }
  const ScopedSandbox& sandbox() const { return sandbox_; }
  fs::path bankFolder(const std::string& bank) const { return fs::path(sandbox_.caches()) / "downloaded" / bank; }

  // Serves `content` as the bank's package file `name` ("update.xml._.zip").
  void servePackageFile(const std::string& bank, const std::string& name, const std::string& content) {
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    ASSERT_TRUE(standin::writeOneEntryZip((packages_ / bank / name).string(), {bytes, content.size()}, &error))
        << error;
  }
  // Serves raw bytes at the bank's package path `name`.
  void serveRawFile(const std::string& bank, const std::string& name, const std::string& bytes) {
    fs::create_directories(packages_ / bank);
    std::ofstream(packages_ / bank / name, std::ios::binary) << bytes;
  }
  void serveList(const std::string& bank, const std::string& list) { servePackageFile(bank, "update.xml._.zip", list); }

  // The bank's file list as the device stores it after a download.
  void storeList(const std::string& bank, const std::string& list) {
    fs::create_directories(bankFolder(bank));
    std::ofstream(bankFolder(bank) / "update.xml", std::ios::binary) << list;
  }
  std::string storedList(const std::string& bank) const { return fileText(bankFolder(bank) / "update.xml"); }

  static std::shared_ptr<TalvenorDB> database() { return TalvenorDB::sampleDataBase(TalvenorClient::getUserID()); }
  // Lists the bank in the user's database in the state.
  static void addBank(const std::string& bank, const std::string& status) {
    database()->InsertTheDownLoadInfoToLogin(platform::Array::make({platform::Value(platform::Dictionary::make(
        {{"exam_id", platform::Value(bank)},
         {"exam_name", platform::Value("题库" + bank)},
         {"exam_q_count", platform::Value("26")},
         {"exam_size", platform::Value("2.5M")},
         {"status", platform::Value(status)},
         {"isUpdate", platform::Value("0")}}))}));
  }
  // The bank's row in the database, as {column: text}.
  static platform::DictionaryRef databaseRow(const std::string& bank) {
    const platform::ArrayRef rows = database()->getDownLoadList();
    for (const platform::Value& row : *rows) {
      if (row.asDictionary()->stringForKey("exam_id") == bank) return row.asDictionary();
    }
    return nullptr;
  }
  // The row record saved for the signed-out user.
  static platform::DictionaryRef savedRow(const std::string& bank) {
    platform::DictionaryRef record = TalvenorClient::readDownloadVideoinfo("0" + bank);
    return record ? record->objectForKey("data").asDictionary() : nullptr;
  }
  static void saveRow(const std::string& bank, const std::string& status) {
    TalvenorClient::setDownloadVideoinfo(
        platform::Dictionary::make({{"data", platform::Value(platform::Dictionary::make(
                                                 {{"exam_id", platform::Value(bank)},
                                                  {"exam_name", platform::Value("题库" + bank)},
                                                  {"exam_q_count", platform::Value("26")},
                                                  {"exam_size", platform::Value("2.5M")},
                                                  {"status", platform::Value(status)},
                                                  {"progress", platform::Value("1.000000")},
                                                  {"isUpdate", platform::Value("0")}}))}}),
        "0" + bank);
  }
  // The parts marked for fetching again, as the "updatefile" record holds
  // them.
  static std::vector<std::string> markedParts(const std::string& bank) {
    std::vector<std::string> paths;
    platform::DictionaryRef record = TalvenorClient::readUpdateUrlinfo(bank);
    platform::ArrayRef update = record ? record->objectForKey("update").asArray() : nullptr;
    if (update) {
      for (const platform::Value& path : *update) paths.push_back(path.stringValue());
    }
    return paths;
  }

 private:
  ScopedSandbox sandbox_;
  fs::path packages_;
  std::unique_ptr<standin::StandinServer> server_;
};

}  // namespace talvenor::testing
