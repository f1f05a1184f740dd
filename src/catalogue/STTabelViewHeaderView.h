// STTabelViewHeaderView: the header of the recommended list (234 points
// high): the banner of topics, a notice line and today's free banks. For
// now it keeps the two data sets it is handed and shows nothing of them;
// the list asks again on each refresh while a set is still empty.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "catalogue/ST_Book_List.h"
#include "platform/foundation/collections.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr double kListHeaderHeight = 234;

// What the header's controls ask of the list.
class STTabelViewHeaderViewDelegate {
 public:
  virtual ~STTabelViewHeaderViewDelegate() = default;
  virtual void freeGetBookBtnClicked(const std::shared_ptr<ST_Book_List_Item>& item) = 0;
  virtual void gotoTommorowFreeBooksController() = 0;
  virtual void gotoTopicController(const platform::DictionaryRef& topic) = 0;
};

class STTabelViewHeaderView final : public platform::View {
 public:
  explicit STTabelViewHeaderView(platform::Rect frame) : View(frame) {}

  // Today's free banks ("AppFreeEbook" of the free-banks reply).
  void refreshTodayBooks(const platform::Value& freeBooks);
  // The topics ("AppSpecial" of the topics reply).
  void refreshTopic(const platform::Value& topics);

  const platform::ArrayRef& freeBooksArr() const { return freeBooksArr_; }
  const platform::ArrayRef& booksArray() const { return booksArray_; }
  void setDelegate(std::weak_ptr<STTabelViewHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  platform::ArrayRef freeBooksArr_ = platform::Array::make();
  platform::ArrayRef booksArray_ = platform::Array::make();
  std::weak_ptr<STTabelViewHeaderViewDelegate> delegate_;
};

}  // namespace talvenor
