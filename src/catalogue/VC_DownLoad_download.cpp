// The user's banks tab's package download: starting, pausing and resuming a
// bank, its progress on the row and its end. One download runs at a time:
// the busy flag is up from the start (the file-list fetch included) until a
// pause, a failure or the end. Everything runs on the main thread; the
// downloader's parts are started from the main queue on a later turn.
#include "shell/RatingView.h"
#include "catalogue/BankFileList.h"
#include "catalogue/VC_DownLoad.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/ui/label.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Value;

namespace {

constexpr const char* kBusyMessage = "请下载完当前试题后再进行下载";
constexpr const char* kFailedMessage = "下载失败，请重新下载";
constexpr const char* kPausedText = "下载暂停";
constexpr const char* kResumeText = "继续下载";
constexpr const char* kStartingText = "下载中";
constexpr const char* kListPackage = "update.xml._.zip";
constexpr const char* kListFileName = "update.xml";
// A never-started listed row's list package.
constexpr const char* kFirstListPackage = "updater.xml._.zip";
constexpr int kListFailureAlertTag = 1011;
// The bar stops short of full until the download has ended.
constexpr float kBarCap = 0.95f;
// The byte progress fills a fifth of the bar.
constexpr float kByteProgressShare = 0.2f;

std::string userOrZero() {
  const std::string userId = TalvenorClient::getUserID();
  return userId.empty() ? std::string("0") : userId;
}

// The key of a bank's records: the user id (or "0") and the bank id.
std::string bankKey(const std::string& examId) { return platform::format("%@%@", userOrZero(), examId); }

std::string percentText(float fraction) { return platform::format("已下载：%0.f%%", fraction * 100); }

}  // namespace

void VC_DownLoad::observeDownloads() {
  auto center = platform::NotificationCenter::defaultCenter();
  center->addObserver(this, kAddProgressNotification, nullptr,
                      [this](const platform::Notification& note) { addProgress(note); });
  center->addObserver(this, kSetProgressNotification, nullptr,
                      [this](const platform::Notification&) { UpdateTableViewProgress(); });
  center->addObserver(this, kDownloadFailedNotification, nullptr, [this](const platform::Notification& note) {
    takeFailure(note.userInfo ? note.userInfo->stringForKey("examid") : "");
  });
}

// ---- Rows ----

std::shared_ptr<CustomLoadView> VC_DownLoad::rowViewAt(long index) const {
  if (index < 0 || index >= static_cast<long>(mArr_dataView_.size())) return nullptr;
  return mArr_dataView_[static_cast<std::size_t>(index)];
}

platform::DictionaryRef VC_DownLoad::rowRecordAt(long index) const {
  if (index < 0 || index >= static_cast<long>(mArr_dataScore_.size())) return nullptr;
  return mArr_dataScore_[static_cast<std::size_t>(index)];
}

long VC_DownLoad::rowIndexOf(const std::string& examId) const {
  for (std::size_t i = 0; i < mArr_dataScore_.size(); ++i) {
    if (platform::format("%@", mArr_dataScore_[i]->objectForKey("exam_id")) == examId) return static_cast<long>(i);
  }
  return -1;
}

platform::DictionaryRef VC_DownLoad::updateRecord(long index,
                                                  std::initializer_list<std::pair<std::string, std::string>> values) {
  platform::DictionaryRef record = rowRecordAt(index);
  if (!record) return nullptr;
  platform::DictionaryRef copy = record->mutableCopy();
  for (const auto& [key, value] : values) copy->setObject(Value(value), key);
  mArr_dataScore_[static_cast<std::size_t>(index)] = copy;
  return copy;
}

void VC_DownLoad::saveRunningRecord(const platform::DictionaryRef& record) {
  const std::string key = bankKey(currentExamId_);
  TalvenorClient::clearDownloadVideoinfo(key);
  TalvenorClient::setDownloadVideoinfo(platform::Dictionary::make({{"data", Value(record)}}), key);
}

