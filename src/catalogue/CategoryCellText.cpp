/*
 * Builds the row label from two attributed runs that share one font. The category name uses the
 * plain attributes. The count is appended after it in a copy of those attributes that only adds
 * grey. The cell and its content view are both made clear so the table behind shows through.
 */
#include "catalogue/CategoryCellText.h"

#include "shell/ReplyValue.h"
#include "catalogue/FollowedCategories.h"
#include "platform/foundation/format.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/label.h"

namespace talvenor {

void setCategoryCellText(platform::TableViewCell& cell, const platform::Value& category, std::string_view nameKey) {
  const platform::Font font = platform::Font::fontWithName("Arial", 13);
  platform::TextAttributes name;
  name.font = font;
  platform::TextAttributes count = name;
  count.foregroundColor = platform::Color::grayColor();
  platform::AttributedString text(categoryText(replyField(category, nameKey)), name);
  text.append(platform::AttributedString(platform::format("（%@）", categoryText(replyField(category, "TikuNum"))),
                                         count));
  auto label = cell.textLabel();
  // The label's own font is set to match the attributed text before the text is assigned.
  label->setFont(font);
  label->setAttributedText(text);
  cell.setBackgroundColor(platform::Color::clearColor());
  cell.contentView()->setBackgroundColor(platform::Color::clearColor());
}

}  // namespace talvenor
