// The detail page's related banks: the companion strip above the content
// tabs and the recommended list behind the third tab.
#include <algorithm>
#include <cmath>

#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "catalogue/BankCell.h"
#include "catalogue/DetailCooperateBookView.h"
#include "catalogue/STTableViewHeaderView_BookView.h"
#include "catalogue/SearchResultCell.h"
#include "catalogue/VC_ThridType.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/text.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/gesture_recognizer.h"
#include "ui/DotPageControl.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Rect;

namespace {

// Both loading overlays share this one tag, so whichever request finishes removes the overlay that
// is showing, whether it belongs to the companion request or the recommendation request.
constexpr int kRelatedOverlayTag = 1;
constexpr double kCompanionTimeout = 60;       // seconds
constexpr double kRecommendationTimeout = 10;  // seconds
constexpr double kStripHeight = 143;
constexpr double kStripTitleHeight = 30;
constexpr double kCompanionCellHeight = 123;
// The companion strip shows no more than five banks even when the reply holds more; addBooks has
// no such cap.
constexpr std::size_t kMostCompanions = 5;
// Every tappable item is tagged with this base plus its index, and openRelated subtracts the base
// to get the index back. For example, the third item is tagged 881, which gives index 2.
constexpr int kItemTagBase = 879;

std::shared_ptr<WireFormDataRequest> relatedRequest(const platform::URL& url, double timeout) {
  auto request = WireFormDataRequest::requestWithURL(url);
  request->setTimeOutSeconds(timeout);
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  return request;
}

// The banks of a reply whose "query"."run_number" is 1; none otherwise.
std::vector<std::shared_ptr<ST_Book_List_Item>> relatedBanksOf(const std::optional<std::string>& text) {
  const platform::Value reply = JSONValue(text);
  if (replyInteger(replyField(replyField(reply, "query"), "run_number")) != 1) return {};
  return ST_Book_List_Item::fromOfferEntries(replyField(reply, "BookInfo"));
}

}  // namespace

// ---- Requests ----

void VC_ThridType::getCooperateBooksInfo() {
  // The list is emptied before sending, so a failed or rejected reply leaves it empty rather than
  // holding the previous page's banks.
  cooperateBooksArr_.clear();
  Unity::addLoadingView(nullptr, kRelatedOverlayTag, "正在加载配套题库信息，请稍后...");
  auto request = relatedRequest(ReqUrl::getCooperateBooksUrl(), kCompanionTimeout);
  ReqProtocol::PostCooperateBooks(*request, exam_id_);
  // The recommendation request starts only after this one ends, whether it succeeds or fails. This
  // order matters because addBooksNew first moves downView_, and addcorrelationBooks then places
  // its list relative to that moved position.
  sendRelatedRequest(
      request,
      [](VC_ThridType& page, RelatedBanks banks) {
        page.cooperateBooksArr_ = std::move(banks);
        if (!page.cooperateBooksArr_.empty()) page.addBooksNew();
        page.getCorrelationBooksInfo();
      },
      [](VC_ThridType& page) { page.getCorrelationBooksInfo(); });
}

// There is no failure handler here, so after a failed request the third tab button stays hidden
// and the other tab buttons keep their frames.
void VC_ThridType::getCorrelationBooksInfo() {
  correlationBooksArr_.clear();
  Unity::addLoadingView(nullptr, kRelatedOverlayTag, "正在加载推荐购买题库信息，请稍后...");
  auto request = relatedRequest(ReqUrl::getCorrelationBooksUrl(), kRecommendationTimeout);
  ReqProtocol::PostCorrelationBooks(*request, exam_id_);
  sendRelatedRequest(request, [](VC_ThridType& page, RelatedBanks banks) {
    page.correlationBooksArr_ = std::move(banks);
    if (page.correlationBooksArr_.empty()) return;
    // The third tab is shown only when there are recommendations, and the first two buttons are
    // narrowed and moved to make room for it.
    page.myCorrelationBtn_->setHidden(false);
    page.btn_directory_->setFrame(Rect(11, 5, 83, 40));
    page.btn_content_->setFrame(Rect(119, 5, 83, 40));
    page.addcorrelationBooks();
  });
}

