/*
 * Builds and runs the banks tab's screen: a title bar with the edit button, an empty view with an
 * add button, the pull-down table and the tab buttons, plus the order-list fetch and the
 * notification answers. The constructor subscribes to deletion and back-to-root notifications, and
 * viewDidLoad adds the sign-in and download observers once the views exist. Each appearance
 * rebuilds the rows through getAllExams and fromWhere, then chooses between the list and the empty
 * view. The table counts rows from mArr_dataView_, while a tap reads both mArr_dataScore_ and
 * mArr_dataView_, so the two vectors must stay in the same row order. Order-list and poster
 * replies rewrite the database or rebuild the rows.
 */
#include "catalogue/VC_DownLoad.h"

#include "shell/AppShellHost.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "catalogue/STBookTableView.h"
#include "catalogue/VC_EditDownLoad.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view_cell.h"
#include "practice/FirstInTheQuestionBankController.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Rect;

namespace {

// The delayed rebuild is registered under this name with the screen as its target; the destructor
// cancels every pending request for the screen.
constexpr const char* kRebuildSelector = "getAllExams";
constexpr double kRebuildDelay = 0.3;  // seconds after the view loads
constexpr double kOrderListTimeout = 60;  // seconds
// The loading overlay with this tag is removed whenever an order-list fetch ends, whether it
// succeeded or failed.
constexpr int kOrderListOverlayTag = 11;

}  // namespace

// These observers capture the raw `this`, so the destructor's removeObserver has to run before the
// object goes. The sign-in and download observers are added in viewDidLoad instead.
VC_DownLoad::VC_DownLoad(std::string nibName) : nibName_(std::move(nibName)) {
  setTitle("我的题库");
  auto center = platform::NotificationCenter::defaultCenter();
  center->addObserver(this, kDeleteExamNotification, nullptr,
                      [this](const platform::Notification& note) { DeleteExam(note.userInfo); });
  center->addObserver(this, kBackToHomeworkNotification, nullptr,
                      [this](const platform::Notification&) { BackToHOmeWork(); });
  center->addObserver(this, kBackToHomeNotification, nullptr, [this](const platform::Notification&) { BackToHome(); });
}

// Teardown cancels the pending delayed rebuild and drops every observer for this screen. It also
// cancels an order-list fetch still in flight, and detaches the table so it stops calling back
// into this screen.
VC_DownLoad::~VC_DownLoad() {
  platform::RunLoop::cancelPreviousPerformRequests(this);
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  if (orderListRequest_) orderListRequest_->clearDelegatesAndCancel();
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void VC_DownLoad::viewDidLoad() {
  ViewController::viewDidLoad();
  buildViews();
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kLoginSuccessNotification, nullptr, [this](const platform::Notification&) { refreshBooks(); });
  observeDownloads();

  // The shared database is cleared before it is taken for the current user id; the same pair comes
  // before each offline query in this file.
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto handed = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID())->mArr_Info();
  // The list shows when the user's database has offline banks or the current-bank cache holds
  // handed-over info; a null or empty mArr_Info counts as none.
  if (database->SelectFromTab_offline() || (handed && handed->count() > 0)) {
    showList(true);
    if (auto host = AppShellHost::current()) host->changeTheFirstSelectedBtnToMyeBookColumn();
    // The delayed rebuild holds only a weak pointer, so if the screen is gone when kRebuildDelay
    // (0.3 s) has passed, nothing runs.
    std::weak_ptr<VC_DownLoad> weak = self<VC_DownLoad>();
    platform::RunLoop::performAfterDelay(this, kRebuildSelector, {}, kRebuildDelay, [weak] {
      if (auto screen = weak.lock()) screen->getAllExams();
    });
  }
}

