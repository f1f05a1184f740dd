/*
 * Loads a bank's top-level menu, either from the online service or from the downloaded bank's
 * database, and splits its rows into list sections and the negative-flag rows kept in otherArr for
 * the "more" menu. viewDidLoad creates the arrays and starts the load; viewWillAppear builds the
 * layout on first appearance, and each loader reloads the list once data is in. computeHeights
 * measures each section's entry labels into heightCellRowHeightArr, one array per section, and the
 * height and cell callbacks read them back by section and row. Selecting an entry opens a chapter
 * sub-menu or the question screen on a paper, using different row keys online and offline.
 */
#include "practice/FirstInTheQuestionBankController.h"

#include <cstdlib>

#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/charset.h"
#include "platform/ui/device.h"
#include "platform/ui/table_view_cell.h"
#include "practice/SubSecondTheQuestionBankControllerViewController.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

using platform::Rect;

namespace {

// The height of each section header and of the label inside it.
constexpr double kHeaderHeight = 35;
const platform::Color kDashColour = platform::Color::fromRGB255(196, 189, 151);

// A missing key, a null or any non-array value becomes an empty array, so callers can count and
// iterate without checks.
platform::ArrayRef arrayOf(const platform::Value& value) { return value.asArray() ? value.asArray() : platform::Array::make(); }

}  // namespace

void FirstInTheQuestionBankController::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
}

void FirstInTheQuestionBankController::viewDidLoad() {
  // The arrays must exist before initAllDatas, because both loaders clear and fill them.
  dataArr = platform::Array::make();
  heightCellRowHeightArr = platform::Array::make();
  otherArr = platform::Array::make();
  initAllDatas();
}

void FirstInTheQuestionBankController::initAllDatas() {
  // The online load finishes later, in the request's completion; the offline load fills the lists
  // before viewDidLoad returns.
  if (isOnlineMode()) {
    loadOnlineMenu();
  } else {
    loadOfflineMenu();
  }
}

void FirstInTheQuestionBankController::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  // The layout is built only once, so later appearances, such as a return from a pushed screen,
  // keep the existing views. Until then myTableView is unset, which is why the loaders check it
  // before reloading.
  if (isOnlyExcuteOnce) return;
  isOnlyExcuteOnce = true;
  buildLayout(str_tittle);
}

// ---- Loading ----

void FirstInTheQuestionBankController::loadOnlineMenu() {
  // Points the shared cache's shown menu and bank id at their online copies before the request
  // reads the bank id.
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  cache->setMArr_showMenu(cache->mArr_showMenus());
  cache->setStr_examid(cache->str_examid_online());
  // The overlay is tagged so that the completion and failure blocks remove the same one.
  Unity::addLoadingView(nullptr, kMenuLoadingTag, kMenuLoadingText);

  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getNewOnlineDoExcerciseURL());
  request->setTimeOutSeconds(kMenuRequestSeconds);
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  ReqProtocol::PostNewOnlineDoExcercise(*request, cache->str_examid().value_or(""));
  // The completion holds the screen and the request only weakly.
  auto self = std::static_pointer_cast<FirstInTheQuestionBankController>(selfController());
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([self, weakRequest] {
    auto finished = weakRequest.lock();
    // If the request object has already gone, acceptMenuReply is called with no text.
    self->acceptMenuReply(finished ? finished->responseString() : std::nullopt);
    // The overlay is removed only after the reply has been applied, whether or not it was
    // accepted.
    Unity::removeLoadingView(nullptr, kMenuLoadingTag);
  });
  // A failure only clears the overlay and alerts; the lists keep what they held.
  request->setFailedBlock([] {
    Unity::removeLoadingView(nullptr, kMenuLoadingTag);
    Unity::showAlert(kMenuNetworkErrorMessage);
  });
  request->startAsynchronous();
}

