// STBookTableItemView: one bank-list row shown as styled text in a
// TagTextView, which nothing in the application creates. The row's title
// font gives the default style; for search results (kind 4) the "colored"
// style draws in red, for the popular and newest lists (kinds 1 and 2) in
// light grey, so a row's text can mark its keyword or its detail. A touch
// on a link of the text does nothing.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "catalogue/STBookTableItem.h"
#include "platform/ui/view.h"
#include "ui/TagTextView.h"

namespace talvenor {

inline constexpr const char* kColoredTextStyle = "colored";

class STBookTableItemView final : public platform::View, public TagTextViewDelegate {
 public:
  // Use create(): the text view is added while the view is made.
  explicit STBookTableItemView(platform::Rect frame) : View(frame) {}
  static std::shared_ptr<STBookTableItemView> create(platform::Rect frame);

  // Keeps the row, sizes the text view to the row's width and height (its
  // origin stays) and adds the default style in the row's font size.
  void updateItemData(const std::shared_ptr<STBookTableItem>& item);
  // Adds the "colored" style of the row's kind and shows the text.
  void setTextView(const std::string& text);

  const std::shared_ptr<TagTextView>& textView() const { return textView_; }
  const std::shared_ptr<STBookTableItem>& itemData() const { return itemData_; }

 private:
  void build();

  std::shared_ptr<TagTextView> textView_;
  std::shared_ptr<STBookTableItem> itemData_;
};

}  // namespace talvenor
