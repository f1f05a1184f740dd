/*
 * Builds the results list screen. loadView creates the root view, the shared practice chrome and
 * an empty table. viewDidLoad frames the table and reads the current bank's finished papers into
 * mArr_dataScore, and only then makes this controller the table's data source and delegate. Row
 * heights and cells both come from the same rowText measurement. The cell and the selection both
 * get their score text from paperScoreText, which picks its query by the mode string. Selecting a
 * row pushes a VC_PerDetail that carries the row's record, the mode, the module name and the score
 * text.
 */
#include "practice/VC_Performance.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "practice/PracticeChrome.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kTextWidth = 280;

platform::Font roundedFont(double size) { return platform::Font::fontWithName("Arial Rounded MT Bold", size); }

// Yields an empty bank id when there is no cache or the cache has no exam id, so the queries below
// still run, with an empty bank.
std::string currentBank() {
  auto cache = MangerCache::getMangerCache();
  return cache ? cache->str_examid().value_or("") : "";
}

}  // namespace

// Without a per-user database the text is "0.00". Otherwise the sum is formatted with two
// decimals, so a sum of 7.5 shows as "7.50".
std::string paperScoreText(const std::string& mode, const std::string& paperId) {
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  if (!database) return platform::format("%.2f", 0.0);
  // The two queries take the bank and the paper in opposite argument orders.
  const float sum = mode == "talvenor" ? database->getCountWithTestpaperid(paperId, currentBank(), 3)
                                       : database->getWrongOrCollectCountWithExamid(currentBank(), paperId, 3);
  return platform::format("%.2f", static_cast<double>(sum));
}

// The table holds this controller as a raw data source and delegate (set in viewDidLoad). Clearing
// them keeps a table that outlives the controller from calling into it.
VC_Performance::~VC_Performance() {
  if (tab_showPerformance) {
    tab_showPerformance->setDataSource(nullptr);
    tab_showPerformance->setDelegate(nullptr);
  }
}

std::shared_ptr<VC_Performance> VC_Performance::self() {
  // Requires the controller to be owned through a shared pointer; the back action and the detail
  // push both go through it.
  return std::static_pointer_cast<VC_Performance>(platform::ViewController::shared_from_this());
}

void VC_Performance::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  // The back closure holds only a weak pointer, so the chrome does not keep the screen alive, and
  // a tap after it is gone does nothing.
  std::weak_ptr<VC_Performance> weak = self();
  const auto chrome = addPracticeChrome(*view(), kResultsTitle, [weak] {
    if (auto screen = weak.lock()) screen->back();
  });
  v_navbar = chrome.navbar;
  lab_tittle = chrome.title;
  // The table has no frame yet; viewDidLoad gives it one below the bar.
  tab_showPerformance = std::make_shared<platform::TableView>();
  view()->addSubview(tab_showPerformance);
}

void VC_Performance::viewDidLoad() {
  // The table starts at the bar's bottom as getIOS7OriginY reports it, and fills the screen height
  // less the bar height.
  tab_showPerformance->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kPracticeBarHeight), 320,
                                     TalvenorClient::getScreenHeight() - kPracticeBarHeight));
  view()->setBackgroundColor(practiceListGrey());
  tab_showPerformance->setBackgroundColor(practiceListGrey());

  // The database is cleared before the per-user database is fetched below.
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto cache = MangerCache::getMangerCache();
  platform::ArrayRef rows;
  if (database) {
    // Online sets list the bank's wrong-answer rows. Downloaded banks list the papers of the
    // cached menu name, which is empty when there is no cache.
    rows = isOnline() ? database->getWrongListWith(currentBank(), 3)
                      : database->getTestPapersWithExamid(currentBank(), cache ? cache->str_menuName().value_or("") : "");
  }
  // A missing database or a null result leaves an empty array, so the table shows zero rows rather
  // than reading a null list.
  mArr_dataScore = rows ? rows->mutableCopy() : platform::Array::make();
  // The data source is attached only once the rows are in place, followed by a reload.
  tab_showPerformance->setDataSource(this);
  tab_showPerformance->setDelegate(this);
  tab_showPerformance->reloadData();
}

