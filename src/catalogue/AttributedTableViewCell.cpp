/*
 * Builds and fills the attributed summary cell. `create` makes the cell and then runs `build`,
 * which rasterizes the layer at the screen scale, sets up the rich summary label, and adds it and
 * four empty views to the content view. `layoutSubviews` hides the standard labels and insets the
 * summary label by 20 and 10 points. `searchResluView` stores the text and hands it to the label
 * with a callback that colours it by `tableType`. `heightForCellWithText` measures with the
 * label's own font, so a row height matches what the label draws.
 */
#include "catalogue/AttributedTableViewCell.h"

#include <cmath>
#include <limits>

#include "platform/foundation/text.h"
#include "platform/ui/device.h"
#include "platform/ui/string_drawing.h"

namespace talvenor {

using platform::Rect;

namespace {

// The summary's vertical alignment, in the value the label's setter takes.
constexpr int kBottomAlignment = 2;

// The same font draws the summary and measures it in heightForCellWithText, so the two agree.
platform::Font summaryFont() { return platform::Font::systemFontOfSize(kAttributedSummaryFontSize); }

// Adds only a foreground colour over the range and leaves the text's other attributes as they are.
void colour(platform::AttributedString& text, platform::Range range, platform::Color color) {
  platform::TextAttributes attributes;
  attributes.foregroundColor = color;
  text.addAttributes(attributes, range);
}

// Every occurrence of `keyword`, left to right: the text is split at the
// keyword and each part but the last is followed by one.
void colourKeyword(platform::AttributedString& text, const std::string& keyword) {
  // An empty keyword would be found at the same byte again and again without `from` moving, so it
  // colours nothing.
  if (keyword.empty()) return;
  const std::size_t keywordLength = platform::utf16Length(keyword);
  const std::string& whole = text.string();
  // Two cursors run side by side: ranges count UTF-16 units, but find counts bytes. Example: in
  // "题库题" with keyword "题", the first match gives range {0,1} and `from` becomes 3. The next match
  // at byte 6 adds the length of "库" (1), giving range {2,1}.
  std::size_t position = 0;        // UTF-16 units
  std::string::size_type from = 0;  // bytes
  for (auto found = whole.find(keyword, from); found != std::string::npos; found = whole.find(keyword, from)) {
    position += platform::utf16Length(std::string_view(whole).substr(from, found - from));
    colour(text, platform::Range{position, keywordLength}, platform::Color::redColor());
    position += keywordLength;
    from = found + keyword.size();
  }
}

}  // namespace

// The constructor alone leaves the subviews null; create runs build on the constructed cell before
// returning it.
std::shared_ptr<AttributedTableViewCell> AttributedTableViewCell::create(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<AttributedTableViewCell>(std::move(reuseIdentifier));
  cell->build();
  return cell;
}

AttributedTableViewCell::AttributedTableViewCell(std::optional<std::string> reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void AttributedTableViewCell::build() {
  // Rasterizing at the main screen's scale keeps the cached layer sharp on high-resolution
  // screens.
  layer().setShouldRasterize(true);
  layer().setRasterizationScale(platform::Screen::mainScreen().scale());
  summaryLabel_ = RichLabel::create(Rect());
  summaryLabel_->setFont(summaryFont());
  summaryLabel_->setTextColor(platform::Color::blackColor());
  summaryLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
  summaryLabel_->setNumberOfLines(0);
  platform::TextAttributes links;
  links.underlineStyle = 1;
  summaryLabel_->setLinkAttributes(links);
  summaryLabel_->setHighlightedTextColor(platform::Color::whiteColor());
  summaryLabel_->setVerticalAlignment(kBottomAlignment);
  summaryLabel_->setBackgroundColor(platform::Color::clearColor());
  contentView()->addSubview(summaryLabel_);
  bookImageView_ = std::make_shared<platform::ImageView>(Rect());
  bookLabel_ = platform::Label::create(Rect());
  bookInfoLeftLabel_ = platform::Label::create(Rect());
  bookInfoRightLabel_ = platform::Label::create(Rect());
  // The image view and the three labels are added with empty frames; nothing in this file sizes or
  // fills them.
  for (const std::shared_ptr<platform::View>& part :
       {std::static_pointer_cast<platform::View>(bookImageView_), std::static_pointer_cast<platform::View>(bookLabel_),
        std::static_pointer_cast<platform::View>(bookInfoLeftLabel_),
        std::static_pointer_cast<platform::View>(bookInfoRightLabel_)}) {
    contentView()->addSubview(part);
  }
}

double AttributedTableViewCell::heightForCellWithText(const std::string& text) {
  const platform::Size size = platform::sizeWithFont(
      text, summaryFont(), platform::Size{kAttributedSummaryWidth, std::numeric_limits<double>::max()},
      platform::LineBreakMode::WordWrap);
  // Example: a summary measuring 41.3 points gives 42 + 20 = 62. The 20 matches the 10-point top
  // and bottom insets in layoutSubviews, and a 320-point-wide cell leaves the label the same
  // 280-point width used here.
  return std::ceil(size.height) + 20;
}

void AttributedTableViewCell::layoutSubviews() {
  // The base layout runs first; the standard labels are then hidden because the summary label
  // draws the text. The detail label is checked because the cell may not have one.
  TableViewCell::layoutSubviews();
  textLabel()->setHidden(true);
  if (auto detail = detailTextLabel()) detail->setHidden(true);
  const Rect area = bounds();
  summaryLabel_->setFrame(Rect(area.origin.x + 20, area.origin.y + 10, area.width() - 40, area.height() - 20));
}

void AttributedTableViewCell::searchResluView(const std::string& text) {
  summaryText = text;
  // The callback gets the text after it has taken the label's attributes, and the label shows what
  // it returns. Kinds 1 and 2 colour only the first match of detailText, or nothing when it is
  // absent. Kind 4 colours every keyWord match. Any other kind leaves the text plain.
  summaryLabel_->setTextAfterInheritingLabelAttributes(text, [this](platform::AttributedString& attributed) {
    if (tableType == 1 || tableType == 2) {
      const platform::Range found = platform::rangeOfString(attributed.string(), detailText);
      if (found.found()) colour(attributed, found, platform::Color::lightGrayColor());
    } else if (tableType == 4) {
      colourKeyword(attributed, keyWord);
    }
    return attributed;
  });
}

}  // namespace talvenor
