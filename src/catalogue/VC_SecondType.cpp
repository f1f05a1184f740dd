/*
 * Shows one category level as collapsible groups. A "Type/getType" request carrying type_ fetches
 * the group records, and takeRecords turns each one into a section. Each section gets its
 * sub-category list, a closed flag and a header view. mArr_HeaDatascore_, mArr_types_, closed_ and
 * mArr_Headers_ grow together, one entry per section, and the header button's tag is its section
 * index. A header tap either opens a group that has no sub-categories, or flips closed_ and
 * inserts or deletes that group's rows. A row tap opens the chosen sub-category.
 */
#include "catalogue/VC_SecondType.h"

#include "shell/BundlePicture.h"
#include "catalogue/CategoryLevelReply.h"
#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view_cell.h"

namespace talvenor {

using platform::Rect;

namespace {

// One reuse identifier is shared by every sub-category cell.
constexpr const char* kCellIdentifier = "secondType";
constexpr const char* kRowPicture = "背景_箭头.png";

// The sub-category records of a group record's "type"; none when the key
// is missing or holds anything but an array.
std::vector<platform::DictionaryRef> subCategoriesOf(const platform::Dictionary& group) {
  // Entries of "type" that are not dictionaries are skipped.
  std::vector<platform::DictionaryRef> records;
  if (auto list = group.objectForKey("type").asArray()) {
    for (const platform::Value& entry : *list) {
      if (auto record = entry.asDictionary()) records.push_back(std::move(record));
    }
  }
  return records;
}

}  // namespace

void VC_SecondType::viewDidLoad() {
  CategoryLevelScreen::viewDidLoad();
  // The header is built before the request, so the screen has its chrome while the reply is
  // pending.
  buildLevelViews(typeName_);
  getNextTypes();
}

void VC_SecondType::viewWillAppear(bool animated) {
  CategoryLevelScreen::viewWillAppear(animated);
  markScreenTab(tabButtons(), kFirstScreenTabTag);
}

// type_ is sent as decimal text.
void VC_SecondType::getNextTypes() { postLevelRequest("Type/getType", platform::format("%d", type_)); }

// Appends, so a later reply adds sections after the existing ones; every new group starts open.
void VC_SecondType::takeRecords(std::vector<platform::DictionaryRef> records) {
  for (auto& group : records) mArr_HeaDatascore_.push_back(group);
  for (const auto& group : records) {
    // The section index is the count before this push, so with 2 groups already present the next
    // header gets tag 2, its position in every per-section list.
    const long section = static_cast<long>(mArr_types_.size());
    mArr_types_.push_back(subCategoriesOf(*group));
    closed_.push_back(false);
    // Headers are built once here and handed back by tableViewViewForHeaderInSection.
    mArr_Headers_.push_back(customHeaderView(section, recordText(*group, "typeName")));
  }
  if (tab_showTypes()) tab_showTypes()->reloadData();
}

std::shared_ptr<platform::View> VC_SecondType::customHeaderView(long section, const std::string& title) {
  auto header = platform::View::create(Rect(0, 0, 320, kGroupHeaderHeight));
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setFrame(Rect(0, 0, 320, kGroupHeaderHeight));
  // buttonClick reads this tag back as the section index.
  button->setTag(static_cast<int>(section));
  button->setAdjustsImageWhenHighlighted(false);
  std::weak_ptr<VC_SecondType> weak = self<VC_SecondType>();
  // The closure holds the screen weakly, so a tap after the screen is gone does nothing.
  button->addTarget(button.get(),
                    [weak](platform::Control& control) {
                      if (auto screen = weak.lock()) screen->buttonClick(static_cast<platform::Button&>(control));
                    },
                    platform::kControlEventTouchUpInside);
  header->addSubview(button);
  // Groups with sub-categories get open and closed pictures; groups without them get a bottom line
  // instead.
  const bool hasSubCategories =
      section < static_cast<long>(mArr_types_.size()) && !mArr_types_[static_cast<std::size_t>(section)].empty();
  if (hasSubCategories) {
    button->setImage(bundlePicture(kGroupOpenPicture), platform::kControlStateNormal);
    button->setImage(bundlePicture(kGroupClosedPicture), platform::kControlStateSelected);
  } else {
    auto line = std::make_shared<platform::ImageView>(Rect(0, kGroupHeaderHeight - 1, 320, 1));
    line->setImage(bundlePicture("xianTiao.png"));
    header->addSubview(line);
  }
  auto label = platform::Label::create(Rect(10, 0, 280, kGroupHeaderHeight));
  label->setFont(platform::Font::fontWithName("Arial", 15));
  label->setBackgroundColor(platform::Color::clearColor());
  label->setTextColor(levelTextColour());
  label->setText(title);
  header->addSubview(label);
  return header;
}

void VC_SecondType::buttonClick(platform::Button& button) {
  const long section = button.tag();
  // Tags outside the known sections are ignored.
  if (section < 0 || section >= static_cast<long>(mArr_types_.size())) return;
  const auto index = static_cast<std::size_t>(section);
  const auto& rows = mArr_types_[index];
  // A group without sub-categories opens directly, with false passed for children.
  if (rows.empty()) {
    const auto& group = *mArr_HeaDatascore_[index];
    openCategory(recordText(group, "typeID"), recordText(group, "typeName"), false);
    return;
  }
  std::vector<platform::IndexPath> paths;
  for (long row = 0; row < static_cast<long>(rows.size()); ++row) paths.push_back(platform::IndexPath{section, row});
  // A selected button means closed; the first tap on a group of 3 rows finds it unselected,
  // selects it, sets closed_ and deletes rows 0 to 2.
  const bool expand = button.isSelected();
  button.setSelected(!expand);
  // closed_ flips before the table call, so the row count the table asks for during the insert or
  // delete already matches the change.
  closed_[index] = !closed_[index];
  auto table = tab_showTypes();
  // Without a table, the button and closed_ still change.
  if (!table) return;
  if (expand) {
    table->insertRowsAtIndexPaths(paths, platform::TableViewRowAnimation::Fade);
  } else {
    table->deleteRowsAtIndexPaths(paths, platform::TableViewRowAnimation::Fade);
  }
}

// ---- Table ----

long VC_SecondType::numberOfSectionsInTableView(platform::TableView&) {
  return static_cast<long>(mArr_types_.size());
}

long VC_SecondType::tableViewNumberOfRowsInSection(platform::TableView&, long section) {
  if (section < 0 || section >= static_cast<long>(mArr_types_.size())) return 0;
  const auto index = static_cast<std::size_t>(section);
  // A closed section reports no rows, though its sub-categories stay in mArr_types_.
  return closed_[index] ? 0 : static_cast<long>(mArr_types_[index].size());
}

std::optional<double> VC_SecondType::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                      const platform::IndexPath&) {
  return kCategoryRowHeight;
}

