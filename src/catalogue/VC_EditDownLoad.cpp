/*
 * Lists the user's banks from the database as edit rows, lets the user choose rows, and deletes
 * the chosen banks after a confirmation alert. viewDidLoad builds the chrome and table first, then
 * reads the offline-exam rows into mArr_datascore_ and their edit views into mArr_dataView1_,
 * pushed in step. btn_deleteSelect refuses while the downloader is busy or nothing is chosen,
 * otherwise shows the alert. btn_Sure_Clicked gathers the chosen rows, drops their views, and has
 * deleteBank remove each bank. It then rewrites the deleted-banks record and posts
 * kDeleteExamNotification with the rows' indexes. The table reads only mArr_dataView1_.
 */
#include "catalogue/VC_EditDownLoad.h"

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/VC_DownLoad.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view_cell.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Rect;

namespace {

// Length in seconds of the alert's fade to transparent before it leaves its superview.
constexpr double kAlertFadeSeconds = 0.3;
// Height of the bar holding select-all and delete, placed directly under the list.
constexpr double kActionBarHeight = 41;

// Both closures hold the alert through shared_from_this, so it lives until the completion removes
// it; confirm and cancel both dismiss the alert this way.
void fadeOutAndRemove(CustomAlertView& alert) {
  auto shown = std::static_pointer_cast<platform::View>(alert.shared_from_this());
  platform::View::animateWithDuration(
      kAlertFadeSeconds, [shown] { shown->setAlpha(0); }, [shown](bool) { shown->removeFromSuperview(); });
}

}  // namespace

VC_EditDownLoad::VC_EditDownLoad(std::string nibName) : nibName_(std::move(nibName)) { setTitle("编辑"); }

VC_EditDownLoad::~VC_EditDownLoad() {
  // The table was given this screen as raw data source and delegate; clearing both keeps it from
  // calling into a destroyed controller.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void VC_EditDownLoad::viewDidLoad() {
  ViewController::viewDidLoad();
  buildViews();
  // Drops any open database handle and opens one for the current user id, the same reopen the
  // tab's rebuild performs.
  TalvenorDB::clearDataBase();
  auto rows = TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->getTheExam_offlineFromDB();
  // Counts only kept rows, so each edit view gets its position among the shown rows; with database
  // rows 0 and 2 kept and row 1 skipped, they get 0 and 1.
  long index = 0;
  for (std::size_t i = 0; rows && i < rows->count(); ++i) {
    auto row = rows->objectAtIndex(i).asDictionary();
    // A bank whose id cannot name a folder is left out, as on the tab.
    if (!row || !TalvenorClient::isSafePathComponent(platform::format("%@", row->objectForKey("exam_id")))) continue;
    mArr_datascore_.push_back(row);
    mArr_dataView1_.push_back(CustomLoadView::customEditTheLoadView(row, index++));
  }
  table_->reloadData();
}

void VC_EditDownLoad::buildViews() {
  auto root = view();
  root->setBackgroundColor(bankListBackground());
  addStatusStrip(*root);
  auto bar = addTitleBar(*root, "编辑题库");
  std::weak_ptr<VC_EditDownLoad> weak = self<VC_EditDownLoad>();
  // Builds a custom button whose tap calls a member of this screen; the closure holds only a weak
  // pointer, so a tap after the screen is gone does nothing.
  auto barButton = [&](Rect frame, const char* title, void (VC_EditDownLoad::*action)(), platform::View& into) {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(title, platform::kControlStateNormal);
    button->addTarget(this, [weak, action](platform::Control&) { if (auto screen = weak.lock()) ((*screen).*action)(); },
                      platform::kControlEventTouchUpInside);
    into.addSubview(button);
  };
  barButton(Rect(0, 0, 60, kScreenTitleBarHeight), "返回", &VC_EditDownLoad::back, *bar);

  const double screenHeight = TalvenorClient::getScreenHeight();
  const double listTop = TalvenorClient::getIOS7OriginY(kScreenTitleBarHeight);
  // Screen height less the title bar, tab bar and 65 points, plus 12 for the "VC_EditDownLoad-4"
  // nib or 4 otherwise, so at equal screen height that nib's list is 8 points taller.
  const double listHeight =
      screenHeight - kScreenTitleBarHeight - kScreenTabBarHeight - 65 + (nibName_ == "VC_EditDownLoad-4" ? 12 : 4);
  table_ = std::make_shared<platform::TableView>(Rect(0, listTop, 320, listHeight), platform::TableViewStyle::Plain);
  table_->setBackgroundColor(bankListBackground());
  table_->setDataSource(this);
  table_->setDelegate(this);
  root->addSubview(table_);

  // Select all and delete, between the list and the tab buttons.
  auto actions = std::make_shared<platform::View>(Rect(0, listTop + listHeight, 320, kActionBarHeight));
  actions->setBackgroundColor(Unity::getWhiteColor());
  barButton(Rect(20, 3, 130, 35), "全选", &VC_EditDownLoad::btn_selectAll, *actions);
  barButton(Rect(170, 3, 130, 35), "删除", &VC_EditDownLoad::btn_deleteSelect, *actions);
  root->addSubview(actions);

  // The tab buttons' callback also holds the screen weakly.
  tabButtons_ = addScreenTabButtons(*root, [weak](int tag) { if (auto screen = weak.lock()) screen->btn_tabSelected(tag); });
}

