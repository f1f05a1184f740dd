/*
 * Lists the papers of the current bank that hold wrong answers or favourites, one table row per
 * paper with its count and start time. viewWillAppear makes the bank of the data mode current in
 * the cache and reads the rows into mArr_dataScore, a mutable copy that the table methods and the
 * delete tap all index by row. Row text and height are both built from rowText, which asks the
 * database for the paper's count. A row tap stores the menu name and paper in the cache and opens
 * the question screen. A tap on a row's delete icon writes pending answers, clears the paper's
 * marks and drops the row.
 */
#include "practice/VC_WrongQuestions.h"

#include "shell/Unity.h"
#include "shell/BundlePicture.h"
#include "platform/foundation/format.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "practice/PracticeChrome.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kTextWidth = 260;
// A height limit large enough that sizing only wraps by the 260-point width.
constexpr double kTextHeightLimit = 10000;
constexpr double kTimeHeight = 25;

const platform::Font& rowFont() {
  // Made once, on the first call, and shared by sizing and drawing so both measure the same text.
  static const platform::Font font = platform::Font::fontWithName("Helvetica-Bold", 17);
  return font;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::shared_ptr<TalvenorDB> reopenedUserDatabase() {
  // Drops the shared database and opens the current user's database again before reading or
  // writing.
  TalvenorDB::clearDataBase();
  return TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
}

}  // namespace

VC_WrongQuestions::~VC_WrongQuestions() {
  if (tab_showWrongQUestions) {
    // Detaches the table's callbacks so it cannot reach this screen once it is destroyed.
    tab_showWrongQUestions->setDataSource(nullptr);
    tab_showWrongQUestions->setDelegate(nullptr);
  }
}

std::shared_ptr<VC_WrongQuestions> VC_WrongQuestions::self() {
  return std::static_pointer_cast<VC_WrongQuestions>(platform::ViewController::shared_from_this());
}

int VC_WrongQuestions::listKind() const {
  // For example a title ending "错题重做" gives 1; one ending in neither name gives 0.
  if (endsWith(str_tittle, kWrongQuestionsTitle)) return 1;
  if (endsWith(str_tittle, kFavouritesTitle)) return 2;
  return 0;
}

void VC_WrongQuestions::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  std::weak_ptr<VC_WrongQuestions> weak = self();
  const auto chrome = addPracticeChrome(*view(), "", [weak] {
    if (auto screen = weak.lock()) screen->back();
  });
  v_navbar = chrome.navbar;
  lab_tittle = chrome.title;
  tab_showWrongQUestions = std::make_shared<platform::TableView>();
  view()->addSubview(tab_showWrongQUestions);
}

void VC_WrongQuestions::viewDidLoad() {
  updateUIWithIOS7();
  view()->setBackgroundColor(practiceListGrey());
  tab_showWrongQUestions->setBackgroundColor(practiceListGrey());
  lab_tittle->setText(str_tittle);
  tab_showWrongQUestions->setDataSource(this);
  tab_showWrongQUestions->setDelegate(this);
  // An empty array until the first read, so the table shows no rows before viewWillAppear.
  mArr_dataScore = platform::Array::make();
}

void VC_WrongQuestions::updateUIWithIOS7() {
  v_navbar->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kPracticeBarHeight));
  tab_showWrongQUestions->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kPracticeBarHeight), 320,
                                        TalvenorClient::getScreenHeight() - 2 * kPracticeBarHeight));
}

void VC_WrongQuestions::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // Online lists use the online exam id and offline lists the offline one; the rows and counts
  // read the current one back from the cache.
  cache->setStr_examid(isOnline() ? cache->str_examid_online() : cache->str_examid_offline());
  getTheDatasource();
}

void VC_WrongQuestions::getTheDatasource() {
  auto database = reopenedUserDatabase();
  auto cache = MangerCache::getMangerCache();
  const std::string bank = cache ? cache->str_examid().value_or("") : "";
  platform::ArrayRef rows;
  if (database) {
    // Online rows come from the per-user list of the kind; offline rows are the bank's papers of
    // the cached menu name.
    rows = isOnline() ? database->getWrongListWith(bank, listKind())
                      : database->getTestPapersWithExamid(bank, cache ? cache->str_menuName().value_or("") : "");
  }
  // A missing database or no rows gives an empty list; the copy lets the delete tap remove rows
  // without touching what the database returned.
  mArr_dataScore = rows ? rows->mutableCopy() : platform::Array::make();
  tab_showWrongQUestions->reloadData();
}

std::string VC_WrongQuestions::rowCount(const platform::Dictionary& row) const {
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto cache = MangerCache::getMangerCache();
  if (!database || !cache) return "0";
  // The counts read the kind from the title's beginning.
  const int kind = startsWith(str_tittle, kWrongQuestionsTitle) ? 1 : startsWith(str_tittle, kFavouritesTitle) ? 2 : 0;
  const std::string paper = row.objectForKey("testpaper_id").stringValue();
  if (isOnline()) {
    const float count = database->getCountWithTestpaperid(paper, cache->str_examid_online().value_or(""), kind);
    // "%.f" rounds the online count to a whole number, so 2.6 shows "3", while offline "%d"
    // truncates it to "2".
    return platform::format("%.f", static_cast<double>(count));
  }
  const float count = database->getWrongOrCollectCountWithExamid(cache->str_examid().value_or(""), paper, kind);
  return platform::format("%d", static_cast<int>(count));
}

