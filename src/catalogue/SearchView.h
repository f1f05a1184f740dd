// SearchView: the older search box, which nothing in the application
// creates. Like SearchViewNew it has a text field, a search button and a
// clear button, but the clear button has no picture and hides exactly when
// a change removes no characters; and it searches the e-book service's
// book list ("/book_list.php") itself, with the common device fields, the
// keyword as "key_word" and the stored user key, under the shared wait
// view "请稍侯". A host that answers beginSearch takes the search over: the
// box then only tells it and sends nothing.
//
// An empty field shows "请先输入要搜索的词！" and sends nothing. A reply of
// a search older than the latest is dropped.
//
// The delegate is held weakly: the host owns the box.
//
// Thread safety: main thread only (request callbacks arrive there).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "catalogue/SearchViewNew.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr const char* kSearchWaitText = "请稍侯";
inline constexpr double kOlderSearchTimeout = 60;  // seconds

// What the box tells its host: the methods of the newer box's delegate
// (SearchFinish, SearchCancle, beginSearch), every one optional; the older
// box has no back control, so it never sends backBtnClicked.
using SearchViewDelegate = SearchViewNewDelegate;

class SearchView final : public platform::View, public platform::TextFieldDelegate {
 public:
  static std::shared_ptr<SearchView> create(platform::Rect frame);
  explicit SearchView(platform::Rect frame) : View(frame) {}
  ~SearchView() override;

  void setDelegate(std::weak_ptr<SearchViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void search();
  void searchBtnPressed();
  // Hides the keyboard and the clear button, empties the field and tells
  // the host SearchCancle.
  void canlceBtnPressed();
  void hideKeyboard();

  // ---- Text field ----
  void textFieldDidBeginEditing(platform::TextField&) override;
  void textFieldDidEndEditing(platform::TextField&) override;
  bool textFieldShouldReturn(platform::TextField&) override;
  bool textFieldShouldChangeCharactersInRange(platform::TextField&, platform::Range range,
                                              const std::string& replacement) override;

  const std::shared_ptr<platform::TextField>& searchFiled() const { return searchFiled_; }
  const std::shared_ptr<platform::Button>& searchBtn() const { return searchBtn_; }
  const std::shared_ptr<platform::Button>& mycancleBtn() const { return mycancleBtn_; }
  const std::shared_ptr<platform::ImageView>& mySearchBackView() const { return mySearchBackView_; }

 private:
  void build();
  void replyArrived(unsigned searchNumber, const std::string& keyword, const std::optional<std::string>& replyText);

  std::shared_ptr<platform::ImageView> mySearchBackView_;
  std::shared_ptr<platform::TextField> searchFiled_;
  std::shared_ptr<platform::Button> searchBtn_;
  std::shared_ptr<platform::Button> mycancleBtn_;
  std::weak_ptr<SearchViewDelegate> delegate_;
  unsigned latestSearch_ = 0;
};

}  // namespace talvenor
