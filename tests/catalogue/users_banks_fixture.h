// A fixture for the user's banks tab and its edit screen against the
// in-process stand-in: the tab inside its navigation stack on the root
// view, its edit screen and the deletion's confirmation, helpers that put
// banks into the databases, the per-bank records and the bank folders, and
// readers of the message boxes.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/CustomAlertView.h"
#include "catalogue/VC_DownLoad.h"
#include "catalogue/VC_EditDownLoad.h"
#include "catalogue/choice_fixture.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/ui/navigation_controller.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "support/run_until.h"

namespace talvenor::testing {

class UsersBanksTest : public ChoiceTest {
 protected:
  void TearDown() override {
    if (stack_) stack_->view()->removeFromSuperview();
    editor_.reset();
    stack_.reset();
    tab_.reset();
    TalvenorDB::clearDataBase();
    MangerCache::clearMangerCache();
    ChoiceTest::TearDown();
  }

  static void signIn(const std::string& userId) {
    TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value(userId)}}));
  }

  // A bank row in the database of `userId` ("" signed out), in state 4.
  static void addBank(const std::string& userId, const std::string& examId, const std::string& name = "题库") {
    TalvenorDB::clearDataBase();
    TalvenorDB::sampleDataBase(userId)->insertInfoToDBWith(platform::Array::make({platform::Value(
        platform::Dictionary::make({{"exam_id", platform::Value(examId)},
                                    {"exam_name", platform::Value(name)},
                                    {"size", platform::Value("1.00M")},
                                    {"count", platform::Value("12")}}))}));
    TalvenorDB::clearDataBase();
  }

  // The bank handed over by the detail page, as its hand-off leaves it in
  // the current-bank cache.
  static void handOver(const std::string& examId, const std::string& name) {
    MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID())
        ->setMArr_Info(platform::Array::make({platform::Value(platform::Dictionary::make(
            {{"exam_id", platform::Value(examId)},
             {"exam_name", platform::Value(name)},
             {"size", platform::Value("1.00M")},
             {"count", platform::Value("180")}}))}));
  }

  static std::vector<std::string> bankIds(const std::string& userId) {
    TalvenorDB::clearDataBase();
    std::vector<std::string> ids;
    auto rows = TalvenorDB::sampleDataBase(userId)->ReadTheQuestionDownload();
    for (const platform::Value& row : *rows) ids.push_back(platform::format("%@", row.asDictionary()->objectForKey("exam_id")));
    TalvenorDB::clearDataBase();
    return ids;
  }

  // A saved row record ("Videoinfo") under the key.
  static void saveRowRecord(const std::string& key, platform::DictionaryRef record) {
    TalvenorClient::setDownloadVideoinfo(platform::Dictionary::make({{"data", platform::Value(std::move(record))}}),
                                         key);
  }

  static platform::DictionaryRef rowRecord(const std::string& examId, const std::string& status,
                                           const std::string& progress = "0.000000") {
    return platform::Dictionary::make({{"exam_id", platform::Value(examId)},
                                       {"exam_name", platform::Value("题库" + examId)},
                                       {"exam_q_count", platform::Value("12")},
                                       {"exam_size", platform::Value("1.00M")},
                                       {"status", platform::Value(status)},
                                       {"progress", platform::Value(progress)},
                                       {"isUpdate", platform::Value("0")}});
  }

  // The bank folder Library/Caches[/user]/downloaded/<id>.
  static std::filesystem::path bankFolder(const std::string& userId, const std::string& examId) {
    std::filesystem::path caches = platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
    return (userId.empty() ? caches : caches / userId) / "downloaded" / examId;
  }
  static void makeBankFolder(const std::string& userId, const std::string& examId) {
    std::filesystem::create_directories(bankFolder(userId, examId));
    std::ofstream(bankFolder(userId, examId) / "update.xml") << "<files/>";
  }

  // A per-bank record cleared (emptied) or never written.
  static bool isCleared(const platform::DictionaryRef& record) { return !record || record->count() == 0; }

  static std::vector<std::string> deletedRecordIds() {
    std::vector<std::string> ids;
    auto record = TalvenorClient::readTheInsertDownloadinfo(kDeletedBanksRecordKey);
    auto info = record ? record->objectForKey("info").asArray() : nullptr;
    if (!info) return ids;
    for (const platform::Value& entry : *info) {
      ids.push_back(platform::format("%@", entry.asDictionary()->objectForKey("exam_id")));
    }
    return ids;
  }

  // The tab, inside its navigation stack on the root view, its view loaded.
  std::shared_ptr<VC_DownLoad> openTab() {
    tab_ = std::make_shared<VC_DownLoad>();
    stack_ = platform::NavigationController::create(tab_);
    root_->view()->addSubview(stack_->view());
    settle();
    return tab_;
  }
  // The tab showing: it rebuilds and takes a handed bank.
  void appear() {
    tab_->viewWillAppear(false);
    settle();
  }

  // The tab showing its rows, then its edit screen pushed over it.
  std::shared_ptr<VC_EditDownLoad> openEditor() {
    if (!tab_) {
      openTab();
      appear();
    }
    tab_->btn_editLoadlist();
    // Not settled: a fetch the host holds back would keep the loop busy.
    EXPECT_TRUE(runUntil([&] { return !tab_->childViewControllers().empty(); }));
    if (tab_->childViewControllers().empty()) return nullptr;
    editor_ = std::dynamic_pointer_cast<VC_EditDownLoad>(tab_->childViewControllers().back());
    EXPECT_TRUE(editor_);
    if (editor_) editor_->view();
    return editor_;
  }
  // The edit screen's confirmation alert over the root view, if one shows.
  std::shared_ptr<CustomAlertView> confirmation() const {
    for (const auto& view : root_->view()->subviews()) {
      auto alert = std::dynamic_pointer_cast<CustomAlertView>(view);
      if (alert && alert->tag() == kDeleteConfirmationTag) return alert;
    }
    return nullptr;
  }
  void chooseRow(long row) { editor_->tableView()->simulateTapOnRow(platform::IndexPath{0, row}); }
  // Deletes the chosen rows, confirming.
  void deleteAndConfirm() {
    editor_->btn_deleteSelect();
    auto alert = confirmation();
    ASSERT_TRUE(alert);
    platform::Button sure;
    editor_->btn_Sure_Clicked(sure, *alert);
    settle();
  }

  std::vector<std::string> subtitles() const {
    std::vector<std::string> texts;
    for (const auto& row : tab_->mArr_dataView()) {
      texts.push_back(row->subtitleLabel() ? row->subtitleLabel()->text().value_or("") : "<empty row>");
    }
    return texts;
  }

  std::shared_ptr<VC_DownLoad> tab_;
  std::shared_ptr<platform::NavigationController> stack_;
  std::shared_ptr<VC_EditDownLoad> editor_;
};

}  // namespace talvenor::testing