// Frames assume a 320-point width: the edit button at x 260 with width 60 ends exactly at 320, the
// right edge of the bar.
void VC_DownLoad::buildViews() {
  auto root = view();
  root->setBackgroundColor(bankListBackground());
  addStatusStrip(*root);
  auto bar = addTitleBar(*root, "我的题库");
  // Every button target captures a weak pointer, so a tap that arrives after the screen is gone
  // does nothing.
  std::weak_ptr<VC_DownLoad> weak = self<VC_DownLoad>();
  editButton_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  editButton_->setFrame(Rect(260, 0, 60, kScreenTitleBarHeight));
  editButton_->setTitle("编辑", platform::kControlStateNormal);
  editButton_->addTarget(this, [weak](platform::Control&) { if (auto screen = weak.lock()) screen->btn_editLoadlist(); },
                         platform::kControlEventTouchUpInside);
  bar->addSubview(editButton_);

  // The empty view and the table both start at listTop and overlap; showList decides which of them
  // is visible.
  const double listTop = TalvenorClient::getIOS7OriginY(kScreenTitleBarHeight);
  emptyView_ = std::make_shared<platform::View>(
      Rect(0, listTop, 320, TalvenorClient::getScreenHeight() - kScreenTitleBarHeight - kScreenTabBarHeight));
  emptyView_->setBackgroundColor(bankListBackground());
  auto add = platform::Button::buttonWithType(platform::ButtonType::Custom);
  // The add button is centred: x 110 plus half its width of 100 gives 160, half of 320.
  add->setFrame(Rect(110, 150, 100, 36));
  add->setTag(kAddBanksButtonTag);
  add->setImage(nullptr, platform::kControlStateNormal);
  add->setBackgroundColor(Unity::getGreenColor());
  add->setTitle("添加题库", platform::kControlStateNormal);
  add->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
  add->titleLabel()->setFont(platform::Font::fontWithName("Arial", 14));
  add->layer().setCornerRadius(5);
  add->addTarget(this, [weak](platform::Control&) { if (auto screen = weak.lock()) screen->btn_gotoTalvenorQuestions(); },
                 platform::kControlEventTouchUpInside);
  emptyView_->addSubview(add);
  root->addSubview(emptyView_);

  // The screen is the table's pull-refresh delegate, data source and delegate. The table starts
  // hidden through showList(false) until a caller finds banks.
  table_ = RefreshTableView::create(Rect(0, listTop, root->frame().width(), bookPageHeight()),
                                    std::static_pointer_cast<RefreshTableViewDelegate>(self<VC_DownLoad>()), true);
  table_->setHeaderOnly(true);
  table_->setBackgroundColor(platform::Color::clearColor());
  table_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
  table_->setDataSource(this);
  table_->setDelegate(this);
  root->addSubview(table_);
  showList(false);

  tabButtons_ = addScreenTabButtons(*root, [weak](int tag) { if (auto screen = weak.lock()) screen->btn_tabSelected(tag); });
}

// The table and the edit button always share one visibility, and the empty view always takes the
// opposite one.
void VC_DownLoad::showList(bool shown) {
  table_->setHidden(!shown);
  editButton_->setHidden(!shown);
  emptyView_->setHidden(shown);
}

void VC_DownLoad::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  getAllExams();
  const std::string userId = TalvenorClient::getUserID();
  if (!userId.empty()) {
    // The row count is taken after getAllExams but before fromWhere, so a bank handed over now is
    // covered by the separate handedBank test instead.
    const std::size_t rows = mArr_dataScore_.size();
    fromWhere();
    TalvenorDB::clearDataBase();
    auto database = TalvenorDB::sampleDataBase(userId);
    auto host = AppShellHost::current();
    // handedBank needs a shell host with a non-empty current exam id and offline banks in the
    // user's database.
    const bool handedBank = host && !host->str_examid().empty() && database->SelectFromTab_offline();
    showList(rows > 0 || handedBank);
  } else {
    // Signed out, the test is the same as in viewDidLoad, and fromWhere runs after the list has
    // been shown or hidden.
    TalvenorDB::clearDataBase();
    auto database = TalvenorDB::sampleDataBase(userId);
    auto handed = MangerCache::sampleMangerCacheWith(userId)->mArr_Info();
    showList(database->SelectFromTab_offline() || (handed && handed->count() > 0));
    fromWhere();
  }
  // Marks the tab button tagged one past kFirstScreenTabTag.
  markScreenTab(tabButtons_, kFirstScreenTabTag + 1);
}

// ---- Notifications and buttons ----

void VC_DownLoad::BackToHOmeWork() { backToRoot(); }

void VC_DownLoad::backToRoot() {
  // Screens opened from the tab are pushed over it (as its children) or
  // onto its navigation stack.
  const auto pushed = childViewControllers();
  for (const auto& screen : pushed) Unity::popViewController(screen);
  if (auto stack = navigationController()) stack->popToRootViewControllerAnimated(true);
}