// ---- Taps ----

void VC_DownLoad::buttonStatusClicked(const std::shared_ptr<platform::Button>& button) {
  const long index = button ? button->tag() : -1;
  std::shared_ptr<CustomLoadView> row = rowViewAt(index);
  if (!row || !row->statusButton()) return;  // an empty row
  const std::string& state = row->str_status();
  if (state == "3") {
    pauseRow(index, row, kResumeText);
  } else if (state == "4") {
    if (row->statusButton()->isSelected()) {
      pauseRow(index, row, kResumeText);
      return;
    }
    row->statusButton()->setSelected(true);
    if (isDownloading_) {
      row->statusButton()->setSelected(false);
      TalvenorClient::showTheMessage(kBusyMessage);
      return;
    }
    runRow(index, row);
    startBank(row->str_examid(), kListPackage);
  } else if (state == "1") {
    if (isDownloading_) {
      TalvenorClient::showTheMessage(kBusyMessage);
      return;
    }
    platform::DictionaryRef record = updateRecord(index, {{"status", "3"}});
    auto running = CustomLoadView::customTheLoadView(record, false,
                                                     std::static_pointer_cast<CustomLoadViewDelegate>(self<VC_DownLoad>()));
    mArr_dataView_[static_cast<std::size_t>(index)] = running;
    if (table_) table_->reloadData();
    runRow(index, running);
    startBank(running->str_examid(), kFirstListPackage);
  }
}

void VC_DownLoad::runRow(long index, const std::shared_ptr<CustomLoadView>& row) {
  setRunningRow(row, index);
  if (auto subtitle = row->subtitleLabel()) {
    subtitle->setText(kStartingText);
    subtitle->setText(percentText(row->progressView() ? row->progressView()->rating() : 0));
  }
  if (auto bar = row->progressView()) bar->setHidden(false);
}

void VC_DownLoad::pauseRow(long index, const std::shared_ptr<CustomLoadView>& row, const char* subtitle) {
  // A paused row's button: selected on a row that started listed (state
  // 3), cleared on one that started added or paused (state 4).
  if (auto button = row->statusButton()) button->setSelected(row->str_status() == "3");
  if (auto label = row->subtitleLabel()) label->setText(subtitle);
  stopDownLoadWith(index);
  if (auto bar = row->progressView()) bar->setHidden(true);
}

void VC_DownLoad::startBank(const std::string& examId, const char* listPackage) {
  const bool bankChanged = examId != currentExamId_;
  if (bankChanged) {
    mArr_parts_.clear();
    mArr_versions_.clear();
  }
  currentExamId_ = examId;
  // Up from the list fetch on, so that no second row starts meanwhile.
  isDownloading_ = true;

  // The parts an update left to fetch again, as the record has them now:
  // the list is taken afresh at each start, so a resume never fetches a
  // part twice and another bank never inherits them.
  platform::DictionaryRef update = TalvenorClient::readUpdateUrlinfo(examId);
  platform::ArrayRef again = update ? update->objectForKey("update").asArray() : nullptr;
  if (again && again->count() > 0) {
    mArr_updateParts_.clear();
    for (const Value& path : *again) mArr_updateParts_.push_back(path.stringValue());
    startPartsLater(&VC_DownLoad::getTheUpdateDownload);
    return;
  }
  if (bankChanged || mArr_parts_.empty()) {
    listURL_ = SignleDownLoad::packageFileURL(examId, listPackage);
    auto downloader = SignleDownLoad::sampleSignleDownLoad();
    downloader->setMut_arr(platform::Array::make());
    downloader->setDelegate(std::static_pointer_cast<SignleDownLoadDelegate>(self<VC_DownLoad>()));
    downloader->startXmlDownload(listURL_, examId);
    return;
  }
  startPartsLater(&VC_DownLoad::getDownload);
}