std::optional<double> VC_SecondType::tableViewHeightForHeaderInSection(platform::TableView&, long) {
  return kGroupHeaderHeight;
}

std::shared_ptr<platform::View> VC_SecondType::tableViewViewForHeaderInSection(platform::TableView&, long section) {
  if (section < 0 || section >= static_cast<long>(mArr_Headers_.size())) return nullptr;
  return mArr_Headers_[static_cast<std::size_t>(section)];
}

std::shared_ptr<platform::TableViewCell> VC_SecondType::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kCellIdentifier);
  // A reused cell's old subviews are removed so labels do not stack from earlier rows.
  const auto old = cell->contentView()->subviews();
  for (const auto& subview : old) subview->removeFromSuperview();
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  auto background = std::make_shared<platform::ImageView>(Rect(0, 0, 320, kCategoryRowHeight));
  background->setImage(bundlePicture(kRowPicture));
  cell->setBackgroundView(background);
  auto label = platform::Label::create(Rect(30, 0, 260, kCategoryRowHeight));
  label->setFont(platform::Font::fontWithName("Arial", 14));
  label->setBackgroundColor(platform::Color::clearColor());
  label->setTextColor(levelTextColour());
  const auto section = static_cast<std::size_t>(indexPath.section);
  const auto row = static_cast<std::size_t>(indexPath.row);
  // An index outside the lists leaves the label blank.
  if (section < mArr_types_.size() && row < mArr_types_[section].size()) {
    label->setText(recordText(*mArr_types_[section][row], "typeName"));
  }
  cell->contentView()->addSubview(label);
  return cell;
}

void VC_SecondType::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath) {
  const auto section = static_cast<std::size_t>(indexPath.section);
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (section >= mArr_types_.size() || row >= mArr_types_[section].size()) return;
  const auto& record = *mArr_types_[section][row];
  // Passes what categoryHasChildren reports for the record, unlike a group header, which always
  // passes false.
  openCategory(recordText(record, "typeID"), recordText(record, "typeName"), categoryHasChildren(record));
}

}  // namespace talvenor
