/*
 * Lists one category's sub-categories in a single section. Loading the view builds the level's
 * views under its title and then posts "Type/getType_three" with the level's typeID. Each row is
 * rebuilt from recordAt(row): a label with the record's "typeName", a "you.png" picture and a
 * "xianTiao.png" line along the bottom edge. Tapping a row hands openCategory the record's id, its
 * name and whether it has sub-categories.
 */
#include "catalogue/VC_SubSecondType.h"

#include "shell/BundlePicture.h"
#include "catalogue/CategoryLevelReply.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view_cell.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr const char* kCellIdentifier = "secondType";

}  // namespace

void VC_SubSecondType::viewDidLoad() {
  CategoryLevelScreen::viewDidLoad();
  buildLevelViews(tittle());
  setAutomaticallyAdjustsScrollViewInsets(false);
  // The request goes out only after buildLevelViews has made the level's views.
  getNextType();
}

void VC_SubSecondType::viewWillAppear(bool animated) {
  CategoryLevelScreen::viewWillAppear(animated);
  markScreenTab(tabButtons(), kFirstScreenTabTag);
}

void VC_SubSecondType::getNextType() { postLevelRequest("Type/getType_three", typeID()); }

std::optional<double> VC_SubSecondType::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) {
  return kCategoryRowHeight;
}

std::shared_ptr<platform::TableViewCell> VC_SubSecondType::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kCellIdentifier);
  auto content = cell->contentView();
  // The subviews are copied into `old` first, because removing each view from its superview while
  // looping over the live list would change that list during the loop.
  const auto old = content->subviews();
  // Cells are reused, so the last row's label and pictures are cleared before this row adds its
  // own.
  for (const auto& subview : old) subview->removeFromSuperview();
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  // The label is 260 wide from x 10, so it ends at 270 and leaves room for the picture at x 290.
  auto label = platform::Label::create(Rect(10, 0, 260, kCategoryRowHeight));
  label->setFont(platform::Font::fontWithName("Arial", 14));
  label->setBackgroundColor(platform::Color::clearColor());
  label->setTextColor(levelTextColour());
  // A row with no record keeps an empty label.
  if (auto record = recordAt(indexPath.row)) label->setText(recordText(*record, "typeName"));
  content->addSubview(label);
  auto arrow = std::make_shared<platform::ImageView>(Rect(290, 2, 16, 32));
  arrow->setImage(bundlePicture("you.png"));
  content->addSubview(arrow);
  // The line is the last point of the row's height and spans the full 320-point width.
  auto line = std::make_shared<platform::ImageView>(Rect(0, kCategoryRowHeight - 1, 320, 1));
  line->setImage(bundlePicture("xianTiao.png"));
  content->addSubview(line);
  return cell;
}

void VC_SubSecondType::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  // A row with no record does nothing when tapped.
  if (auto record = recordAt(indexPath.row)) {
    openCategory(recordText(*record, "typeID"), recordText(*record, "typeName"), categoryHasChildren(*record));
  }
}

}  // namespace talvenor