// The page and the request are captured weakly. The request keeps these blocks, so a strong
// capture of the request would make it own itself, and a strong capture of the page would keep a
// dismissed page alive until the reply arrives.
void VC_ThridType::sendRelatedRequest(const std::shared_ptr<WireFormDataRequest>& request,
                                      std::function<void(VC_ThridType&, RelatedBanks)> onBanks,
                                      std::function<void(VC_ThridType&)> onFailure) {
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weak, weakRequest, onBanks = std::move(onBanks)] {
    // The overlay is removed before the checks below, so it goes away even when the page is gone
    // or released.
    Unity::removeLoadingView(nullptr, kRelatedOverlayTag);
    auto page = weak.lock();
    auto finished = weakRequest.lock();
    // Once isRelease_ is set, replies are dropped and the page's lists and layout are left
    // untouched.
    if (!page || page->isRelease_ || !finished) return;
    // relatedBanksOf yields no banks unless the reply's run_number is 1, so a refused reply is
    // handled like an empty one.
    onBanks(*page, relatedBanksOf(finished->responseString()));
  });
  request->setFailedBlock([weak, onFailure = std::move(onFailure)] {
    if (auto page = weak.lock(); page && !page->isRelease_ && onFailure) onFailure(*page);
    Unity::removeLoadingView(nullptr, kRelatedOverlayTag);
  });
  request->startAsynchronous();
}

// ---- Companion strip ----

void VC_ThridType::addBooksNew() {
  // The strip is stacked from offsetY_: a 1 pt line, a 30 pt title, then the 143 pt strip. With an
  // offsetY_ of 0, the strip starts at y 31.
  const double width = view()->frame().width();
  double y = offsetY_;
  auto line = std::make_shared<platform::ImageView>(Rect(0, y, width, 1));
  line->setImage(bundlePicture("thinLine.png"));
  scr_Exe_->addSubview(line);
  y += 1;
  auto title = platform::Label::create(Rect(0, y, width, kStripTitleHeight));
  title->setText("    使用该题库的用户还会使用：");
  title->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()));
  title->setTextColor(platform::Color::fromRGBA(177.0 / 255, 0, 0, 1));
  title->setBackgroundColor(Unity::getBackColor());
  scr_Exe_->addSubview(title);
  y += kStripTitleHeight;

  auto strip = std::make_shared<platform::ScrollView>(Rect(0, y, width, kStripHeight));
  strip->setTag(kCompanionStripTag);
  strip->setPagingEnabled(true);
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setBackgroundColor(Unity::getBackColor());
  // Setting the delegate routes the strip's end-of-scroll events to stripSettled, which keeps the
  // dots and arrows in step with the page.
  strip->setDelegate(this);
  const std::size_t count = std::min(cooperateBooksArr_.size(), kMostCompanions);
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& bank = *cooperateBooksArr_[i];
    auto cell = SearchResultCell::create(std::string("SearchResultCell"));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    fillBankCell(*cell, bank, bank.item_Name, BankCellSecondLine::RedDownloads, kBookTileCoverSide);
    // Each cell fills one page of the paging strip. With a width of 320, the cells sit at x 0,
    // 320, 640 and so on.
    cell->setFrame(Rect(static_cast<double>(i) * width, 0, cell->frame().width(), kCompanionCellHeight));
    cell->setTag(kItemTagBase + static_cast<int>(i));
    // The handler reads the tag of the tapped view rather than capturing i, and the weak page
    // keeps the recognizer from owning the page.
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
      auto page = weak.lock();
      auto tapped = recognizer.view();
      if (page && tapped) page->cooperateBookClicked(tapped->tag());
    });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    cell->addGestureRecognizer(tap);
    strip->addSubview(cell);
  }
  // The content is exactly count pages wide, so paging stops on the last bank.
  strip->setContentSize(platform::Size{static_cast<double>(count) * width, kStripHeight});
  scr_Exe_->addSubview(strip);

  // The arrows and page dots are added only when there is more than one page to move between.
  if (count > 1) {
    auto arrow = [&](Rect frame, int tag, const char* picture, void (VC_ThridType::*action)()) {
      auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
      button->setFrame(frame);
      button->setTag(tag);
      button->addTarget(this, [weak, action](platform::Control&) { if (auto page = weak.lock()) ((*page).*action)(); },
                        platform::kControlEventTouchUpInside);
      // The hint image is centred in its button. For the 40 × 143 buttons it lands at x (40 − 20)
      // / 2 = 10 and y (143 − 53) / 2 = 45.
      auto hint = std::make_shared<platform::ImageView>(
          Rect((frame.width() - 20) / 2, (frame.height() - 53) / 2, 20, 53));
      hint->setImage(bundlePicture(picture));
      button->addSubview(hint);
      scr_Exe_->addSubview(button);
      return button;
    };
    const Rect stripFrame = strip->frame();
    arrow(Rect(stripFrame.width() - 40, stripFrame.origin.y, 40, stripFrame.height()), kRightArrowTag, "rightHint.png",
          &VC_ThridType::scrollViewGoRight);
    // The left arrow starts hidden because the strip opens on its first page; stripSettled shows
    // it after a move.
    arrow(Rect(0, stripFrame.origin.y, 40, stripFrame.height()), kLeftArrowTag, "leftHint.png",
          &VC_ThridType::scrollViewGoLeft)
        ->setHidden(true);
    auto dots = DotPageControl::create(
        Rect(0, stripFrame.origin.y + stripFrame.height() - 20, width, 8));
    dots->setTag(kCompanionPagesTag);
    dots->setNumberOfPages(static_cast<std::int32_t>(count));
    dots->setPageIndicatorTintColor(platform::Color::fromRGBA(0.8, 0.8, 0.8, 1));
    dots->setCurrentPageIndicatorTintColor(Unity::getRedColor());
    scr_Exe_->addSubview(dots);
  }

  Rect bar = downView_->frame();
  // The tab bar moves to just below the strip, at offsetY_ + 31 + 143 = offsetY_ + 174. The
  // recommended list sits 40 below the bar.
  bar.origin.y = y + kStripHeight;
  downView_->setFrame(bar);
  Rect recommended = correlationBooksView_->frame();
  recommended.origin.y = bar.origin.y + 40;
  correlationBooksView_->setFrame(recommended);
  // The contents follow the tab bar down, as the content height counts them
  // below it; left where they were they would lie over the tabs and take
  // their touches.
  if (web_content_) {
    Rect web = web_content_->frame();
    web.origin.y = bar.origin.y + bar.height();
    web_content_->setFrame(web);
  }
  // The scroll width is fixed at 320 while the strip itself uses the view's width.
  companionsShown_ = true;
  scr_Exe_->setContentSize(
      platform::Size{320, (web_content_ ? web_content_->frame().height() : 0) + kContentWithCompanions});

  // These labels sit just outside the first and last pages, at −100 and at the content width, so
  // they show only when the strip is dragged past either end.
  for (double x : {-100.0, strip->contentSize().width}) {
    auto hint = platform::Label::create(Rect(x, 64, 100, 15));
    hint->setText("亲，没有书了哦！");
    hint->setTextColor(Unity::getRedColor());
    hint->setFont(platform::Font::fontWithName("Arial", 12));
    hint->setBackgroundColor(platform::Color::clearColor());
    strip->addSubview(hint);
  }
}