std::string VC_Performance::rowText(long row) const {
  // Negative or out-of-range rows, and rows that are not dictionaries, give an empty text, which
  // measures to a zero height.
  if (!mArr_dataScore || row < 0 || row >= static_cast<long>(mArr_dataScore->count())) return "";
  const auto record = mArr_dataScore->objectAtIndex(static_cast<std::size_t>(row)).asDictionary();
  if (!record) return "";
  // For example, menu_type "A" and testpaper_name "B" give "[A] B".
  return platform::format("[%@] %@", record->objectForKey("menu_type"), record->objectForKey("testpaper_name"));
}

double VC_Performance::GetTheHeight(const platform::IndexPath& indexPath) const {
  // The font, size and 280-point width must match the label the cell builds, or the measured
  // height will not fit the text shown. The 10000 cap only bounds the measurement.
  return platform::sizeWithFont(rowText(indexPath.row), roundedFont(15), platform::Size{kTextWidth, 10000},
                                platform::LineBreakMode::WordWrap)
      .height;
}

long VC_Performance::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return mArr_dataScore ? static_cast<long>(mArr_dataScore->count()) : 0;
}

std::optional<double> VC_Performance::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                      const platform::IndexPath& indexPath) {
  // The 40 points are 10 above the text, 20 for the score label, 9 of gap and 1 for the separator
  // line. A text 36 high makes a row 76 high, ending exactly at the line's bottom.
  return GetTheHeight(indexPath) + 40;
}

std::shared_ptr<platform::TableViewCell> VC_Performance::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // Reused cells keep the subviews of their last row. They are copied out and removed first, so
  // labels from two rows never stack.
  auto cell = tableView.dequeueReusableCellWithIdentifier("per");
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "per");
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  const auto old = content->subviews();
  for (const auto& subview : old) subview->removeFromSuperview();
  content->setBackgroundColor(Unity::getBackColor());

  const double height = GetTheHeight(indexPath);
  auto text = platform::Label::create(Rect(10, 10, kTextWidth, height));
  text->setBackgroundColor(platform::Color::clearColor());
  text->setFont(roundedFont(15));
  text->setTextColor(platform::Color::fromRGB255(32, 103, 97));
  text->setNumberOfLines(0);
  text->setText(rowText(indexPath.row));
  content->addSubview(text);

  // A row whose entry is not a dictionary shows an empty paper id and start time.
  const auto record = mArr_dataScore->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  const std::string paper = record ? record->objectForKey("testpaper_id").stringValue() : "";
  const std::string start = record ? record->objectForKey("starttime").stringValue() : "";
  // The score label hangs directly under the text label, at 10 plus the measured height.
  auto score = platform::Label::create(Rect(10, text->frame().maxY(), 300, 20));
  score->setBackgroundColor(platform::Color::clearColor());
  score->setFont(roundedFont(13));
  score->setTextColor(platform::Color::darkGrayColor());
  // Shows the formatted score sum and the start timestamp converted by
  // string_TimestampTransformToTime.
  score->setText(platform::format("分数: %@分    %@", paperScoreText(str_isonline, paper),
                                  TalvenorClient::string_TimestampTransformToTime(start)));
  content->addSubview(score);

  // The arrow sits at a fixed place whatever the row's height.
  auto arrow = std::make_shared<platform::ImageView>(Rect(290, 9, 16, 45));
  arrow->setImage(bundlePicture("you.png"));
  content->addSubview(arrow);
  // The separator lies 9 points under the score label, which is the last point counted in the row
  // height.
  auto line = std::make_shared<platform::ImageView>(Rect(0, score->frame().maxY() + 9, 320, 1));
  line->setImage(bundlePicture("xianTiao.png"));
  content->addSubview(line);
  return cell;
}

void VC_Performance::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  // The detail page gets the row's own record and a freshly computed score text, so it agrees with
  // what the row showed.
  if (!mArr_dataScore || indexPath.row >= static_cast<long>(mArr_dataScore->count())) return;
  const auto record = mArr_dataScore->objectAtIndex(static_cast<std::size_t>(indexPath.row)).asDictionary();
  if (!record) return;
  auto detail = std::make_shared<VC_PerDetail>();
  detail->dict = record;
  detail->str_isonline = str_isonline;
  detail->str_ModuleName = str_ModuleName;
  detail->str_score = paperScoreText(str_isonline, record->objectForKey("testpaper_id").stringValue());
  // Pushed on top of this screen, animated; back() pops it again.
  Unity::pushToViewControllerCurrentViewController(self(), detail, true, nullptr);
}

void VC_Performance::back() { Unity::popViewController(self()); }

}  // namespace talvenor
