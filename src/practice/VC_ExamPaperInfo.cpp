/*
 * Shows one level of chapters or papers for a tile, and either drills one level deeper or opens a
 * paper. viewDidLoad loads rows online by posting to "Question/getTemp" through a MyPost, or
 * offline from offlineChapterContent; both set Status, which picks the row text key and what a tap
 * does. A tap on a Status "1" row pushes a new VC_ExamPaperInfo with level "1" and the row's
 * ClassTypeid, so its request or offline lookup narrows to that chapter. A tap on a Status "2" row
 * opens the paper screen. viewWillAppear resets the cache's current bank id to the online or
 * offline bank each time the screen appears.
 */
#include "practice/VC_ExamPaperInfo.h"

#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "net/ServiceHosts.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "practice/BankMenuScreen.h"
#include "practice/PaperOpener.h"
#include "practice/PracticeChrome.h"
#include "practice/SubSecondTheQuestionBankControllerViewController.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

// Tag that matches a reply to the list request; callbacks with other flags are ignored.
constexpr int kListRequestFlag = 1;
// Tag of the loading overlay, added in getQUestionInfo and removed in releasePoster.
constexpr int kListOverlayTag = 11;
// Wrap width of the row text, shared by the height measure and fillListCell.
constexpr double kRowTextWidth = 270;

std::string textOf(const platform::Value& value) { return BankMenuScreen::textOf(value); }

}  // namespace

// Detaches this screen from the poster and the table, which hold it as delegate and data source,
// before it is destroyed.
VC_ExamPaperInfo::~VC_ExamPaperInfo() {
  if (poster) poster->setDelegate(nullptr);
  if (tab_showlist) {
    tab_showlist->setDataSource(nullptr);
    tab_showlist->setDelegate(nullptr);
  }
}

std::shared_ptr<VC_ExamPaperInfo> VC_ExamPaperInfo::self() {
  return std::static_pointer_cast<VC_ExamPaperInfo>(platform::ViewController::shared_from_this());
}

void VC_ExamPaperInfo::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  // The back closure holds only a weak reference, so it neither keeps the screen alive nor acts
  // after it is gone.
  std::weak_ptr<VC_ExamPaperInfo> weak = self();
  const auto chrome = addPracticeChrome(*view(), "", [weak] {
    if (auto screen = weak.lock()) screen->back();
  });
  v_navbar = chrome.navbar;
  lab_tittle = chrome.title;
  tab_showlist = std::make_shared<platform::TableView>();
  view()->addSubview(tab_showlist);
}

void VC_ExamPaperInfo::updateUIWithIOS7() {
  v_navbar->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kPracticeBarHeight));
  // The table starts below the bar and is two bar heights shorter than the screen.
  tab_showlist->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kPracticeBarHeight), 320,
                              TalvenorClient::getScreenHeight() - 2 * kPracticeBarHeight));
}

void VC_ExamPaperInfo::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // The current bank id follows the source: the online bank when str_isonline is "talvenor",
  // otherwise the offline one.
  cache->setStr_examid(isOnline() ? cache->str_examid_online() : cache->str_examid_offline());
}

void VC_ExamPaperInfo::viewDidLoad() {
  updateUIWithIOS7();
  lab_tittle->setText(str_tittle);
  tab_showlist->setDataSource(this);
  tab_showlist->setDelegate(this);
  // Starts empty; the online reply appends to it, while the offline path replaces it.
  Marr_datasource = platform::Array::make();
  if (isOnline()) {
    getQUestionInfo("Question/getTemp");
    return;
  }
  // Offline content supplies both the rows and Status, so taps and row text behave as they do
  // online.
  const auto content = SubSecondTheQuestionBankControllerViewController::offlineChapterContent(level, class_id, str_flag);
  Status = content.status;
  Marr_datasource = content.rows;
  tab_showlist->reloadData();
}

void VC_ExamPaperInfo::getQUestionInfo(const std::string& path) {
  TalvenorClientOverlays::addLoadingView(nullptr, kListOverlayTag);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  auto body = platform::Dictionary::make({{"questionID", platform::Value(cache->str_examid().value_or(""))}});
  // The chapter is narrowed by ClassTypeid only when level reads as a non-zero integer, as on a
  // pushed deeper screen where level is "1".
  if (replyInteger(platform::Value(level)) != 0) body->setObject(platform::Value(class_id), "ClassTypeid");
  body->setObject(platform::Value(str_flag), "flag");
  // Detaches any previous poster so only the newest request reports back here.
  if (poster) poster->setDelegate(nullptr);
  poster = MyPost::create();
  poster->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self()));
  // The reply comes back with flag 1 to getDataWithPostFromServer or
  // getDataWithPostFromServerFailed.
  poster->postByValueToServerWithRequestURL(ServiceHosts::current().adminServiceBase() + path, body, kListRequestFlag);
}

void VC_ExamPaperInfo::releasePoster() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kListOverlayTag);
  if (poster) poster->setDelegate(nullptr);
  poster.reset();
}