void FirstInTheQuestionBankController::acceptMenuReply(const std::optional<std::string>& text) {
  const platform::Value reply = JSONValue(text);
  // Any status other than 1 shows an alert and leaves the current lists untouched.
  if (replyInteger(replyField(reply, "status")) != 1) {
    Unity::showAlert(kMenuReplyErrorMessage);
    return;
  }
  dataArr->removeAllObjects();
  otherArr->removeAllObjects();
  // Rows keep their reply order: a row with flag -3 goes to otherArr, and rows with flag 0 or 2
  // become sections.
  const auto rows = arrayOf(replyField(reply, "QuemMenu"));
  for (const auto& row : *rows) {
    if (replyInteger(replyField(row, "flag")) < 0) {
      otherArr->addObject(row);
    } else {
      dataArr->addObject(row);
    }
  }
  computeHeights();
  if (myTableView) myTableView->reloadData();
}

FirstInTheQuestionBankController::OfflineMenu FirstInTheQuestionBankController::readOfflineMenu(
    std::optional<std::string> bankId) {
  auto cache = MangerCache::getMangerCache();
  // An explicit bank id wins over the cache's; with neither, empty text is used.
  const std::string bank = bankId ? *bankId : cache ? cache->str_examid().value_or("") : "";
  Talvenor_VorqDB::clearDataBase();
  auto reader = Talvenor_VorqDB::sampleDataBase(bank);
  platform::ArrayRef rows = reader ? reader->SelectQuemMenuFromTab_exam(bank) : nullptr;
  // For a second attempt on the same bank, a null or empty result reopens the reader without a
  // bank id.
  if (!rows || rows->empty()) {
    // Once more with a reader made without a bank id.
    Talvenor_VorqDB::clearDataBase();
    reader = Talvenor_VorqDB::sampleDataBase(std::nullopt);
    rows = reader ? reader->SelectQuemMenuFromTab_exam(bank) : nullptr;
  }
  // The rows are always a mutable array, empty when nothing was read, so the cache and callers
  // never get null.
  rows = rows ? rows->mutableCopy() : platform::Array::make();
  if (cache) cache->setMArr_showMenu(rows);
  return {reader, rows};
}

void FirstInTheQuestionBankController::loadOfflineMenu() {
  // The reader may be null; every section then gets an empty paper list.
  const auto [reader, rows] = readOfflineMenu();

  dataArr->removeAllObjects();
  otherArr->removeAllObjects();
  for (const auto& value : *rows) {
    auto row = value.asDictionary();
    if (!row) continue;
    // The flag as text is the key for the chapter and paper queries, while its integer reading
    // decides the split.
    const std::string flag = textOf(row->objectForKey("Flag"));
    if (replyInteger(row->objectForKey("Flag")) < 0) {
      otherArr->addObject(value);
      continue;
    }
    // Working on a copy keeps the cached menu rows free of the added "data" and "Type" keys.
    auto section = row->mutableCopy();
    auto chapters = reader ? reader->getMenuDirectoryWithFlag(flag) : nullptr;
    // Chapters take precedence: a flag with at least one directory entry gets Type "1". Only when
    // there is none does it get its papers and Type "2", with an empty array if that query returns
    // nothing.
    if (chapters && !chapters->empty()) {
      section->setObject(platform::Value(chapters), "data");
      section->setObject(platform::Value("1"), "Type");
    } else {
      auto papers = reader ? reader->getTestPapersWithFlag(flag) : nullptr;
      section->setObject(platform::Value(papers ? papers : platform::Array::make()), "data");
      section->setObject(platform::Value("2"), "Type");
    }
    dataArr->addObject(platform::Value(section));
  }
  computeHeights();
  if (myTableView) myTableView->reloadData();
}

void FirstInTheQuestionBankController::computeHeights() {
  const bool online = isOnlineMode();
  // Heights follow dataArr's order, one array per section; a section whose "data" is not an array
  // gets an empty one.
  for (long section = 0; section < static_cast<long>(dataArr->count()); ++section) {
    auto heights = platform::Array::make();
    const auto entries = entriesOf(section);
    for (const auto& entry : *entries) {
      auto record = entry.asDictionary();
      // Each height is stored as "%f" text, and storedHeight parses it back with strtod.
      heights->addObject(platform::Value(measuredHeight(record ? entryText(*record, online) : "")));
    }
    heightCellRowHeightArr->addObject(platform::Value(heights));
  }
}