// Two banks or fewer are laid out as vertical tiles. With more, they form a horizontal, non-paging
// strip of fixed-width items with no dots or arrows, and here all banks are shown. Both paths use
// the same tag base, so a tap reaches cooperateBookClicked.
std::shared_ptr<platform::View> VC_ThridType::addBooks() {
  const double width = view()->frame().width();
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  auto open = [weak](int tag) {
    if (auto page = weak.lock()) page->cooperateBookClicked(tag);
  };
  const std::size_t count = cooperateBooksArr_.size();
  if (count <= 2) {
    auto list = std::make_shared<platform::View>(Rect(0, offsetY_, width, kBookTileHeight * static_cast<double>(count)));
    layBankTiles(*list, cooperateBooksArr_, 0, width, BankTileStyle{.decoratedName = false, .freeBadge = false}, open);
    scr_Exe_->addSubview(list);
    return list;
  }
  auto strip = std::make_shared<platform::ScrollView>(Rect(0, offsetY_, width, kCooperateItemHeight));
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setBackgroundColor(Unity::getBackColor());
  for (std::size_t i = 0; i < count; ++i) {
    auto item = DetailCooperateBookView::create(
        Rect(kCooperateItemWidth * static_cast<double>(i), 0, kCooperateItemWidth, kCooperateItemHeight));
    item->showBank(*cooperateBooksArr_[i]);
    const int tag = kItemTagBase + static_cast<int>(i);
    auto button = item->freeGetBookBtn();
    button->setTag(tag);
    // The button itself is the target, and the action goes through open, which holds the page only
    // weakly.
    button->addTarget(button.get(), [open, tag](platform::Control&) { open(tag); },
                      platform::kControlEventTouchUpInside);
    strip->addSubview(item);
  }
  strip->setContentSize(platform::Size{kCooperateItemWidth * static_cast<double>(count), kCooperateItemHeight});
  scr_Exe_->addSubview(strip);
  return strip;
}

