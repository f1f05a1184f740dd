// The user's banks tab's rows: the hand-off from the detail page and the
// rebuild from the database and the per-bank records.
#include <algorithm>

#include "catalogue/VC_DownLoad.h"
#include "platform/foundation/format.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

namespace {

std::string textOf(const platform::Value& value) { return platform::format("%@", value); }

// The "info" list of a record file, or an empty list when the file is
// missing or holds something else.
platform::ArrayRef infoList(const platform::DictionaryRef& record) {
  auto info = record ? record->objectForKey("info").asArray() : nullptr;
  return info ? info : platform::Array::make();
}

// The ids of the banks removed in the last deletion.
std::vector<std::string> deletedBankIds() {
  std::vector<std::string> ids;
  const auto deleted = infoList(TalvenorClient::readTheInsertDownloadinfo(kDeletedBanksRecordKey));
  for (const platform::Value& entry : *deleted) {
    if (auto bank = entry.asDictionary()) ids.push_back(textOf(bank->objectForKey("exam_id")));
  }
  return ids;
}

// The row record saved in a "Videoinfo" file: its "data" dictionary, or
// nullptr when the file is missing or not of that form.
platform::DictionaryRef savedRowRecord(const platform::DictionaryRef& videoInfo) {
  return videoInfo ? videoInfo->objectForKey("data").asDictionary() : nullptr;
}

std::shared_ptr<TalvenorDB> reopenDatabase(const std::string& userId) {
  TalvenorDB::clearDataBase();
  return TalvenorDB::sampleDataBase(userId);
}

}  // namespace

void VC_DownLoad::fromWhere() {
  const std::string userId = TalvenorClient::getUserID();
  auto cache = MangerCache::sampleMangerCacheWith(userId);
  auto database = reopenDatabase(userId);
  auto handed = cache->mArr_Info();
  auto first = handed && handed->count() > 0 ? handed->objectAtIndex(0).asDictionary() : nullptr;
  if (first) {
    const std::string examId = textOf(first->objectForKey("exam_id"));
    // Added again after a deletion, the bank stays: it leaves the record
    // that the rebuild consults.
    auto remaining = platform::Array::make();
    const auto deleted = infoList(TalvenorClient::readTheInsertDownloadinfo(kDeletedBanksRecordKey));
    for (const platform::Value& entry : *deleted) {
      auto bank = entry.asDictionary();
      if (!bank || textOf(bank->objectForKey("exam_id")) != examId) remaining->addObject(entry);
    }
    TalvenorClient::setTheInsertDownloadinfo(platform::Dictionary::make({{"info", platform::Value(remaining)}}),
                                             kDeletedBanksRecordKey);
    if (TalvenorClient::isSafePathComponent(examId)) database->insertInfoToDBWith(handed);
    cache->setMArr_Info(platform::Array::make());
  }
  getAllExams();
  if (table_) table_->reloadData();
}

void VC_DownLoad::getAllExams() {
  const std::string userId = TalvenorClient::getUserID();
  // Whether the running row's live view survives the rebuild: while its
  // bank downloads, or while its button shows it chosen.
  const std::shared_ptr<platform::Button> runningButton = runningRowView_ ? runningRowView_->statusButton() : nullptr;
  const bool keepRunningView = runningRowView_ && (isDownloading_ || (runningButton && runningButton->isSelected()));

  auto database = reopenDatabase(userId);
  if (!userId.empty()) {
    // Banks deleted while signed out that sign-in had copied in go again.
    const std::vector<std::string> deleted = deletedBankIds();
    auto copiedIn = infoList(TalvenorClient::readTheInsertDownloadinfo(userId));
    auto removed = platform::Array::make();
    auto kept = platform::Array::make();
    for (const platform::Value& id : *copiedIn) {
      const bool gone = std::find(deleted.begin(), deleted.end(), textOf(id)) != deleted.end();
      (gone ? removed : kept)->addObject(id);
    }
    if (removed->count() > 0) {
      database->DeleteTheInsertExamWithExam_id(removed);
      for (const platform::Value& id : *removed) {
        if (TalvenorClient::isSafePathComponent(textOf(id))) TalvenorClient::clearBankRecords(userId + textOf(id));
      }
      TalvenorClient::setTheInsertDownloadinfo(platform::Dictionary::make({{"info", platform::Value(kept)}}), userId);
    }
    // The signed-out user's banks join the user's.
    auto signedOutBanks = reopenDatabase("")->SelectTheDownloadInfoForUnLogin();
    database = reopenDatabase(userId);
    if (signedOutBanks && signedOutBanks->count() > 0) database->InsertTheDownLoadInfoToLogin(signedOutBanks);
  }

  auto banks = database->getDownLoadList();
  auto ids = database->ReadTheQuestionDownload();
  mArr_dataScore_.clear();
  const std::string keyOwner = userId.empty() ? "0" : userId;
  for (std::size_t i = 0; ids && i < ids->count(); ++i) {
    auto idRow = ids->objectAtIndex(i).asDictionary();
    const platform::Value id = idRow ? idRow->objectForKey("exam_id") : platform::Value();
    const std::string examId = textOf(id);
    if (!id.isNilOrNull() && !TalvenorClient::isSafePathComponent(examId)) continue;  // cannot name a folder
    auto saved = TalvenorClient::readDownloadVideoinfo(keyOwner + examId);
    if (!userId.empty() && !id.isNilOrNull() &&
        (TalvenorClient::TheFileManagerIsExist(examId) || !saved || saved->count() == 0)) {
      // The bank was fetched while signed out: its state is kept under "0".
      saved = TalvenorClient::readDownloadVideoinfo("0" + examId);
    }
    platform::DictionaryRef record = savedRowRecord(saved);
    if (!record && banks && i < banks->count()) record = banks->objectAtIndex(i).asDictionary();
    if (!record) record = platform::Dictionary::make();
    mArr_dataScore_.push_back(record);
  }
  // The row views once every record is read: reading all, then building
  // all keeps each stretch's working set warm (built row by row, the two
  // evicted each other and a rebuild of 200 rows took about 10% longer).
  // The previous rows go just before, so the new ones reuse their memory.
  mArr_dataView_.clear();
  const auto delegate = std::static_pointer_cast<CustomLoadViewDelegate>(self<VC_DownLoad>());
  mArr_dataView_.reserve(mArr_dataScore_.size());
  for (const auto& record : mArr_dataScore_) {
    mArr_dataView_.push_back(CustomLoadView::customTheLoadView(record, false, delegate));
  }
  // The live view goes to its bank's row, wherever the rebuild put it.
  if (runningRowView_) runningRowIndex_ = rowIndexOf(runningRowView_->str_examid());
  if (keepRunningView && runningRowIndex_ >= 0) {
    mArr_dataView_[static_cast<std::size_t>(runningRowIndex_)] = runningRowView_;
  }
  // A bank that lost its row (deleted) leaves no parts list behind: added
  // again, it starts from its list, not from what the memory still holds.
  if (!isDownloading_ && !currentExamId_.empty() && rowIndexOf(currentExamId_) < 0) {
    currentExamId_.clear();
    mArr_parts_.clear();
    mArr_versions_.clear();
  }
  if (table_) table_->reloadData();
}

}  // namespace talvenor
