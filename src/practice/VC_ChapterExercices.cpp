/*
 * Lists one menu's papers in a table and opens the chosen one on the question screen. viewDidLoad
 * picks the source: online it posts the list request through a MyPost whose reply arrives in
 * getDataWithPostFromServer, offline it reads the downloaded bank's papers straight into
 * mArr_dataScoure. Both paths fill mArr_dataScoure, which rowText, getTheHeightWith and the table
 * callbacks all read. Online rows are keyed "typeName", "typeID" and "PaperType", offline ones
 * "PaperName", "ExamPaperID" and "testpaper_type". The poster and the loading overlay live from
 * getTypeList until releasePoster, which both the success and failure callbacks for the list flag
 * call.
 */
#include "practice/VC_ChapterExercices.h"

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "net/ServiceHosts.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "practice/BankMenuScreen.h"
#include "practice/PaperOpener.h"
#include "practice/PracticeChrome.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

using platform::Rect;

namespace {

// Tag that matches a reply to the list request; callbacks carrying any other flag are ignored.
constexpr int kListRequestFlag = 1;
// Tag of the loading overlay, added in getTypeList and removed by the same tag in releasePoster.
constexpr int kListOverlayTag = 11;
// Width the row text wraps within; the height measure and fillListCell both use it, so measured
// and drawn text agree.
constexpr double kRowTextWidth = 260;

std::string textOf(const platform::Value& value) { return BankMenuScreen::textOf(value); }

// Built once on first use and shared by every height measurement.
const platform::Font& rowFont() {
  static const platform::Font font = platform::Font::fontWithName("Arial Rounded MT Bold", 15);
  return font;
}

}  // namespace

// Detaches this screen from the poster and the table, which were handed it as their delegate and
// data source, before it is destroyed.
VC_ChapterExercices::~VC_ChapterExercices() {
  if (poster) poster->setDelegate(nullptr);
  if (tab_shoowChapterList) {
    tab_shoowChapterList->setDataSource(nullptr);
    tab_shoowChapterList->setDelegate(nullptr);
  }
}

std::shared_ptr<VC_ChapterExercices> VC_ChapterExercices::self() {
  // Needs the screen to be owned by a shared_ptr already, as shared_from_this requires.
  return std::static_pointer_cast<VC_ChapterExercices>(platform::ViewController::shared_from_this());
}

void VC_ChapterExercices::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  // The back button's closure holds only a weak reference, so the chrome does not keep the screen
  // alive and a tap after it is gone does nothing.
  std::weak_ptr<VC_ChapterExercices> weak = self();
  const auto chrome = addPracticeChrome(*view(), "", [weak] {
    if (auto screen = weak.lock()) screen->back();
  });
  v_navbar = chrome.navbar;
  lab_tittle = chrome.title;
  tab_shoowChapterList = std::make_shared<platform::TableView>();
  view()->addSubview(tab_shoowChapterList);
}

void VC_ChapterExercices::updateUIWithIOS7() {
  // The bar sits at the top offset from getIOS7OriginY and the table directly below it, filling
  // the rest of the screen height.
  v_navbar->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kPracticeBarHeight));
  tab_shoowChapterList->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kPracticeBarHeight), 320,
                                      TalvenorClient::getScreenHeight() - kPracticeBarHeight));
}

void VC_ChapterExercices::viewDidLoad() {
  updateUIWithIOS7();
  lab_tittle->setText(str_tittle);
  // The table is wired here, after the frames are set and before either load path calls
  // reloadData.
  tab_shoowChapterList->setDataSource(this);
  tab_shoowChapterList->setDelegate(this);
  view()->setBackgroundColor(practiceListGrey());
  tab_shoowChapterList->setBackgroundColor(practiceListGrey());
  // Starts empty, so the table has no rows until a source fills it; the online reply appends to
  // this array.
  mArr_dataScoure = platform::Array::make();
  if (isOnline()) {
    getTypeList();
    return;
  }
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  Talvenor_VorqDB::clearDataBase();
  auto reader = Talvenor_VorqDB::sampleDataBase(cache->str_examid_offline());
  // Papers are looked up by the menu flag and the cached menu name; a missing reader or result
  // leaves the empty array in place.
  auto rows = reader ? reader->getTestPapersWithExamid(str_flag, cache->str_menuName().value_or("")) : nullptr;
  // A mutable copy, matching the online path, which appends to the array.
  if (rows) mArr_dataScoure = rows->mutableCopy();
  tab_shoowChapterList->reloadData();
}

void VC_ChapterExercices::getTypeList() {
  TalvenorClientOverlays::addLoadingView(nullptr, kListOverlayTag);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  auto body = platform::Dictionary::make({{"questionID", platform::Value(cache->str_examid().value_or(""))},
                                          {"type", platform::Value(str_flag)}});
  // Detaches any previous poster before replacing it, so only the newest request reports back to
  // this screen.
  if (poster) poster->setDelegate(nullptr);
  poster = MyPost::create();
  poster->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self()));
  // Sends the cached bank id as questionID and the menu flag as type; the answer comes back with
  // flag 1.
  poster->postByValueToServerWithRequestURL(
      ServiceHosts::current().adminServiceBase() + "Question/getQuestionChaptersList", body, kListRequestFlag);
}