std::string VC_WrongQuestions::rowText(long row) const {
  // An empty list, a missing record or a row out of range gives "", which textHeight turns into
  // height 0.
  if (!mArr_dataScore || row < 0 || row >= static_cast<long>(mArr_dataScore->count())) return "";
  const auto record = mArr_dataScore->objectAtIndex(static_cast<std::size_t>(row)).asDictionary();
  if (!record) return "";
  return platform::format("[%@]%@（%@）", record->objectForKey("menu_type"), record->objectForKey("testpaper_name"),
                          rowCount(*record));
}

double VC_WrongQuestions::textHeight(long row) const {
  const std::string text = rowText(row);
  if (text.empty()) return 0;
  return platform::sizeWithFont(text, rowFont(), platform::Size{kTextWidth, kTextHeightLimit},
                                platform::LineBreakMode::WordWrap)
      .height;
}

long VC_WrongQuestions::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return mArr_dataScore ? static_cast<long>(mArr_dataScore->count()) : 0;
}

std::optional<double> VC_WrongQuestions::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath& indexPath) {
  const double height = textHeight(indexPath.row);
  // Each row adds 30 points to its wrapped text height: text 40 points high gives a 70-point row,
  // and a row without text is 30.
  return height > 0 ? height + 30 : 30;
}

std::shared_ptr<platform::TableViewCell> VC_WrongQuestions::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("wrong");
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "wrong");
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  const auto old = content->subviews();
  // Reused cells still hold the views of the row they showed before, so every subview is removed
  // before this row's are added.
  for (const auto& subview : old) subview->removeFromSuperview();

  const long row = indexPath.row;
  const double height = textHeight(row);
  auto text = platform::Label::create(Rect(10, 10, kTextWidth, height));
  text->setBackgroundColor(platform::Color::clearColor());
  text->setTextColor(platform::Color::fromRGB255(22, 98, 94));
  text->setFont(rowFont());
  text->setNumberOfLines(0);
  text->setText(rowText(row));
  content->addSubview(text);

  const auto record = mArr_dataScore->objectAtIndex(static_cast<std::size_t>(row)).asDictionary();
  // Placed straight under the text, whose height was measured from the same string.
  auto time = platform::Label::create(Rect(10, 10 + height, kTextWidth, kTimeHeight));
  time->setBackgroundColor(platform::Color::clearColor());
  time->setTextColor(platform::Color::darkGrayColor());
  time->setFont(platform::Font::fontWithName("Arial", 13));
  time->setText(TalvenorClient::string_TimestampTransformToTime(
      record ? record->objectForKey("starttime").stringValue() : ""));
  content->addSubview(time);

  auto remove = std::make_shared<platform::ImageView>(Rect(280, 22, 20, 20));
  remove->setImage(bundlePicture("shut_h.png"));
  remove->setUserInteractionEnabled(true);
  // The tag carries the row index to tapTheImage; the reload after a removal gives the remaining
  // icons their new indexes.
  remove->setTag(static_cast<int>(row));
  std::weak_ptr<VC_WrongQuestions> weak = self();
  remove->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& r) {
    if (auto screen = weak.lock()) screen->tapTheImage(r);
  }));
  content->addSubview(remove);

  auto line = std::make_shared<platform::ImageView>(Rect(0, time->frame().maxY(), 320, 1));
  line->setImage(bundlePicture("xianTiao.png"));
  content->addSubview(line);
  content->setBackgroundColor(Unity::getBackColor());
  return cell;
}

void VC_WrongQuestions::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  // A row beyond the list does nothing.
  if (!mArr_dataScore || indexPath.row >= static_cast<long>(mArr_dataScore->count())) return;
  const auto record = mArr_dataScore->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  const std::string paper = record ? record->objectForKey("testpaper_id").stringValue() : "";
  auto screen = std::make_shared<VC_Question>();
  screen->str_issend = "NO";
  screen->str_fromWhere = str_tittle;
  screen->str_menuType = str_tittle;
  screen->str_isonline = str_isonline;
  screen->str_questionID = paper;
  screen->str_MenuName = str_ModuleName;
  if (auto cache = MangerCache::getMangerCache()) {
    // The cache gets the menu name and paper before the question screen opens, so that screen
    // reads them.
    cache->setStr_menuName(str_tittle);
    cache->setStr_testPaperID(paper);
  }
  presentQuestionScreen(*this, screen);
}

void VC_WrongQuestions::tapTheImage(platform::GestureRecognizer& recognizer) {
  auto icon = recognizer.view();
  if (!icon || !mArr_dataScore) return;
  const auto row = static_cast<std::size_t>(icon->tag());
  // A tag beyond the list, left over from before a reload, does nothing.
  if (row >= mArr_dataScore->count()) return;
  const auto record = mArr_dataScore->objectAtIndex(row).asDictionary();
  auto database = reopenedUserDatabase();
  auto cache = MangerCache::getMangerCache();
  if (database && cache) {
    // Answers still pending go to the table of this list's mode.
    if (isOnline()) {
      database->updateTab_question_onlineWithExam(cache);
    } else {
      database->updateTab_offlineWith(cache);
    }
    // The pending answers are dropped from the cache once written, and only then are the paper's
    // marks cleared.
    cache->setMArr_answers(nullptr);
    database->makeTheTestpaperUncollected(record ? record->objectForKey("testpaper_id").stringValue() : "",
                                          cache->str_examid().value_or(""), str_isonline,
                                          lab_tittle->text().value_or(""));
  }
  // The row leaves the list even when the database or cache is missing.
  mArr_dataScore->removeObjectAtIndex(row);
  tab_showWrongQUestions->reloadData();
}

void VC_WrongQuestions::back() { Unity::popViewController(self()); }

}  // namespace talvenor