void VC_DownLoad::startPartsLater(void (VC_DownLoad::*start)()) {
  std::weak_ptr<VC_DownLoad> weak = self<VC_DownLoad>();
  const std::string examId = currentExamId_;
  platform::DispatchQueue::main()->async([weak, start, examId] {
    auto screen = weak.lock();
    // Paused, or another bank started, since: nothing starts.
    if (!screen || !screen->isDownloading_ || screen->currentExamId_ != examId) return;
    (screen.get()->*start)();
  });
}

void VC_DownLoad::getDownload() { startParts(mArr_parts_); }

void VC_DownLoad::getTheUpdateDownload() { startParts(mArr_updateParts_); }

void VC_DownLoad::startParts(const std::vector<std::string>& parts) {
  auto downloader = SignleDownLoad::sampleSignleDownLoad();
  downloader->setPasuse(true);
  isDownloading_ = true;
  downloader->startDownLoad(BankFileList::pathArray(parts), currentExamId_);
}

void VC_DownLoad::stopDownLoadWith(long index) {
  auto downloader = SignleDownLoad::sampleSignleDownLoad();
  downloader->setPasuse(false);
  downloader->setCanuse(false);
  downloader->requestStop();
  updateRecord(index, {{"progress", platform::format("%f", downloadProgress_)}, {"status", "4"}});
  isDownloading_ = false;
}

// ---- The file list ----

void VC_DownLoad::downLoadFinish(const std::string& path) {
  auto downloader = SignleDownLoad::sampleSignleDownLoad();
  const std::string examId = downloader->updateExamId();
  if (examId != currentExamId_) {
    // The list of a bank left meanwhile for one that needed no list: it
    // goes into its own bank's folder and starts nothing.
    TalvenorClient::unzipFileWithzipPath(path, "downloaded/" + examId);
    return;
  }
  const long row = rowIndexOf(examId);
  updateRecord(row, {{"progress", platform::format("%f", downloadProgress_)}});
  TalvenorClient::unzipFileWithzipPath(path, "downloaded/" + examId);
  std::optional<std::string> text = TalvenorClient::readXmlFile(examId);
  std::optional<std::vector<BankFileEntry>> entries = text ? BankFileList::read(*text) : std::nullopt;
  if (!entries || entries->empty()) {
    // A list without parts does not stay as the bank's list: kept, every
    // later list would arrive beside it as "tempupdate.xml" and this one be
    // read again, so the bank could never download. Gone, the next tap
    // fetches the list afresh.
    TalvenorClient::removeBankFile(examId, kListFileName);
    downloader->setCanuse(false);
    // The flag drops with the pause, so the row can be tapped again.
    stopDownLoadWith(row);
    auto alert = std::make_shared<platform::AlertView>(
        "", kFailedMessage, std::static_pointer_cast<platform::AlertViewDelegate>(self<VC_DownLoad>()),
        std::string("确定"));
    alert->setTag(kListFailureAlertTag);
    alert->show();
    return;
  }
  mArr_parts_ = BankFileList::pathsOf(*entries);
  mArr_versions_ = BankFileList::versionsOf(*entries);
  // A pause while the list was on its way holds: the parts wait for a tap.
  if (isDownloading_) startPartsLater(&VC_DownLoad::getDownload);
}

void VC_DownLoad::alertViewClickedButtonAtIndex(platform::AlertView&, long) {
  if (!runningRowView_) return;
  if (auto button = runningRowView_->statusButton()) button->setSelected(false);
  if (auto label = runningRowView_->subtitleLabel()) label->setText(kPausedText);
  if (auto bar = runningRowView_->progressView()) bar->setHidden(true);
}

// ---- Progress and the end ----

void VC_DownLoad::getProgress(float progress) {
  downloadProgress_ = progress * kByteProgressShare;
  if (!runningRowView_ || !runningRowView_->progressView()) return;
  runningRowView_->progressView()->setRating(downloadProgress_);
  if (auto record = updateRecord(rowIndexOf(currentExamId_), {{"progress", platform::format("%f", downloadProgress_)}})) {
    saveRunningRecord(record);
  }
}

