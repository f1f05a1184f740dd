/*
 * Drives one chapter level of a bank. fetchAndPush requests an online level and pushes a new
 * screen holding the parsed reply, while offline levels are pushed directly with a class id. On
 * first appearance the screen fills myDataArr from the reply or the database and measures one
 * height per row into myHeightDataArr; the table reads both. Status decides whether rows are
 * sub-chapters or papers, and Origin carries the menu context from level to level.
 */
#include "practice/SubSecondTheQuestionBankControllerViewController.h"

#include <cstdlib>

#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "codec/json/rd_json_categories.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/format.h"
#include "platform/ui/device.h"
#include "platform/ui/table_view_cell.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

using platform::Rect;

namespace {

const platform::Color kDashColour = platform::Color::fromRGB255(196, 189, 151);

}  // namespace

void SubSecondTheQuestionBankControllerViewController::fetchAndPush(
    const std::shared_ptr<platform::ViewController>& host, const Origin& origin, const std::string& classTypeId,
    const std::string& flag) {
  // The user's cache supplies the bank id posted as questionID; an unset id posts empty text.
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  TalvenorClientOverlays::addLoadingView(nullptr, kChapterLoadingTag);
  auto request = WireFormDataRequest::requestWithURL(
      platform::URL::URLWithString(ServiceHosts::current().adminServiceBase() + "Question/getTemp"));
  request->setTimeOutSeconds(kChapterRequestSeconds);
  request->setPostValue(platform::Value(cache->str_examid().value_or("")), "questionID");
  request->setPostValue(platform::Value(classTypeId), "ClassTypeid");
  request->setPostValue(platform::Value(flag), "flag");
  // The completion holds only a weak reference, so the block does not keep its own request alive;
  // if the request is gone, the reply is treated as absent.
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([host, origin, weakRequest] {
    auto finished = weakRequest.lock();
    auto menu = std::make_shared<SubSecondTheQuestionBankControllerViewController>();
    menu->applyOrigin(origin);
    // A screen is pushed whatever the reply; a reply that gives no dictionary leaves fillOnline
    // nothing to fill, so the list stays empty.
    menu->dataString = JSONValue(finished ? finished->responseString() : std::nullopt).asDictionary();
    Unity::pushToViewControllerCurrentViewController(host, menu, true, nullptr);
    TalvenorClientOverlays::removeLoadingView(nullptr, kChapterLoadingTag);
  });
  request->setFailedBlock([] { TalvenorClientOverlays::removeLoadingView(nullptr, kChapterLoadingTag); });
  request->startAsynchronous();
}

void SubSecondTheQuestionBankControllerViewController::applyOrigin(const Origin& origin) {
  otherArr = origin.otherArr;
  str_isonline = origin.str_isonline;
  ModuleName = origin.ModuleName;
  str_name = origin.str_name;
  str_tittle = origin.str_tittle;
  str_flag = origin.str_flag;
  str_menuID = origin.str_menuID;
}

SubSecondTheQuestionBankControllerViewController::Origin
SubSecondTheQuestionBankControllerViewController::originForNextLevel() const {
  // Each level passes its context on unchanged, so the menu's flag, id and other rows reach every
  // depth.
  return {otherArr, str_isonline, ModuleName, str_name, str_tittle, str_flag, str_menuID};
}

void SubSecondTheQuestionBankControllerViewController::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
}

void SubSecondTheQuestionBankControllerViewController::viewDidLoad() {
  // Both arrays start empty, so the table has a count and heights before any fill.
  myDataArr = platform::Array::make();
  myHeightDataArr = platform::Array::make();
}

void SubSecondTheQuestionBankControllerViewController::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // Runs on every appearance, so returning from another screen restores the bank id that matches
  // this screen's mode.
  cache->setStr_examid(isOnlineMode() ? cache->str_examid_online() : cache->str_examid_offline());
  // Layout and data load happen once; later appearances keep the rows already shown.
  if (isOnlyExcuteOnce) return;
  isOnlyExcuteOnce = true;
  buildLayout(str_tittle);
  parseDataString();
}

void SubSecondTheQuestionBankControllerViewController::parseDataString() {
  if (isOnlineMode()) {
    fillOnline();
  } else {
    fillOffline();
  }
}

void SubSecondTheQuestionBankControllerViewController::fillOnline() {
  if (!dataString) return;
  Status = textOf(dataString->objectForKey("status"));
  // Only status 1 (sub-chapters) or 2 (papers) fills the list; any other status, such as 0, leaves
  // it empty without a message, though Status keeps the text.
  const long long status = replyInteger(dataString->objectForKey("status"));
  if (status != 1 && status != 2) return;
  auto rows = dataString->objectForKey("data").asArray();
  // A reply without a data array shows an empty list and the empty-chapter message.
  myDataArr = rows ? rows : platform::Array::make();
  measureRows();
  if (myTableView) myTableView->reloadData();
  if (myDataArr->empty()) TalvenorClient::showTheMessage(kEmptyChapterMessage);
}

