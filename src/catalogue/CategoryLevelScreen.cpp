/*
 * Implements the shared level screen. buildLevelViews lays out the chrome and the table, and
 * postLevelRequest sends one request under a loading overlay. The reply comes back through
 * getDataWithPostFromServer, which sorts it into refused, empty (the fallback list) or records
 * handed to the subclass's takeRecords. OneCategoryLevel keeps those records in mArr_types_ as the
 * table's single section. Choices move forward through openCategory, openBank and
 * pushCategoryScreen, and back pops either the navigation stack or Unity's stack.
 */
#include "catalogue/CategoryLevelScreen.h"

#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "catalogue/CategoryLevelReply.h"
#include "catalogue/VC_SubSecondType.h"
#include "catalogue/VC_ThreeType.h"
#include "catalogue/VC_ThridType.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/format.h"
#include "platform/ui/navigation_controller.h"
#include "practice/PracticeChrome.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

platform::Color levelTextColour() { return platform::Color::fromRGB255(32, 103, 97); }

void pushCategoryScreen(const std::shared_ptr<platform::ViewController>& current,
                        const std::shared_ptr<platform::ViewController>& next) {
  Unity::pushAndAppear(current, next);
}

CategoryLevelScreen::~CategoryLevelScreen() {
  // Only a pending request still has its overlay showing; the poster is detached first so a reply
  // arriving later finds no delegate.
  if (pendingPost_) {
    pendingPost_->setDelegate(nullptr);
    TalvenorClientOverlays::removeLoadingView(nullptr, kCategoryLevelOverlayTag);
  }
  // The table may already be gone after dropTable, hence the check before detaching it.
  if (tab_showTypes_) {
    tab_showTypes_->setDataSource(nullptr);
    tab_showTypes_->setDelegate(nullptr);
  }
}

void CategoryLevelScreen::buildLevelViews(const std::string& title) {
  auto root = view();
  // Callbacks capture the screen weakly, so the chrome and tab buttons do not keep it alive, and a
  // tap after it is gone does nothing.
  std::weak_ptr<CategoryLevelScreen> weak = self<CategoryLevelScreen>();
  PracticeChrome chrome = addPracticeChrome(*root, title, [weak] { if (auto screen = weak.lock()) screen->back(); });
  v_navbar_ = chrome.navbar;
  lab_tittle_ = chrome.title;
  // The table starts below the 48-point bar and stops 49 points above the bottom, leaving room for
  // the tab buttons; for a screen height of 568 its height is 568 - 48 - 49 = 471.
  tab_showTypes_ = std::make_shared<platform::TableView>(
      Rect(0, TalvenorClient::getIOS7OriginY(kCategoryLevelBarHeight), 320,
           TalvenorClient::getScreenHeight() - kCategoryLevelBarHeight - 49));
  tab_showTypes_->setDataSource(this);
  tab_showTypes_->setDelegate(this);
  root->setBackgroundColor(practiceListGrey());
  tab_showTypes_->setBackgroundColor(practiceListGrey());
  root->addSubview(tab_showTypes_);
  tabButtons_ = addScreenTabButtons(*root, [weak](int tag) { if (auto screen = weak.lock()) screen->btn_tabSelected(tag); });
}

void CategoryLevelScreen::dropTable() {
  // A second call finds the table gone and returns.
  if (!tab_showTypes_) return;
  tab_showTypes_->removeFromSuperview();
  // The data source and delegate are cleared as well as the view removed, so the table no longer
  // calls back into this screen.
  tab_showTypes_->setDataSource(nullptr);
  tab_showTypes_->setDelegate(nullptr);
  tab_showTypes_.reset();
}

void CategoryLevelScreen::back() {
  auto screen = self<platform::ViewController>();
  // Opened on a navigation stack (the older home page): the stack goes back.
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(parentViewController());
  // Popping the navigation stack happens only when this screen is its top; otherwise, including
  // when the parent is not a navigation controller, Unity's stack pops it.
  if (stack && stack->topViewController() == screen) {
    stack->popViewControllerAnimated(true);
    return;
  }
  Unity::popViewController(screen);
}

void CategoryLevelScreen::btn_tabSelected(int tag) { selectScreenTab(tabButtons_, tag); }

// ---- Request ----