// ---- The list ----

platform::DictionaryRef FirstInTheQuestionBankController::sectionAt(long section) const {
  // An out-of-range or non-dictionary section gives nullptr, so entriesOf returns an empty array
  // and the section counts zero rows.
  if (!dataArr || section < 0 || section >= static_cast<long>(dataArr->count())) return nullptr;
  return dataArr->objectAtIndex(static_cast<std::size_t>(section)).asDictionary();
}

platform::ArrayRef FirstInTheQuestionBankController::entriesOf(long section) const {
  auto record = sectionAt(section);
  return record ? arrayOf(record->objectForKey("data")) : platform::Array::make();
}

double FirstInTheQuestionBankController::storedHeight(const platform::IndexPath& indexPath) const {
  // A missing section or row height reads as 0, which makes that row 20 points tall.
  if (!heightCellRowHeightArr || indexPath.section >= static_cast<long>(heightCellRowHeightArr->count())) return 0;
  auto heights = heightCellRowHeightArr->objectAtIndex(static_cast<std::size_t>(indexPath.section)).asArray();
  if (!heights || indexPath.row >= static_cast<long>(heights->count())) return 0;
  return std::strtod(heights->objectAtIndex(static_cast<std::size_t>(indexPath.row)).stringValue().c_str(), nullptr);
}

long FirstInTheQuestionBankController::numberOfSectionsInTableView(platform::TableView&) {
  return dataArr ? static_cast<long>(dataArr->count()) : 0;
}

long FirstInTheQuestionBankController::tableViewNumberOfRowsInSection(platform::TableView&, long section) {
  return static_cast<long>(entriesOf(section)->count());
}

std::optional<double> FirstInTheQuestionBankController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath) {
  // Adds 20 points of padding to the label height: a label measured at 36 gives a 56-point row.
  return storedHeight(indexPath) + 20;
}

std::optional<double> FirstInTheQuestionBankController::tableViewHeightForHeaderInSection(platform::TableView&, long) {
  return kHeaderHeight;
}

std::shared_ptr<platform::View> FirstInTheQuestionBankController::tableViewViewForHeaderInSection(
    platform::TableView& tableView, long section) {
  auto record = sectionAt(section);
  auto header = platform::View::create(Rect(0, 0, tableView.frame().size.width, kHeaderHeight));
  auto label = platform::Label::create(Rect(10, 0, kEntryLabelWidth, kHeaderHeight));
  label->setText(platform::format("   %@", record ? record->objectForKey(isOnlineMode() ? "name" : "Name")
                                              : platform::Value()));
  label->setFont(platform::Font::boldSystemFontOfSize(14));
  label->setBackgroundColor(Unity::getBackColor());
  header->addSubview(label);
  return header;
}

std::shared_ptr<platform::TableViewCell> FirstInTheQuestionBankController::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  const bool online = isOnlineMode();
  auto record = sectionAt(indexPath.section);
  const auto entries = entriesOf(indexPath.section);
  auto entry = entries->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  // Online, the entry's own Type of 1 marks a chapter; offline, the whole section's Type "1", set
  // by loadOfflineMenu, marks all its entries.
  const bool chapter = online ? entry && replyInteger(entry->objectForKey("Type")) == 1
                              : record && textOf(record->objectForKey("Type")) == "1";
  const double height = storedHeight(indexPath);
  auto cell = entryCell(tableView, entry ? entryText(*entry, online) : "", height, chapter);
  // This depends on entryCell placing the label as the first subview of the content view.
  auto label = std::static_pointer_cast<platform::Label>(cell->contentView()->subviews().front());
  const double width = label->frame().size.width;
  // The last row's line sits one point higher.
  const bool last = indexPath.row + 1 == static_cast<long>(entries->count());
  // For a label 40 high, a middle row's bottom line sits at y 50 and the last row's at 49.
  label->layer().addSublayer(addDashLine(Rect(0, height + (last ? 9 : 10), width, 2.5), kDashColour));
  // The first row also gets a line above its label, shifted 10 points left and up, which tops the
  // section.
  if (indexPath.row == 0) label->layer().addSublayer(addDashLine(Rect(-10, -10, width, 2.5), kDashColour));
  return cell;
}

