/*
 * Implements the search box: a text field over a background that highlights while editing, a ×
 * button that clears, and a search button. search either hands the work to the delegate when it
 * answersBeginSearch, or posts the keyword to the book list service itself behind a wait view.
 * Replies go through replyArrived, which forwards only the latest search's reply through
 * SearchFinish. The delegate is held weakly, and the field's delegate pointer is cleared in the
 * destructor.
 */
#include "catalogue/SearchView.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/UserKey.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"

namespace talvenor {

using platform::Rect;

std::shared_ptr<SearchView> SearchView::create(Rect frame) {
  auto box = std::make_shared<SearchView>(frame);
  box->build();
  return box;
}

SearchView::~SearchView() {
  if (searchFiled_) searchFiled_->setDelegate(nullptr);
}

void SearchView::build() {
  setBackgroundColor(platform::Color::clearColor());
  const double width = frame().size.width;
  std::weak_ptr<SearchView> weakSelf = std::static_pointer_cast<SearchView>(shared_from_this());
  // Wraps a member function as a control action that holds the box weakly, so the buttons do not
  // keep it alive and do nothing after it is destroyed.
  auto act = [weakSelf](void (SearchView::*method)()) {
    return [weakSelf, method](platform::Control&) {
      if (auto self = weakSelf.lock()) ((*self).*method)();
    };
  };
  // The box's own layout, in place of its interface file.
  const double fieldWidth = width - 72;
  mySearchBackView_ = std::make_shared<platform::ImageView>(Rect(8, 8, fieldWidth, 32));
  mySearchBackView_->setImage(bundlePicture("search_field_bg.png"));
  mySearchBackView_->setHighlightedImage(bundlePicture("search_field_bg_h.png"));
  addSubview(mySearchBackView_);

  searchFiled_ = std::make_shared<platform::TextField>(Rect(16, 8, fieldWidth - 40, 32));
  searchFiled_->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()));
  searchFiled_->setTextColor(Unity::getTextColor());
  searchFiled_->setReturnKeyType(platform::ReturnKeyType::Search);
  searchFiled_->setDelegate(this);
  addSubview(searchFiled_);

  mycancleBtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  mycancleBtn_->setFrame(Rect(8 + fieldWidth - 32, 8, 32, 32));
  mycancleBtn_->setTitle("×", platform::kControlStateNormal);
  mycancleBtn_->setTitleColor(Unity::getTextColor(), platform::kControlStateNormal);
  mycancleBtn_->setHidden(true);
  mycancleBtn_->addTarget(this, act(&SearchView::canlceBtnPressed), platform::kControlEventTouchUpInside);
  addSubview(mycancleBtn_);

  searchBtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  searchBtn_->setFrame(Rect(width - 58, 8, 50, 32));
  searchBtn_->setTitle("搜索", platform::kControlStateNormal);
  searchBtn_->setTitleColor(Unity::getWhiteColor(), platform::kControlStateNormal);
  searchBtn_->addTarget(this, act(&SearchView::searchBtnPressed), platform::kControlEventTouchUpInside);
  addSubview(searchBtn_);
}

// ---- Searching ----

void SearchView::search() {
  const std::string keyword = searchFiled_->text();
  if (keyword.empty()) {
    showSearchEmptyFieldMessage();
    return;
  }
  // A delegate that answers beginSearch takes over entirely, and no request is made here.
  if (auto delegate = delegate_.lock(); delegate && delegate->answersBeginSearch()) {
    delegate->beginSearch();
    return;
  }
  Unity::ShowWait(kSearchWaitText);
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getBook_ListUrl());
  request->setTimeOutSeconds(kOlderSearchTimeout);
  request->setStringEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  // Only the keyword and the stored user key are given; the other arguments are passed as nullopt
  // or -1.
  ReqProtocol::PostBook_ListData(*request, std::nullopt, keyword, std::nullopt, -1, -1, storedUserKey());
  // Each request gets the next number, and only the reply carrying the latest number is forwarded.
  const unsigned searchNumber = ++latestSearch_;
  std::weak_ptr<SearchView> weakSelf = std::static_pointer_cast<SearchView>(shared_from_this());
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakSelf, weakRequest, searchNumber, keyword] {
    auto finished = weakRequest.lock();
    // If the request object is already gone, the reply is taken as an empty string.
    const std::optional<std::string> text = finished ? finished->responseString().value_or("") : std::string();
    if (auto self = weakSelf.lock()) {
      self->replyArrived(searchNumber, keyword, text);
    } else {
      // With the box gone, the wait view is still taken down here.
      Unity::HideWait();
    }
  });
  request->setFailedBlock([weakSelf, searchNumber, keyword] {
    if (auto self = weakSelf.lock()) {
      // A failure passes no reply, so nothing is forwarded, but replyArrived still takes the wait
      // view down.
      self->replyArrived(searchNumber, keyword, std::nullopt);
    } else {
      Unity::HideWait();
    }
  });
  request->startAsynchronous();
}

void SearchView::replyArrived(unsigned searchNumber, const std::string& keyword,
                              const std::optional<std::string>& replyText) {
  // An out-of-date reply is dropped; each search put up its own wait view
  // and takes it down.
  if (searchNumber == latestSearch_ && replyText) {
    if (auto delegate = delegate_.lock()) delegate->SearchFinish(keyword, *replyText);
  }
  Unity::HideWait();
}

void SearchView::searchBtnPressed() {
  hideKeyboard();
  search();
}

void SearchView::canlceBtnPressed() {
  hideKeyboard();
  // The × is hidden and the field emptied before the delegate is told, so it sees an empty box.
  mycancleBtn_->setHidden(true);
  searchFiled_->setText("");
  if (auto delegate = delegate_.lock()) delegate->SearchCancle();
}

void SearchView::hideKeyboard() { searchFiled_->resignFirstResponder(); }

// ---- Text field ----

void SearchView::textFieldDidBeginEditing(platform::TextField&) { mySearchBackView_->setHighlighted(true); }

// The background highlight follows editing: on when editing begins, off here when it ends.
void SearchView::textFieldDidEndEditing(platform::TextField&) { mySearchBackView_->setHighlighted(false); }

bool SearchView::textFieldShouldReturn(platform::TextField& field) {
  // Return is handled by the shared searchBoxReturnPressed, given the delegate and this box's
  // search; the method always answers true.
  searchBoxReturnPressed(field, delegate_.lock(), [this] { search(); });
  return true;
}

bool SearchView::textFieldShouldChangeCharactersInRange(platform::TextField&, platform::Range range,
                                                       const std::string&) {
  mycancleBtn_->setHidden(range.length == 0);
  return true;
}

}  // namespace talvenor
