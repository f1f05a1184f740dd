// SearchViewNew: the search box: a text field over its background, the
// search button, the clear button with its image, a back control and an
// area whose tap hides the keyboard. It sends the first page of a search
// itself and hands the reply text to its host (SearchViewNewDelegate).
//
// An empty field shows "请先输入要搜索的词！" and sends nothing. Every search
// gets the next number; a reply (or failure) of a search older than the
// latest one is dropped, so an older keyword's results never replace newer
// ones.
//
// The delegate is held weakly: the host owns the box.
//
// Thread safety: main thread only (request callbacks arrive there).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace talvenor {

// Tags of the back control's two views, which the home tab's page hides.
inline constexpr int kSearchBackImageTag = 47;
inline constexpr int kSearchBackButtonTag = 48;
inline constexpr int kSearchFieldTag = 46;
inline constexpr int kSearchButtonTag = 45;
inline constexpr int kSearchLoadingTag = 1;
inline constexpr double kSearchBoxHeight = 48;
inline constexpr const char* kSearchEmptyFieldMessage = "请先输入要搜索的词！";
inline constexpr const char* kHideSearchKeyboardNotification = "hideTheSearchViewKeyBoard";

// "请先输入要搜索的词！", turning the shared dialog with the status bar in
// landscape.
void showSearchEmptyFieldMessage();

// What the box tells its host. Every method is optional.
class SearchViewNewDelegate {
 public:
  virtual ~SearchViewNewDelegate() = default;
  // The first page arrived: the keyword searched and the reply text.
  virtual void SearchFinish(const std::string& keyword, const std::string& replyText) {
    (void)keyword;
    (void)replyText;
  }
  virtual void SearchCancle() {}
  // Whether beginSearch is answered; a host that answers it takes Return
  // for itself instead of a search.
  virtual bool answersBeginSearch() const { return false; }
  virtual void beginSearch() {}
  virtual void backBtnClicked() {}
};

// Return in a search box: the keyboard goes; a host that answers
// beginSearch is told and takes the search over, otherwise `search` runs.
void searchBoxReturnPressed(platform::TextField& field, const std::shared_ptr<SearchViewNewDelegate>& delegate,
                            const std::function<void()>& search);

class SearchViewNew final : public platform::View, public platform::TextFieldDelegate {
 public:
  static std::shared_ptr<SearchViewNew> create(platform::Rect frame);
  explicit SearchViewNew(platform::Rect frame) : View(frame) {}
  ~SearchViewNew() override;

  void setDelegate(std::weak_ptr<SearchViewNewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Empty field: the message (turning the shared dialog in landscape) and
  // nothing sent. Otherwise beginSearch, overlay 1 "正在搜索，请稍后..." and
  // the first page (30 s); the reply goes to SearchFinish, a failure shows
  // "网络连接错误，请稍后再试！"; the overlay goes either way.
  void search();
  void searchBtnPressed();
  // Hides the keyboard and the clear button, empties the field and tells
  // the host SearchCancle.
  void canlceBtnPressed();
  void searchViewBackBtnClick();
  void hideKeyboard();

  // A 2 s repeating check: when the field's length differs from the last
  // one seen, the host is sent beginSearch and the length kept. Nothing
  // starts it; it ends with the box.
  void watchOnTheTextChanging();

  // ---- Text field ----
  void textFieldDidBeginEditing(platform::TextField&) override;
  void textFieldDidEndEditing(platform::TextField&) override;
  bool textFieldShouldReturn(platform::TextField&) override;
  bool textFieldShouldChangeCharactersInRange(platform::TextField&, platform::Range range,
                                              const std::string& replacement) override;

  const std::shared_ptr<platform::TextField>& searchFiled() const { return searchFiled_; }
  const std::shared_ptr<platform::Button>& searchBtn() const { return searchBtn_; }
  const std::shared_ptr<platform::Button>& mycancleBtn() const { return mycancleBtn_; }
  const std::shared_ptr<platform::ImageView>& MyCancleImageView() const { return MyCancleImageView_; }
  const std::shared_ptr<platform::ImageView>& mySearchBackView() const { return mySearchBackView_; }
  const std::shared_ptr<platform::ImageView>& myMarkView() const { return myMarkView_; }
  int textLength() const { return textLength_; }
  // The number of the latest search started (0 before the first).
  unsigned latestSearch() const { return latestSearch_; }

 private:
  void build();
  void setClearButtonShown(bool shown);
  void firstPageEnded(unsigned searchNumber, const std::string& keyword, const std::optional<std::string>& replyText);

  std::shared_ptr<platform::Button> mycancleBtn_;
  std::shared_ptr<platform::ImageView> mySearchBackView_;
  std::shared_ptr<platform::ImageView> myMarkView_;
  std::shared_ptr<platform::TextField> searchFiled_;
  std::shared_ptr<platform::Button> searchBtn_;
  std::shared_ptr<platform::ImageView> MyCancleImageView_;
  std::weak_ptr<SearchViewNewDelegate> delegate_;
  int textLength_ = 0;  // UTF-16 units
  unsigned latestSearch_ = 0;
  std::shared_ptr<platform::Timer> textWatcher_;
};

}  // namespace talvenor