void FirstInTheQuestionBankController::tableViewDidSelectRowAtIndexPath(platform::TableView& tableView,
                                                                        const platform::IndexPath& indexPath) {
  // The row is deselected first, so it does not stay highlighted even when a guard below returns.
  tableView.deselectRowAtIndexPath(indexPath, true);
  auto section = sectionAt(indexPath.section);
  const auto entries = entriesOf(indexPath.section);
  // Index paths that no longer match the data do nothing.
  if (!section || indexPath.row >= static_cast<long>(entries->count())) return;
  auto entry = entries->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  if (!entry) return;
  const bool online = isOnlineMode();
  // Online, a chapter is an entry with Type 1; offline, it is any entry that has a "ParentId" key.
  // Everything else opens as a paper, and offline papers always use question type "1".
  if (online && replyInteger(entry->objectForKey("Type")) == 1) {
    openOnlineChapter(section, entry);
  } else if (!online && entry->objectForKey("ParentId")) {
    openOfflineChapter(section, entry, indexPath.row);
  } else {
    openPaper(textOf(entry->objectForKey(online ? "typeID" : "ExamPaperID")),
               online ? textOf(entry->objectForKey("PaperType")) : "1", str_tittle,
               textOf(section->objectForKey("ModuleName")),
               textOf(entry->objectForKey(online ? "typeName" : "PaperName")));
  }
}

void FirstInTheQuestionBankController::openOnlineChapter(const platform::DictionaryRef& section,
                                                         const platform::DictionaryRef& entry) {
  // The same cache switch as in loadOnlineMenu, made before the sub-menu is fetched.
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  cache->setMArr_showMenu(cache->mArr_showMenus());
  cache->setStr_examid(cache->str_examid_online());
  SubSecondTheQuestionBankControllerViewController::Origin origin;
  // The sub-menu's "more" menu searches the same negative-flag rows.
  origin.otherArr = otherArr;
  origin.str_isonline = str_fromWhere;
  origin.ModuleName = textOf(section->objectForKey("ModuleName"));
  origin.str_name = textOf(entry->objectForKey("Name"));
  origin.str_tittle = origin.str_name;
  // Online sections use the lowercase "flag" and "MenuManageButtonID" keys; the offline branch
  // reads "Flag" and "tb_dic_MenuManageID".
  origin.str_flag = textOf(section->objectForKey("flag"));
  origin.str_menuID = textOf(section->objectForKey("MenuManageButtonID"));
  // SubSecondTheQuestionBankControllerViewController::fetchAndPush receives the entry's class type
  // id and the section's flag.
  SubSecondTheQuestionBankControllerViewController::fetchAndPush(
      selfController(), origin, textOf(entry->objectForKey("ClassTypeid")), origin.str_flag);
}

void FirstInTheQuestionBankController::openOfflineChapter(const platform::DictionaryRef& section,
                                                          const platform::DictionaryRef& entry, long row) {
  auto menu = std::make_shared<SubSecondTheQuestionBankControllerViewController>();
  menu->otherArr = otherArr;
  menu->str_isonline = str_fromWhere;
  menu->ModuleName = textOf(section->objectForKey("ModuleName"));
  const std::string name = textOf(entry->objectForKey("Name"));
  // An empty or missing "Name" falls back to the entry's "PaperName".
  menu->str_name = name.empty() ? textOf(entry->objectForKey("PaperName")) : name;
  menu->str_tittle = menu->str_name;
  // Formatting with "%@" turns a numeric menu id into text.
  menu->str_menuID = platform::format("%@", section->objectForKey("tb_dic_MenuManageID"));
  menu->str_flag = textOf(section->objectForKey("Flag"));
  // Unlike the online branch, this sub-menu is built and pushed directly; it gets the tapped row
  // in index and level "1".
  menu->isJUmp = true;
  menu->index = row;
  menu->class_id = textOf(entry->objectForKey("ClassTypeid"));
  menu->level = "1";
  Unity::pushToViewControllerCurrentViewController(selfController(), menu, true, nullptr);
}

}  // namespace talvenor