void VC_EditDownLoad::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Marks the tab after kFirstScreenTabTag as current each time the screen appears.
  markScreenTab(tabButtons_, kFirstScreenTabTag + 1);
}

void VC_EditDownLoad::btn_tabSelected(int tag) { selectScreenTab(tabButtons_, tag); }

void VC_EditDownLoad::back() {
  // The tab's viewWillAppear runs directly before the pop; with the tab gone, only the pop
  // happens.
  if (auto tab = delegate_.lock()) tab->viewWillAppear(false);
  Unity::popViewController(self<platform::ViewController>());
}

// Only sets buttons to selected, so a second tap leaves every row chosen; only direct subviews of
// each row that are buttons are reached.
void VC_EditDownLoad::btn_selectAll() {
  for (const auto& row : mArr_dataView1_) {
    for (const auto& child : row->subviews()) {
      if (auto button = std::dynamic_pointer_cast<platform::Button>(child)) button->setSelected(true);
    }
  }
}

void VC_EditDownLoad::btn_deleteSelect() {
  // Computed first, but the busy check below runs before it is used, so the busy message wins over
  // the nothing-chosen one.
  const bool chosen = std::any_of(mArr_dataView1_.begin(), mArr_dataView1_.end(),
                                  [](const auto& row) { return row->hasSelectedButton(); });
  // Not while anything is fetched: the parts (the pause flag is up), nor
  // the list, which comes with the flag down and would land in a folder
  // that the deletion removes.
  const auto downloader = SignleDownLoad::sampleSignleDownLoad();
  if (downloader->pasuse() || downloader->isFetching()) {
    TalvenorClient::showTheMessage("请暂停任务后再进行删除");
    return;
  }
  if (!chosen) {
    TalvenorClient::showTheMessage("请先选择需要删除的文件");
    return;
  }
  auto alert = CustomAlertView::create();
  // The alert answers through btn_Sure_Clicked or btn_Cancel_Clicked on this screen.
  alert->setDelegate(std::static_pointer_cast<CustomAlertViewDelegate>(self<VC_EditDownLoad>()));
  alert->setTag(kDeleteConfirmationTag);
  alert->showMessageWithTittle("提示", "确认要删除所选吗！", "确定", "取消");
  // Shown in the shell's overlay host when one exists, otherwise in this screen's own view.
  if (auto root = AppShellHost::overlayHostView()) {
    root->addSubview(alert);
  } else {
    view()->addSubview(alert);
  }
}

void VC_EditDownLoad::btn_Cancel_Clicked(platform::Button&, CustomAlertView& alert) { fadeOutAndRemove(alert); }