void VC_DownLoad::DeleteExam(const platform::DictionaryRef& userInfo) {
  // A missing userInfo, or a "MARR" value that is not an array, skips the removal, but the rebuild
  // and the return to root still happen.
  auto indexes = userInfo ? userInfo->objectForKey("MARR").asArray() : nullptr;
  if (indexes) {
    std::vector<std::shared_ptr<CustomLoadView>> removed;
    for (const platform::Value& index : *indexes) {
      // Each index is read leniently through its text form, and out-of-range values are skipped.
      const long row = platform::lenientInt(platform::format("%@", index));
      if (row >= 0 && row < static_cast<long>(mArr_dataView_.size())) {
        removed.push_back(mArr_dataView_[static_cast<std::size_t>(row)]);
      }
    }
    // Views are collected first and erased by identity afterwards, so removing one row never
    // shifts the others. For example, "MARR" [0,2] on rows A,B,C removes A and C and leaves B,
    // while erasing index 0 first would move C to index 1. A duplicated index matches the same
    // view, so it removes it only once.
    std::erase_if(mArr_dataView_, [&](const auto& view) {
      return std::find(removed.begin(), removed.end(), view) != removed.end();
    });
  }
  // getAllExams rebuilds both vectors from the stores, then the table reloads and every screen
  // over the tab, the edit screen included, is closed.
  getAllExams();
  if (table_) table_->reloadData();
  backToRoot();
}

void VC_DownLoad::btn_editLoadlist() {
  // Screens under 568 points tall get the "-4" editor layout.
  const bool shortScreen = TalvenorClient::getScreenHeight() < 568;
  auto editor = std::make_shared<VC_EditDownLoad>(shortScreen ? "VC_EditDownLoad-4" : "VC_EditDownLoad");
  editor->setDelegate(self<VC_DownLoad>());
  // The editor receives the current row views and this screen as its delegate.
  editor->setMArr_dataView(mArr_dataView_);
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), editor, true, {});
}

void VC_DownLoad::btn_gotoTalvenorQuestions() {
  // Without a shell host the tap does nothing; otherwise tab 0 is selected, shown and uncovered.
  if (auto host = AppShellHost::current()) {
    host->seleteTabIndex(0);
    host->changePageUseIndex(0);
    host->uncoverPage(0);
  }
}

void VC_DownLoad::btn_tabSelected(int tag) { selectScreenTab(tabButtons_, tag); }

// ---- Table ----

long VC_DownLoad::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  // The row count follows the views, not the records.
  return static_cast<long>(mArr_dataView_.size());
}

std::shared_ptr<platform::TableViewCell> VC_DownLoad::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  // A row past the end of the views gets an empty cell instead of an out-of-range read.
  if (row >= mArr_dataView_.size()) return cellShowingLoadView(table, nullptr);
  const auto& rowView = mArr_dataView_[row];
  // The status button's tag is reset to the row index each time the row is displayed, because
  // buttonStatusClicked finds the row by that tag and rows move on every rebuild.
  if (auto button = rowView->statusButton()) button->setTag(static_cast<int>(path.row));
  return cellShowingLoadView(table, rowView);
}

std::optional<double> VC_DownLoad::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                    const platform::IndexPath& path) {
  return loadViewRowHeight(mArr_dataView_, path.row);
}

void VC_DownLoad::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  // The tap is ignored unless the row exists in both vectors.
  if (row >= mArr_dataScore_.size() || row >= mArr_dataView_.size()) return;
  const auto& record = mArr_dataScore_[row];
  // Only a record whose status reads "2" opens the bank; any other status acts like a tap on the
  // row's status button.
  if (platform::format("%@", record->objectForKey("status")) == "2") {
    openDownloadedBank(record);
    return;
  }
  buttonStatusClicked(mArr_dataView_[row]->statusButton());
}

void VC_DownLoad::openDownloadedBank(const platform::DictionaryRef& record) {
  const std::string examId = platform::format("%@", record->objectForKey("exam_id"));
  // The bank's id (also saved as the offline id), size, question count and status go into the
  // user's current-bank cache before the menu opens.
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  cache->setStr_examid(examId);
  cache->setStr_examid_offline(examId);
  cache->setStr_size(platform::format("%@", record->objectForKey("exam_size")));
  cache->setStr_count(platform::format("%@", record->objectForKey("exam_q_count")));
  // The status is stored as a number parsed leniently from its text.
  cache->setStatus(platform::lenientInt(platform::format("%@", record->objectForKey("status"))));
  auto menu = std::make_shared<FirstInTheQuestionBankController>();
  menu->str_tittle = platform::format("%@", record->objectForKey("exam_name"));
  menu->str_fromWhere = "download";
  // The menu lays itself out as it appears.
  Unity::pushAndAppear(self<platform::ViewController>(), menu);
}