SubSecondTheQuestionBankControllerViewController::OfflineContent
SubSecondTheQuestionBankControllerViewController::offlineChapterContent(const std::string& level,
                                                                         const std::string& classId,
                                                                         const std::string& flag) {
  auto reader = Talvenor_VorqDB::sampleDataBase(std::nullopt);
  // A non-zero level lists what sits under classId; otherwise the flag selects the menu directory
  // or papers.
  const bool byChapter = replyInteger(platform::Value(level)) != 0;
  // Without a reader there are no rows, so the result falls through to an empty paper list with
  // status "2".
  auto chapters = reader ? (byChapter ? reader->SelectTheParentFrom(classId) : reader->getMenuDirectoryWithFlag(flag))
                         : nullptr;
  // Sub-chapters win, and papers are read only when there are none; a chapter with 3 sub-chapters
  // and some papers shows just the 3.
  if (chapters && !chapters->empty()) return {"1", chapters->mutableCopy()};
  auto papers = reader ? (byChapter ? reader->SelectThePaperNameFromTable(classId) : reader->getTestPapersWithFlag(flag))
                       : nullptr;
  return {"2", papers ? papers->mutableCopy() : platform::Array::make()};
}

void SubSecondTheQuestionBankControllerViewController::fillOffline() {
  auto content = offlineChapterContent(level, class_id, str_flag);
  Status = content.status;
  myDataArr = content.rows;
  measureRows();
  if (myTableView) myTableView->reloadData();
}

std::string SubSecondTheQuestionBankControllerViewController::rowText(const platform::Dictionary& row) const {
  if (isOnlineMode()) return entryText(row, true);
  // Offline rows name chapters by Name and papers by PaperName, chosen by Status.
  return textOf(row.objectForKey(Status == "1" ? "Name" : "PaperName"));
}

void SubSecondTheQuestionBankControllerViewController::measureRows() {
  myHeightDataArr = platform::Array::make();
  for (const auto& value : *myDataArr) {
    auto row = value.asDictionary();
    // Rows that are not dictionaries get the height of empty text, which keeps one height per row.
    myHeightDataArr->addObject(platform::Value(measuredHeight(row ? rowText(*row) : "")));
  }
}

long SubSecondTheQuestionBankControllerViewController::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return myDataArr ? static_cast<long>(myDataArr->count()) : 0;
}

std::optional<double> SubSecondTheQuestionBankControllerViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath) {
  // Each row adds 20 points of padding to its stored label height, so "36.000000" gives 56; a
  // missing height gives just the 20.
  if (!myHeightDataArr || indexPath.row >= static_cast<long>(myHeightDataArr->count())) return 20;
  return std::strtod(myHeightDataArr->objectAtIndex(static_cast<std::size_t>(indexPath.row)).stringValue().c_str(),
                     nullptr) +
         20;
}

std::shared_ptr<platform::TableViewCell> SubSecondTheQuestionBankControllerViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto row = myDataArr->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  // Subtracting the padding recovers the label height the cell lays out with.
  const double height = *tableViewHeightForRowAtIndexPath(tableView, indexPath) - 20;
  const bool chapter = replyInteger(platform::Value(Status)) == 1;
  auto cell = entryCell(tableView, row ? rowText(*row) : "", height, chapter);
  // The cell's first subview is taken as its label; the dash sits 7.5 points below the text,
  // inside the padding.
  auto label = std::static_pointer_cast<platform::Label>(cell->contentView()->subviews().front());
  label->layer().addSublayer(addDashLine(Rect(0, height + 7.5, label->frame().size.width, 2.5), kDashColour));
  return cell;
}

void SubSecondTheQuestionBankControllerViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (!myDataArr || indexPath.row >= static_cast<long>(myDataArr->count())) return;
  auto row = myDataArr->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  if (!row) return;
  const bool online = isOnlineMode();
  const long long status = replyInteger(platform::Value(Status));
  // Papers open the question screen: online rows supply typeID and PaperType, offline rows
  // ExamPaperID with type "1".
  if (status == 2) {
    openPaper(textOf(row->objectForKey(online ? "typeID" : "ExamPaperID")),
               online ? textOf(row->objectForKey("PaperType")) : "1", str_tittle, ModuleName,
               textOf(row->objectForKey(online ? "typeName" : "PaperName")));
    return;
  }
  if (status != 1) return;
  const std::string chapter = textOf(row->objectForKey("ClassTypeid"));
  if (online) {
    // A deeper online level is fetched like the first one.
    fetchAndPush(selfController(), originForNextLevel(), chapter, str_flag);
    return;
  }
  auto menu = std::make_shared<SubSecondTheQuestionBankControllerViewController>();
  menu->applyOrigin(originForNextLevel());
  // Deeper offline levels are pushed at once with level "1", so their fillOffline reads this
  // chapter's children by class id.
  menu->isJUmp = true;
  menu->index = indexPath.row;
  menu->class_id = chapter;
  menu->level = "1";
  Unity::pushToViewControllerCurrentViewController(selfController(), menu, true, nullptr);
}

}  // namespace talvenor