void VC_EditDownLoad::btn_Sure_Clicked(platform::Button&, CustomAlertView& alert) {
  fadeOutAndRemove(alert);
  // Each chosen row adds its select button's tag minus one as text; a tag of 3 gives "2".
  auto indexes = platform::Array::make();
  mArr_dataSelect_.clear();
  std::vector<std::shared_ptr<CustomLoadView>> removed;
  for (std::size_t i = 0; i < mArr_dataView1_.size(); ++i) {
    const auto& row = mArr_dataView1_[i];
    auto select = row->selectButton();
    if (!select || !select->isSelected()) continue;
    indexes->addObject(platform::Value(platform::format("%d", select->tag() - 1)));
    // Database rows are matched to views by position i in the two lists.
    if (i < mArr_datascore_.size()) mArr_dataSelect_.push_back(mArr_datascore_[i]);
    removed.push_back(row);
  }
  // Chosen views leave the list the table reads; the reload at the end drops their rows.
  std::erase_if(mArr_dataView1_, [&](const auto& row) {
    return std::find(removed.begin(), removed.end(), row) != removed.end();
  });
  auto deletedRows = platform::Array::make();
  for (const auto& row : mArr_dataSelect_) {
    deleteBank(platform::format("%@", row->objectForKey("exam_id")));
    deletedRows->addObject(platform::Value(row));
  }
  // Replaces the deleted-banks record with only this deletion's rows rather than adding to it.
  TalvenorClient::setTheInsertDownloadinfo(platform::Dictionary::make({{"info", platform::Value(deletedRows)}}),
                                           kDeletedBanksRecordKey);
  // Leaves a database handle open for the current user again, since deleteBank may end with none
  // open.
  TalvenorDB::clearDataBase();
  TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  // The tab receives the indexes under "MARR".
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      kDeleteExamNotification, {}, platform::Dictionary::make({{"MARR", platform::Value(indexes)}}));
  if (table_) table_->reloadData();
}

void VC_EditDownLoad::deleteBank(const std::string& examId) {
  // An id that cannot name a folder skips every deletion step for that bank.
  if (!TalvenorClient::isSafePathComponent(examId)) return;
  const std::string userId = TalvenorClient::getUserID();
  // Signed out, the bank's records are kept under "0"; signed in, under the user id.
  const std::string owner = userId.empty() ? "0" : userId;
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(userId);
  TalvenorClient::DeleteFileManager(examId);  // the user's folder and, signed in, the shared one
  TalvenorClient::clearBankRecords(owner + examId);
  // The parts an update left to fetch again are kept by bank id alone; left
  // behind, the bank added again would fetch only those.
  TalvenorClient::clearUpdateUrlInfo(examId);
  // Removes the bank's row from the current user's database.
  database->DeleteTab_exam_offlineWithExam_id(examId);
  // Signed out, the user's and the signed-out state are the same, so nothing more is removed.
  if (userId.empty()) return;
  TalvenorDB::clearDataBase();
  // Signed in, the bank's row and "0" records are also removed from the signed-out state, where
  // banks fetched while signed out are kept.
  TalvenorDB::sampleDataBase("")->DeleteTab_exam_offlineWithExam_id(examId);
  TalvenorClient::clearBankRecords("0" + examId);
  TalvenorDB::clearDataBase();
}

// ---- Table ----

long VC_EditDownLoad::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  // Row count comes from the edit views alone.
  return static_cast<long>(mArr_dataView1_.size());
}

std::shared_ptr<platform::TableViewCell> VC_EditDownLoad::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  // A row past the end gets a cell built with no load view.
  if (row >= mArr_dataView1_.size()) return cellShowingLoadView(table, nullptr);
  const auto& rowView = mArr_dataView1_[row];
  auto cell = cellShowingLoadView(table, rowView);
  // A line along the row's bottom.
  auto line = std::make_shared<platform::ImageView>(Rect(0, rowView->frame().height() - 1, 320, 1));
  line->setImage(bundlePicture("xianTiao.png"));
  cell->contentView()->addSubview(line);
  return cell;
}

std::optional<double> VC_EditDownLoad::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                        const platform::IndexPath& path) {
  // Heights are taken from the same edit views the cells show.
  return loadViewRowHeight(mArr_dataView1_, path.row);
}

void VC_EditDownLoad::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= mArr_dataView1_.size()) return;
  // A tap toggles the row's select button, the same state btn_Sure_Clicked reads when deleting.
  if (auto select = mArr_dataView1_[row]->selectButton()) select->setSelected(!select->isSelected());
}

}  // namespace talvenor