void VC_ExamPaperInfo::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  if (flag != kListRequestFlag) return;
  // Parsed first; JSON nulls then read as "".
  const platform::Value reply = parseReplyNullsAsEmpty(text);
  // Status keeps the text form, which rowText compares against and the tap handler converts back
  // to a number.
  Status = textOf(replyField(reply, "status"));
  const long long status = replyInteger(replyField(reply, "status"));
  // Statuses 1 and 2 both carry rows; any other status shows the load-failed message and leaves
  // the table unchanged.
  if (status == 1 || status == 2) {
    if (auto rows = replyField(reply, "data").asArray()) Marr_datasource->addObjectsFromArray(*rows);
    tab_showlist->reloadData();
    // A successful reply that leaves the list empty shows the empty-chapter message instead.
    if (Marr_datasource->empty()) TalvenorClient::showTheMessage(kEmptyChapterMessage);
  } else {
    TalvenorClient::showTheMessage(kListLoadFailedMessage);
  }
  // Runs on every flag-1 reply to drop the overlay and the poster.
  releasePoster();
}

void VC_ExamPaperInfo::getDataWithPostFromServerFailed(int flag) {
  if (flag != kListRequestFlag) return;
  releasePoster();
  TalvenorClient::showTheMessage(kRequestTimedOutMessage);
}

std::string VC_ExamPaperInfo::rowText(long row) const {
  if (!Marr_datasource || row < 0 || row >= static_cast<long>(Marr_datasource->count())) return "";
  auto record = Marr_datasource->objectAtIndex(static_cast<std::size_t>(row)).asDictionary();
  if (!record) return "";
  // Sub-chapter rows are named by "Name"; paper rows by "typeName" online or "PaperName" offline.
  if (Status == "1") return textOf(record->objectForKey("Name"));
  return textOf(record->objectForKey(isOnline() ? "typeName" : "PaperName"));
}

double VC_ExamPaperInfo::getTheHeightWith(long row) const {
  const std::string text = rowText(row);
  // Row height is the wrapped text height plus 20, or just 20 for empty text; e.g. text measured
  // at 18 gives 38.
  if (text.empty()) return 20;
  return platform::sizeWithFont(text, platform::Font::fontWithName("Arial", 15), platform::Size{kRowTextWidth, 100000},
                                platform::LineBreakMode::CharWrap)
             .height +
         20;
}

long VC_ExamPaperInfo::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return Marr_datasource ? static_cast<long>(Marr_datasource->count()) : 0;
}

std::optional<double> VC_ExamPaperInfo::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                        const platform::IndexPath& indexPath) {
  return getTheHeightWith(indexPath.row);
}

std::shared_ptr<platform::TableViewCell> VC_ExamPaperInfo::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // Cells are reused under the "cell" identifier, and each one is filled with this row's text and
  // height.
  auto cell = tableView.dequeueReusableCellWithIdentifier("cell");
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "cell");
  fillListCell(*cell, rowText(indexPath.row), getTheHeightWith(indexPath.row), kRowTextWidth);
  return cell;
}

void VC_ExamPaperInfo::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  if (!Marr_datasource || indexPath.row >= static_cast<long>(Marr_datasource->count())) return;
  auto row = Marr_datasource->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  if (!row) return;
  const bool online = isOnline();
  // The stored text Status is converted back to a number to choose the action; statuses other than
  // 1 and 2 make a tap do nothing.
  const long long status = replyInteger(platform::Value(Status));
  if (status == 2) {
    // Offline rows always open as paper type "1", while online rows take "PaperType"; the fifth
    // field comes from sendStateForModule for this module.
    openPaperScreen(*this,
                    {textOf(row->objectForKey(online ? "typeID" : "ExamPaperID")),
                     online ? textOf(row->objectForKey("PaperType")) : "1", str_tittle, ModuleName,
                     sendStateForModule(ModuleName), textOf(row->objectForKey(online ? "typeName" : "PaperName"))},
                    str_isonline);
    return;
  }
  if (status != 1) return;
  // The deeper screen copies this context and narrows by the tapped row's ClassTypeid with level
  // "1", so its own load returns that chapter's contents.
  auto deeper = std::make_shared<VC_ExamPaperInfo>();
  deeper->str_name = str_name;
  deeper->str_isonline = str_isonline;
  deeper->str_tittle = str_tittle;
  deeper->str_flag = str_flag;
  deeper->str_menuID = str_menuID;
  deeper->ModuleName = ModuleName;
  deeper->isJUmp = true;
  deeper->index = indexPath.row;
  deeper->class_id = textOf(row->objectForKey("ClassTypeid"));
  deeper->level = "1";
  Unity::pushToViewControllerCurrentViewController(self(), deeper, true, nullptr);
}

// Pops through Unity, matching the Unity push used for deeper levels.
void VC_ExamPaperInfo::back() { Unity::popViewController(self()); }

}  // namespace talvenor