void CategoryLevelScreen::postLevelRequest(const char* path, const std::string& id) {
  TalvenorClientOverlays::addLoadingView(nullptr, kCategoryLevelOverlayTag);
  // A newer request replaces the pending one: the old poster is detached so only the newest reply
  // is heard.
  if (pendingPost_) pendingPost_->setDelegate(nullptr);
  pendingPost_ = MyPost::create();
  pendingPost_->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self<CategoryLevelScreen>()));
  // The URL is the service base followed by the path, for example base + "Type/getType_three"; the
  // id travels in the posted body.
  pendingPost_->postByValueToServerWithRequestURL(
      platform::format("%@%@", ServiceHosts::current().adminServiceBase(), std::string(path)),
      platform::Dictionary::make({{"id", platform::Value(id)}}), kCategoryLevelFlag);
}

void CategoryLevelScreen::endRequest() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kCategoryLevelOverlayTag);
  if (pendingPost_) pendingPost_->setDelegate(nullptr);
  pendingPost_.reset();
}

void CategoryLevelScreen::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  // A reply with another flag leaves this screen's request pending and its overlay showing.
  if (flag != kCategoryLevelFlag) return;
  // The overlay and poster are dropped before the reply is read, so isLoading is already false in
  // every branch below.
  endRequest();
  CategoryLevelReply reply = readCategoryLevelReply(text);
  // A refusal only shows the message; a taken reply with no records shows the fallback list
  // instead of an empty table.
  if (!reply.taken) {
    TalvenorClient::showTheMessage(kCategoryLevelRefusedMessage);
  } else if (reply.records.empty()) {
    showFallbackList();
  } else {
    takeRecords(std::move(reply.records));
  }
}

void CategoryLevelScreen::getDataWithPostFromServerFailed(int flag) {
  // Only flag 1 ends the request, while the timeout message shows for any flag.
  if (flag == kCategoryLevelFlag) endRequest();
  TalvenorClient::showTheMessage(kCategoryLevelFailedMessage);
}

// ---- Onwards ----

void CategoryLevelScreen::showFallbackList() {
  // The list takes the table's top edge and bookPageHeight for its height, covering the table
  // area.
  auto list = STBookTableView::create(
      Rect(0, TalvenorClient::getIOS7OriginY(kCategoryLevelBarHeight), 320, bookPageHeight()));
  view()->addSubview(list);
  list->setDelegate(std::static_pointer_cast<STBookTableViewDelegate>(self<CategoryLevelScreen>()));
  list->updateTableData(2);
  list->showEmptyCategoryHeader();
  // Kept so that fallbackList() reports that the empty case was shown.
  fallbackList_ = list;
}

void CategoryLevelScreen::openCategory(const std::string& typeID, const std::string& tittle, bool hasChildren) {
  std::shared_ptr<OneCategoryLevel> next;
  // The caller's is_cun reading decides here: a record with is_cun "1" opens VC_SubSecondType, and
  // one with "0" or none opens VC_ThreeType.
  if (hasChildren) {
    next = std::make_shared<VC_SubSecondType>();
  } else {
    next = std::make_shared<VC_ThreeType>();
  }
  // The id and name are set before the push, so they are in place when the pushed screen appears.
  next->setTypeID(typeID);
  next->setTittle(tittle);
  pushCategoryScreen(self<platform::ViewController>(), next);
}

void CategoryLevelScreen::SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) {
  if (type >= 1 && type <= 3) getNextData(item, type);
}

void CategoryLevelScreen::getNextData(const std::shared_ptr<STBookTableItem>& item, int) {
  // An item without its data item opens nothing; the kind is not used here.
  if (item && item->dataItem) openBank(item->dataItem->item_Name, item->dataItem->item_Id);
}

void CategoryLevelScreen::openBank(const std::string& name, const std::string& id) {
  // The detail page takes its title and question id as fields rather than through setters.
  auto detail = std::make_shared<VC_ThridType>();
  detail->str_tittle = name;
  detail->str_questionID = id;
  pushCategoryScreen(self<platform::ViewController>(), detail);
}

// ---- One category ----

void OneCategoryLevel::takeRecords(std::vector<platform::DictionaryRef> records) {
  // Records are appended, not replaced, so records from an earlier reply stay in front.
  for (auto& record : records) mArr_types_.push_back(std::move(record));
  // After dropTable there is no table to reload, but the records are still kept.
  if (tab_showTypes()) tab_showTypes()->reloadData();
}

long OneCategoryLevel::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return static_cast<long>(mArr_types_.size());
}

platform::DictionaryRef OneCategoryLevel::recordAt(long row) const {
  // A row out of range gives nullptr, for example row 3 of a three-record list, so callers need no
  // bounds check of their own.
  if (row < 0 || row >= static_cast<long>(mArr_types_.size())) return nullptr;
  return mArr_types_[static_cast<std::size_t>(row)];
}

}  // namespace talvenor
