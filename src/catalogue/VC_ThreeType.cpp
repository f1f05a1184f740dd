/*
 * Shows the question banks of one category in a book list, and also answers table callbacks that
 * lay out and open bank records. Loading the view builds the level's views under its title. Each
 * appearance replaces any earlier list with a new STBookTableView for the level's typeID, with
 * this screen as its delegate, and asks it for data with 1. Bank rows get their height by
 * measuring the record's "QuestionName" at 270 points wide. The cell and height callbacks use the
 * same bankRowHeight, so the labels, the picture and the line follow each row's measured height.
 * Tapping a row opens the bank by its "QuestionID" under the level's title.
 */
#include "catalogue/VC_ThreeType.h"

#include <limits>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/CategoryLevelReply.h"
#include "catalogue/ChoiceLayout.h"
#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr const char* kCellIdentifier = "threeType";
constexpr double kNameWidth = 270;

}  // namespace

void VC_ThreeType::viewDidLoad() {
  CategoryLevelScreen::viewDidLoad();
  buildLevelViews(tittle());
}

void VC_ThreeType::viewWillAppear(bool animated) {
  CategoryLevelScreen::viewWillAppear(animated);
  // Each appearance makes a new list, so the previous one is dropped first to avoid stacking them.
  dropTable();
  view()->setBackgroundColor(Unity::getBackColor());
  bookList_ = STBookTableView::create(
      Rect(0, TalvenorClient::getIOS7OriginY(kCategoryLevelBarHeight), keyWindowWidth(), bookPageHeight()));
  bookList_->setClassId(typeID());
  bookList_->setDelegate(std::static_pointer_cast<STBookTableViewDelegate>(self<VC_ThreeType>()));
  view()->addSubview(bookList_);
  bookList_->updateTableData(1);
}

void VC_ThreeType::getNextType() { postLevelRequest("Type/getType_four", typeID()); }

double VC_ThreeType::bankRowHeight(const platform::Dictionary& record) {
  const std::string name = recordText(record, "QuestionName");
  // An empty name skips measuring and gets only the fixed extra height.
  if (name.empty()) return kBankRowExtraHeight;
  const platform::Size size =
      platform::sizeWithFont(name, platform::Font::fontWithName("Arial", 15),
                             platform::Size{kNameWidth, std::numeric_limits<double>::max()},
                             platform::LineBreakMode::CharWrap);
  // The name's wrapped height plus fixed room for the count line. A name that wraps to 36 points
  // gives 36 + kBankRowExtraHeight.
  return size.height + kBankRowExtraHeight;
}

std::optional<double> VC_ThreeType::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                     const platform::IndexPath& indexPath) {
  auto record = recordAt(indexPath.row);
  // A missing record gets the empty-name height, matching the blank cell it will show.
  return record ? bankRowHeight(*record) : kBankRowExtraHeight;
}

std::shared_ptr<platform::TableViewCell> VC_ThreeType::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
  auto content = cell->contentView();
  const auto old = content->subviews();
  for (const auto& subview : old) subview->removeFromSuperview();
  auto found = recordAt(indexPath.row);
  // Without a record the cell stays blank, because its old subviews are already removed.
  if (!found) return cell;
  const platform::Dictionary& record = *found;
  const double h = bankRowHeight(record);
  // The name fills from y 8 to h − 25 and the count line sits at h − 26. Both labels move with the
  // measured height.
  auto name = platform::Label::create(Rect(10, 8, kNameWidth, h - 33));
  name->setFont(platform::Font::fontWithName("Arial Rounded MT Bold", 15));
  name->setTextColor(levelTextColour());
  name->setNumberOfLines(0);
  name->setLineBreakMode(platform::LineBreakMode::CharWrap);
  name->setBackgroundColor(platform::Color::clearColor());
  name->setText(recordText(record, "QuestionName"));
  content->addSubview(name);
  auto count = platform::Label::create(Rect(10, h - 26, kNameWidth, 21));
  count->setFont(platform::Font::fontWithName("Arial", 15));
  count->setTextColor(platform::Color::lightGrayColor());
  count->setBackgroundColor(platform::Color::clearColor());
  count->setText(platform::format("共%@题", recordText(record, "QuestionCount")));
  content->addSubview(count);
  // Centres the 45-point picture vertically in the row.
  auto arrow = std::make_shared<platform::ImageView>(Rect(290, (h - 45) / 2, 16, 45));
  arrow->setImage(bundlePicture("you.png"));
  content->addSubview(arrow);
  auto line = std::make_shared<platform::ImageView>(Rect(0, h - 1, 320, 1));
  line->setImage(bundlePicture("xianTiao.png"));
  content->addSubview(line);
  return cell;
}

void VC_ThreeType::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  // The bank opens under this level's title, not the bank's own name.
  if (auto record = recordAt(indexPath.row)) openBank(tittle(), recordText(*record, "QuestionID"));
}

}  // namespace talvenor