void VC_DownLoad::addProgress(const platform::Notification& note) {
  partCount_ = static_cast<float>(platform::lenientDouble(note.userInfo ? note.userInfo->stringForKey(kAmongKey) : ""));
  // Another download's progress (the runner's own) is not this screen's.
  if (!isDownloading_ || !runningRowView_ || !runningRowView_->progressView() || !(partCount_ > 0)) return;
  const std::shared_ptr<RatingView> bar = runningRowView_->progressView();
  if (bar->rating() >= kBarCap) {
    bar->setRating(kBarCap);
  } else {
    bar->setRating(bar->rating() + 1 / partCount_);
    if (auto label = runningRowView_->subtitleLabel()) label->setText(percentText(bar->rating()));
  }
  if (auto record = updateRecord(rowIndexOf(currentExamId_), {{"progress", platform::format("%f", bar->rating())}})) {
    saveRunningRecord(record);
  }
}

void VC_DownLoad::UpdateTableViewProgress() {
  // Another download's end (the runner's own) is not this screen's.
  if (!isDownloading_ || !runningRowView_) return;
  if (auto button = runningRowView_->statusButton()) button->setSelected(false);
  const long row = rowIndexOf(currentExamId_);
  platform::DictionaryRef record = updateRecord(row, {{"status", "2"}, {"progress", platform::format("%f", 1.0)}});
  if (record) {
    auto done = CustomLoadView::customTheLoadView(record, true,
                                                  std::static_pointer_cast<CustomLoadViewDelegate>(self<VC_DownLoad>()));
    mArr_dataView_[static_cast<std::size_t>(row)] = done;
    setRunningRow(done, row);
    if (table_) table_->reloadData();
  }

  const std::string examId = currentExamId_;
  if (auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID())) {
    database->UpdateTab_exam_offlineStatus(examId);
  }
  if (record) {
    saveRunningRecord(record);
    if (!TalvenorClient::getUserID().empty() && TalvenorClient::TheFileManagerIsExist(examId)) {
      TalvenorClient::setDownloadVideoinfo(platform::Dictionary::make({{"data", Value(record)}}), "0" + examId);
    }
  }

  isDownloading_ = false;
  TalvenorClient::clearquestioninfo(bankKey(examId));
  auto downloader = SignleDownLoad::sampleSignleDownLoad();
  downloader->setPasuse(false);
  downloader->setCanuse(false);
  for (const std::string& owner : {userOrZero(), std::string("0")}) {
    TalvenorClient::cleardownloadfileInfo(platform::format("%@temp", owner));
    TalvenorClient::cleardownloadfileInfo(platform::format("%@path", owner));
  }
  if (platform::DictionaryRef update = TalvenorClient::readUpdateUrlinfo(examId); update && update->count() > 0) {
    TalvenorClient::clearUpdateUrlInfo(examId);
  }
  setRunningRow(nullptr, runningRowIndex_);
}

// ---- Failures and sign-ins ----

void VC_DownLoad::downLoadFailed(const std::string& examId) { takeFailure(examId); }

void VC_DownLoad::takeFailure(const std::string& examId) {
  // Heard twice (the delegate and the notification): the first pauses.
  if (!isDownloading_ || examId != currentExamId_ || !runningRowView_) return;
  pauseRow(rowIndexOf(examId), runningRowView_, kPausedText);
  TalvenorClient::showTheMessage(kFailedMessage);
}

void VC_DownLoad::BackToHome() {
  TalvenorClient::clearquestioninfo(bankKey(currentExamId_));
  if (SignleDownLoad::sampleSignleDownLoad()->pasuse() && runningRowView_) {
    stopDownLoadWith(rowIndexOf(currentExamId_));
    if (auto button = runningRowView_->statusButton()) button->setSelected(false);
  }
}

}  // namespace talvenor