void VC_ChapterExercices::releasePoster() {
  // Called after each list reply, success or failure, to remove the overlay and drop the poster.
  TalvenorClientOverlays::removeLoadingView(nullptr, kListOverlayTag);
  if (poster) poster->setDelegate(nullptr);
  poster.reset();
}

void VC_ChapterExercices::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  if (flag != kListRequestFlag) return;
  // Parsed first; JSON nulls then read as "".
  const platform::Value reply = parseReplyNullsAsEmpty(text);
  // Null when "data" is missing or not an array.
  auto rows = replyField(reply, "data").asArray();
  // Three outcomes: any status other than 1 shows the load-failed message; status 1 with rows
  // appends them; status 1 with no or empty rows shows the alert whose button pops the screen.
  if (replyInteger(replyField(reply, "status")) != 1) {
    TalvenorClient::showTheMessage(kQuestionPageLoadFailedMessage);
  } else if (rows && !rows->empty()) {
    mArr_dataScoure->addObjectsFromArray(*rows);
    tab_shoowChapterList->reloadData();
  } else {
    auto alert = std::make_shared<platform::AlertView>(
        "", kNoSubCategoriesMessage, std::static_pointer_cast<platform::AlertViewDelegate>(self()), "确定");
    alert->setTag(kNoSubCategoriesAlertTag);
    alert->show();
  }
  releasePoster();
}

void VC_ChapterExercices::getDataWithPostFromServerFailed(int flag) {
  if (flag != kListRequestFlag) return;
  releasePoster();
  TalvenorClient::showTheMessage(kRequestTimedOutMessage);
}

// Only the no-sub-categories alert pops the screen; which button was pressed does not matter.
void VC_ChapterExercices::alertViewClickedButtonAtIndex(platform::AlertView& alertView, long) {
  if (alertView.tag() == kNoSubCategoriesAlertTag) back();
}

std::string VC_ChapterExercices::rowText(long row) const {
  // Out-of-range rows and non-dictionary entries give "", which getTheHeightWith turns into the
  // minimum height of 20.
  if (!mArr_dataScoure || row < 0 || row >= static_cast<long>(mArr_dataScoure->count())) return "";
  auto record = mArr_dataScoure->objectAtIndex(static_cast<std::size_t>(row)).asDictionary();
  // The name key depends on the source: "typeName" online, "PaperName" offline.
  return record ? textOf(record->objectForKey(isOnline() ? "typeName" : "PaperName")) : "";
}

double VC_ChapterExercices::getTheHeightWith(long row) const {
  const std::string text = rowText(row);
  // Height is the wrapped text height plus 20 of padding; e.g. text measuring 36 high gets a
  // 56-point row, and empty text gets 20.
  if (text.empty()) return 20;
  return platform::sizeWithFont(text, rowFont(), platform::Size{kRowTextWidth, 100000},
                                platform::LineBreakMode::CharWrap)
             .height +
         20;
}

long VC_ChapterExercices::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return mArr_dataScoure ? static_cast<long>(mArr_dataScoure->count()) : 0;
}

std::optional<double> VC_ChapterExercices::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                           const platform::IndexPath& indexPath) {
  return getTheHeightWith(indexPath.row);
}

std::shared_ptr<platform::TableViewCell> VC_ChapterExercices::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // Cells are reused under the "chapter" identifier; each dequeued or new cell is filled with this
  // row's text and height.
  auto cell = tableView.dequeueReusableCellWithIdentifier("chapter");
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "chapter");
  fillListCell(*cell, rowText(indexPath.row), getTheHeightWith(indexPath.row), kRowTextWidth);
  return cell;
}

void VC_ChapterExercices::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  // Taps past the end of the rows, or on rows that are not dictionaries, do nothing.
  if (!mArr_dataScoure || indexPath.row >= static_cast<long>(mArr_dataScoure->count())) return;
  auto row = mArr_dataScoure->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  if (!row) return;
  const bool online = isOnline();
  // Here "MenuLittle" opens with the hand-in button, unlike the bank menus.
  const bool practice = str_ModuleName == "Chapter" || str_ModuleName == "MenuAdd" || str_ModuleName == "Homework";
  // Id, paper type and name are read under the online or offline keys, the same split rowText
  // uses.
  auto screen = questionScreenFor({textOf(row->objectForKey(online ? "typeID" : "ExamPaperID")),
                                   textOf(row->objectForKey(online ? "PaperType" : "testpaper_type")), str_tittle,
                                   str_ModuleName, practice ? "NO" : "YES",
                                   textOf(row->objectForKey(online ? "typeName" : "PaperName"))},
                                  str_isonline);
  if (auto host = AppShellHost::current()) {
    // Hides the shell's tab bar before the question screen is pushed.
    if (auto tabBar = host->myCustomTabBar()) tabBar->setHidden(true);
  }
  // Without a navigation controller the question screen is built but not shown.
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void VC_ChapterExercices::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace talvenor