void VC_DownLoad::scrollViewDidScroll(platform::ScrollView& scrollView) {
  // Scroll and drag events are forwarded so the table's pull-down header can follow them and start
  // a refresh.
  if (table_) table_->tableViewDidScroll(scrollView);
}

void VC_DownLoad::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool) {
  if (table_) table_->tableViewDidEndDragging(scrollView);
}

void VC_DownLoad::pullingTableViewDidStartRefreshing(RefreshTableView&) { refreshBooks(); }

std::optional<platform::Date> VC_DownLoad::pullingTableViewRefreshingFinishedDate() {
  // The finish date is the system time turned into text and parsed back into a date by Unity.
  return Unity::stringToTimeMM(Unity::systemTimeToMM());
}

// ---- The order list ----

void VC_DownLoad::refreshBooks() {
  // A fetch still in flight is cancelled first, so at most one order-list request exists at a
  // time.
  if (orderListRequest_) orderListRequest_->clearDelegatesAndCancel();
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getUserOrderListUrl());
  ReqProtocol::PostUserOrderList(*request, TalvenorClient::getUserID());
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  request->setRequestMethod("POST");
  request->setTimeOutSeconds(kOrderListTimeout);
  std::weak_ptr<VC_DownLoad> weak = self<VC_DownLoad>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  // Both blocks hold only weak pointers; if the screen or the request is gone, the completion does
  // nothing.
  request->setCompletionBlock([weak, weakRequest] {
    auto screen = weak.lock();
    auto finished = weakRequest.lock();
    if (!screen || !finished) return;
    screen->takeOrderList(finished->responseString());
  });
  request->setFailedBlock([weak] {
    if (auto screen = weak.lock()) screen->endOrderList();
  });
  // The request is kept before it starts so that a later refresh or the destructor can cancel it.
  orderListRequest_ = request;
  request->startAsynchronous();
}

void VC_DownLoad::takeOrderList(const std::optional<std::string>& text) {
  const platform::Value reply = JSONValue(text);
  // Only a status of 1, read leniently from its text, changes anything; any other reply goes
  // straight to endOrderList.
  if (platform::lenientInt(platform::format("%@", replyField(reply, "status"))) == 1) {
    auto banks = replyField(replyField(reply, "data"), "info").asArray();
    if (banks) {
      // Only banks whose id can name a folder enter the database.
      auto usable = platform::Array::make();
      for (const platform::Value& bank : *banks) {
        auto fields = bank.asDictionary();
        const platform::Value id = fields ? fields->objectForKey("questionID") : platform::Value();
        // A bank that is not a dictionary, or whose questionID is missing, null or not a safe path
        // component, is dropped. For example, three banks where one has a null id insert two.
        if (!id.isNilOrNull() && TalvenorClient::isSafePathComponent(platform::format("%@", id))) {
          usable->addObject(bank);
        }
      }
      // The database is rewritten from the usable banks even when none are left.
      TalvenorDB::clearDataBase();
      TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->InsertTheLoginDownLoadInfoToLogin(usable);
    }
    // Rows rebuild on status 1 even when data.info is not an array.
    getAllExams();
  }
  // This is reached on every reply, so the overlay and the pull-down header always finish.
  endOrderList();
}

// This is the shared end for both success and failure: it removes the tagged overlay, forgets the
// request and lets the table's pull-down header close.
void VC_DownLoad::endOrderList() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kOrderListOverlayTag);
  orderListRequest_.reset();
  if (table_) table_->tableViewDidFinishedLoading();
}

// ---- The poster's flag-1 answers ----

void VC_DownLoad::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  // Only flag 1 replies are handled here; any other flag is ignored.
  if (flag != 1) return;
  const platform::Value reply = JSONValue(text);
  if (platform::lenientInt(platform::format("%@", replyField(reply, "status"))) == 1) {
    getAllExams();
    if (table_) table_->reloadData();
  } else {
    // Any status other than 1 shows the reply's "info" text as a message, without rebuilding the
    // rows.
    TalvenorClient::showTheMessage(platform::format("%@", replyField(reply, "info")));
  }
}

void VC_DownLoad::getDataWithPostFromServerFailed(int flag) {
  // A failure with any other flag shows nothing.
  if (flag == 1) TalvenorClient::showTheMessage("网络请求超时，请检查网络....");
}

}  // namespace talvenor