// This returns null until addBooksNew has added the strip, and in that case the arrow actions do
// nothing.
std::shared_ptr<platform::ScrollView> VC_ThridType::companionStrip() const {
  return std::dynamic_pointer_cast<platform::ScrollView>(scr_Exe_->viewWithTag(kCompanionStripTag));
}

// Each tap moves exactly one page. Because the move is animated, it ends in
// scrollViewDidEndScrollingAnimation, which updates the dots and arrows.
void VC_ThridType::scrollViewGoRight() {
  if (auto strip = companionStrip()) {
    const platform::Point at = strip->contentOffset();
    strip->setContentOffset(platform::Point{at.x + strip->frame().width(), at.y}, true);
  }
}

void VC_ThridType::scrollViewGoLeft() {
  if (auto strip = companionStrip()) {
    const platform::Point at = strip->contentOffset();
    strip->setContentOffset(platform::Point{at.x - strip->frame().width(), at.y}, true);
  }
}

void VC_ThridType::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) { stripSettled(scrollView); }

void VC_ThridType::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) { stripSettled(scrollView); }

void VC_ThridType::stripSettled(platform::ScrollView& scrollView) {
  // Other scroll views that report to this delegate are ignored by checking the tag.
  if (scrollView.tag() != kCompanionStripTag) return;
  const double width = scrollView.frame().width();
  // A zero width would make the page division below meaningless, so the method stops first.
  if (width <= 0) return;
  // The page is the offset in whole widths, truncated. For example, an offset of 640 with a width
  // of 320 is page 2.
  const long page = static_cast<long>(std::trunc(scrollView.contentOffset().x / width));
  if (auto dots = std::dynamic_pointer_cast<DotPageControl>(scr_Exe_->viewWithTag(kCompanionPagesTag))) {
    dots->setCurrentPage(static_cast<std::int32_t>(page));
  }
  if (auto left = scr_Exe_->viewWithTag(kLeftArrowTag)) left->setHidden(page == 0);
  if (auto right = scr_Exe_->viewWithTag(kRightArrowTag)) {
    // The last page index is the content width in pages minus one. Five cells of 320 give 1600 /
    // 320 − 1 = 4, which is where the right arrow hides.
    right->setHidden(page == static_cast<long>(scrollView.contentSize().width / width) - 1);
  }
}

// ---- Recommended list ----

void VC_ThridType::addcorrelationBooks() {
  // The tiles are drawn with decorated names. The view is then sized to hold every recommendation
  // and placed 40 below the tab bar, the same gap addBooksNew uses.
  const double width = view()->frame().width();
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  layBankTiles(*correlationBooksView_, correlationBooksArr_, 0, width,
               BankTileStyle{.decoratedName = true, .freeBadge = false}, [weak](int tag) {
                 if (auto page = weak.lock()) page->correlateBookClicked(tag);
               });
  correlationBooksView_->setFrame(Rect(correlationBooksView_->frame().origin.x, downView_->frame().origin.y + 40,
                                       width, kBookTileHeight * static_cast<double>(correlationBooksArr_.size())));
}

// ---- Opening a related bank ----

void VC_ThridType::cooperateBookClicked(int tag) { openRelated(cooperateBooksArr_, tag); }

void VC_ThridType::correlateBookClicked(int tag) { openRelated(correlationBooksArr_, tag); }

void VC_ThridType::openRelated(const std::vector<std::shared_ptr<ST_Book_List_Item>>& banks, int tag) {
  const int index = tag - kItemTagBase;
  // A tag that matches no current bank is ignored, for example a tap after the list was emptied
  // for a new request.
  if (index < 0 || static_cast<std::size_t>(index) >= banks.size()) return;
  // A new detail page of the same type opens for the tapped bank, given only its name and id, and
  // is pushed with animation.
  auto detail = std::make_shared<VC_ThridType>();
  detail->str_tittle = banks[static_cast<std::size_t>(index)]->item_Name;
  detail->str_questionID = banks[static_cast<std::size_t>(index)]->item_Id;
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), detail, true, {});
}

}  // namespace talvenor
