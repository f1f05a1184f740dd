/*
 * Builds the category page: a scroll view with a header of followed categories and a change
 * button, above a two-column grid of all categories fetched from the bank service. build wires the
 * header to a notification, requests the list and starts a bank update scan. The reply fills
 * dataArr_ and lays out the grid, and moveGridBelowHeader reruns whenever either part changes
 * height. Buttons carry tags that map back to records and open a second-level screen through the
 * shell host. isRequestingTheData_ and isSucceedLoading_ stop refreshTheView from asking twice or
 * after success.
 */
#include "catalogue/AllClassityView.h"

#include <cmath>

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "catalogue/CategoryLevelScreen.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FirstPageSeletedAttentionClassViewController.h"
#include "catalogue/FollowedCategories.h"
#include "catalogue/VC_SecondType.h"
#include "codec/json/rd_json_categories.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;
using platform::Value;

namespace {

constexpr const char* kCategoryListPath = "app/GetClassType.ashx?type=typeOne";
constexpr double kTallScreen = 568;
constexpr double kGridFontSize = 13;
// The three-column layout of category pages.
constexpr double kPageButtonWidth = 100;
constexpr double kPageButtonHeight = 36;

platform::Color titleBandColour() { return platform::Color::fromRGB255(238, 236, 225); }

std::shared_ptr<platform::Label> titleBand(Rect frame, const char* text) {
  auto label = platform::Label::create(frame);
  label->setText(text);
  label->setFont(platform::Font::fontWithName("Arial", 14));
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setTextColor(Unity::getRedColor());
  label->setBackgroundColor(titleBandColour());
  return label;
}

// "name（count）" with the count part grey.
platform::AttributedString followedRowText(const std::string& name, const std::string& count) {
  platform::TextAttributes plain;
  plain.font = platform::Font::fontWithName("Arial", kGridFontSize);
  platform::TextAttributes grey = plain;
  grey.foregroundColor = platform::Color::grayColor();
  platform::AttributedString text(name, plain);
  // Full-width parentheses, as in the grid titles; only the bracketed count is grey.
  text.append(platform::AttributedString(platform::format("（%@）", count), grey));
  return text;
}

}  // namespace

// build runs after construction because it calls shared_from_this, which needs an owning
// shared_ptr that does not exist inside the constructor.
std::shared_ptr<AllClassityView> AllClassityView::create(Rect frame) {
  auto view = std::make_shared<AllClassityView>(frame);
  view->build();
  return view;
}

AllClassityView::AllClassityView(Rect frame) : View(frame) {}

AllClassityView::~AllClassityView() {
  // The notification centre and the post both refer to this object without owning it, so both are
  // detached here.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  if (listPost_) listPost_->setDelegate(nullptr);
}

void AllClassityView::build() {
  setBackgroundColor(platform::Color::clearColor());
  auto tapView = std::make_shared<platform::ImageView>(bounds());
  tapView->setBackgroundColor(platform::Color::clearColor());
  addSubview(tapView);

  const bool tall = platform::Screen::mainScreen().bounds().size.height >= kTallScreen;
  // Height is 462 on screens at least 568 tall, else 372. The 1000-point content size holds only
  // until moveGridBelowHeader sets the real one.
  myScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, 0, frame().width(), tall ? 462 : 372));
  myScrollView_->setContentSize(platform::Size{320, 1000});
  myScrollView_->setShowsVerticalScrollIndicator(true);
  myScrollView_->setShowsHorizontalScrollIndicator(false);
  myScrollView_->setScrollEnabled(true);
  myScrollView_->setPagingEnabled(false);
  myScrollView_->setUserInteractionEnabled(true);
  addSubview(myScrollView_);
  haveSelectedClassesView_ = platform::View::create();
  contentClassView_ = platform::View::create();
  // Only the header goes in now; contentClassView_ joins the scroll view once the first list is
  // laid out.
  myScrollView_->addSubview(haveSelectedClassesView_);

  std::weak_ptr<AllClassityView> weak = std::static_pointer_cast<AllClassityView>(shared_from_this());
  // The block captures a weak pointer so the centre does not keep the page alive; the destructor
  // removes the observer by this.
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kRefreshAttentionClassesNotification, nullptr, [weak](const platform::Notification&) {
        if (auto page = weak.lock()) page->refreshHeaderViewAccordingTheAttentionClasses();
      });
  refreshContentTohaveSelectedClassesView(Unity::getAttentionClassesInfo());
  requestCategoryList();
  // Each launch checks the downloaded banks for newer parts.
  updateScan_ = BankUpdateScan::make();
  updateScan_->startXmlDownload();
  decideFirstInThisClass();
}

void AllClassityView::decideFirstInThisClass() {
  // From 7.0 on it returns without touching the flag or the marker file.
  if (isSystem7OrLater()) return;
  auto& files = platform::FileManager::defaultManager();
  const std::string path = platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Documents), kFirstInClassViewFile);
  // Only the file's existence is checked. The first run writes "1" so later runs see false, which
  // modifyAttentionClasses uses to pick the chooser's top offset.
  if (files.fileExistsAtPath(path)) {
    isFirstInThisClass_ = false;
    return;
  }
  isFirstInThisClass_ = true;
  const std::string one = "1";
  files.writeData(platform::Data(one.begin(), one.end()), path, true);
}

// ---- Category list ----

void AllClassityView::requestCategoryList() {
  // Set before the request so refreshTheView will not start a second one while this one is in
  // flight.
  isRequestingTheData_ = true;
  TalvenorClientOverlays::addLoadingView(nullptr, kAllCategoriesOverlayTag);
  listPost_ = MyPost::create();
  listPost_->setDelegate(
      std::static_pointer_cast<getDataWithPostDelegate>(std::static_pointer_cast<AllClassityView>(shared_from_this())));
  listPost_->postByValueToServerWithRequestURL(ServiceHosts::current().bankServiceHost() + "/" + kCategoryListPath,
                                               platform::Dictionary::make(), kAllCategoriesFlag);
}

void AllClassityView::refreshTheView() {
  // For example, after a failed request both flags are false, so a refresh clears both lists and
  // asks again.
  if (isSucceedLoading_ || isRequestingTheData_) return;
  // Only an unloaded page asks again, so no grid button outlives its
  // category record.
  dataArr_->removeAllObjects();
  displayArray_->removeAllObjects();
  requestCategoryList();
}

void AllClassityView::requestEnded() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kAllCategoriesOverlayTag);
  // Detached before release so the post no longer points at this view.
  if (listPost_) listPost_->setDelegate(nullptr);
  listPost_.reset();
}

void AllClassityView::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  const Value reply = JSONValue(text);
  // Any status other than 1 keeps the previous list and grid and leaves isSucceedLoading_ as it
  // was.
  if (replyInteger(replyField(reply, "status")) == 1) {
    // Only dictionaries can be category records.
    dataArr_ = platform::Array::make();
    if (auto data = replyField(reply, "data").asArray()) {
      for (const Value& entry : *data) {
        // Dropping non-dictionaries keeps dataArr_ indexes equal to the grid button indexes.
        if (entry.asDictionary()) dataArr_->addObject(entry);
      }
    }
    addContentToMainScrollView();
    isSucceedLoading_ = true;
  }
  if (flag == kAllCategoriesFlag) requestEnded();
  // Cleared last, whatever the outcome, so a later refresh may try again unless loading succeeded.
  isRequestingTheData_ = false;
}

void AllClassityView::getDataWithPostFromServerFailed(int flag) {
  if (flag == kAllCategoriesFlag) requestEnded();
  TalvenorClient::showTheMessage("网络请求超时，请检查网络....");
  isRequestingTheData_ = false;
}

// ---- Grid ----

void AllClassityView::addContentToMainScrollView() {
  // An empty list leaves the previous grid in place.
  if (dataArr_->empty()) return;
  const auto old = contentClassView_->subviews();
  for (const auto& view : old) view->removeFromSuperview();
  const double width = frame().width();
  // Two columns with a 3-point margin: a width of 320 gives cells 157 wide at x 3 and x 160.
  const double cellWidth = width / 2 - 3;
  const std::size_t count = dataArr_->count();
  // Rows round up: 5 categories make 3 rows, and index 5 is the blank cell. The last index,
  // 2*rows-1, never exceeds count, so the break is not reached.
  const std::size_t rows = (count + 1) / 2;
  classListYValue_ = 0;
  std::weak_ptr<AllClassityView> weak = std::static_pointer_cast<AllClassityView>(shared_from_this());
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < 2; ++column) {
      const std::size_t index = row * 2 + column;
      if (index > count) break;
      auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
      button->setFrame(Rect(static_cast<double>(column) * cellWidth + 3, classListYValue_, cellWidth,
                            kAllCategoriesRowHeight));
      button->setBackgroundColor(Unity::getBackColor());
      if (index == count) {
        // The odd count's last row: a blank cell.
        button->setUserInteractionEnabled(false);
      } else {
        const Value& category = dataArr_->objectAtIndex(index);
        // The tag encodes the record index, which classBtnClicked turns back into a record after a
        // bounds check.
        const int tag = kAllCategoriesFirstButtonTag + static_cast<int>(index);
        button->setTag(tag);
        button->setTitle(platform::format("%@（%@）", categoryText(replyField(category, "ShowName")),
                                          categoryText(replyField(category, "TikuNum"))),
                         platform::kControlStateNormal);
        button->titleLabel()->setFont(platform::Font::fontWithName("Arial", kGridFontSize));
        button->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
        button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
        button->setContentEdgeInsets(platform::EdgeInsets{0, 7, 0, 0});
        // The page owns its buttons through its subviews, so capturing it weakly keeps a button
        // from holding the page alive.
        button->addTarget(button.get(), [weak, tag](platform::Control&) {
          if (auto page = weak.lock()) page->classBtnClicked(tag);
        }, platform::kControlEventTouchUpInside);
      }
      contentClassView_->addSubview(button);
    }
    // After the loop classListYValue_ is rows times the row height, the grid's total height.
    classListYValue_ += kAllCategoriesRowHeight;
  }
  moveGridBelowHeader();
  myScrollView_->addSubview(contentClassView_);
}

void AllClassityView::moveGridBelowHeader() {
  const double headerHeight = haveSelectedClassesView_->frame().height();
  // The grid starts where the header ends. For example, a 150-point header over a 120-point grid
  // gives a content height of 150 + 120 + 10 = 280.
  contentClassViewFrame_ = Rect(0, headerHeight, frame().width(), classListYValue_);
  contentClassView_->setFrame(contentClassViewFrame_);
  myScrollView_->setContentSize(platform::Size{frame().width(), classListYValue_ + headerHeight + 10});
}

// ---- Header ----

void AllClassityView::refreshContentTohaveSelectedClassesView(const platform::ArrayRef& followed) {
  const auto old = haveSelectedClassesView_->subviews();
  for (const auto& view : old) view->removeFromSuperview();
  const double width = keyWindowWidth();
  haveSelectedClassesView_->addSubview(titleBand(Rect(0, 0, width, kAllCategoriesTitleHeight), "您已关注的分类"));
  auto modify = platform::Button::buttonWithType(platform::ButtonType::Custom);
  modify->setFrame(Rect(width - 60, 0, 60, kAllCategoriesTitleHeight));
  modify->setTitle("[修改]", platform::kControlStateNormal);
  modify->titleLabel()->setFont(platform::Font::fontWithName("Arial", 14));
  modify->setTitleColor(Unity::getRedColor(), platform::kControlStateNormal);
  std::weak_ptr<AllClassityView> weak = std::static_pointer_cast<AllClassityView>(shared_from_this());
  modify->addTarget(modify.get(), [weak](platform::Control&) {
    if (auto page = weak.lock()) page->modifyAttentionClasses();
  }, platform::kControlEventTouchUpInside);
  haveSelectedClassesView_->addSubview(modify);
  // y tracks the bottom of the header built so far.
  double y = kAllCategoriesTitleHeight;

  const platform::Font rowFont = platform::Font::fontWithName("Arial", kGridFontSize);
  std::size_t shown = 0;
  const platform::ArrayRef records = followed ? followed : platform::Array::make();
  for (const Value& entry : *records) {
    // Skipped entries are not counted, so a list holding only non-dictionaries still shows the
    // hint.
    if (!entry.asDictionary()) continue;
    const std::string name = categoryText(replyField(entry, "title"));
    const std::string count = categoryText(replyField(entry, "num"));
    const std::string text = platform::format("%@（%@）", name, count);
    // Each row is as tall as its text wrapped to width - 20, plus 15 points.
    const double h = Unity::getLabelRealSizeAccording(rowFont, width - 20, text).height + 15;
    auto row = platform::Label::create(Rect(10, y, width - 20, h));
    row->setFont(rowFont);
    row->setBackgroundColor(Unity::getBackColor());
    row->setNumberOfLines(100);
    row->setAttributedText(followedRowText(name, count));
    haveSelectedClassesView_->addSubview(row);
    y += h;
    ++shown;
  }
  if (shown == 0) {
    auto hint = platform::Label::create(Rect(10, y, width - 20, kNothingFollowedHeight));
    hint->setText("您没有关注任何分类，请点击修改进行选择！");
    hint->setBackgroundColor(platform::Color::clearColor());
    hint->setFont(rowFont);
    hint->setTextAlignment(platform::TextAlignment::Center);
    haveSelectedClassesView_->addSubview(hint);
    y += kNothingFollowedHeight;
  }
  haveSelectedClassesView_->addSubview(titleBand(Rect(0, y, width, kAllCategoriesTitleHeight), "全部分类"));
  // The header's height is everything above plus the closing band; the grid is then moved to sit
  // just below it.
  haveSelectedClassesView_->setFrame(Rect(0, 0, width, y + kAllCategoriesTitleHeight));
  moveGridBelowHeader();
}

void AllClassityView::refreshHeaderViewAccordingTheAttentionClasses() {
  refreshContentTohaveSelectedClassesView(Unity::getAttentionClassesInfo());
}

// ---- Actions ----

void AllClassityView::classBtnClicked(int tag) {
  // A tag below the first grid tag, or an index past the end of the list, does nothing.
  const long index = tag - kAllCategoriesFirstButtonTag;
  if (index < 0 || index >= static_cast<long>(dataArr_->count())) return;
  const Value& category = dataArr_->objectAtIndex(static_cast<std::size_t>(index));
  openSecondLevel(replyField(category, "typeID"), categoryText(replyField(category, "ShowName")));
}

void AllClassityView::openSecondLevel(const Value& typeId, const std::string& name) {
  auto host = AppShellHost::current();
  // Without a host or its main controller nothing opens.
  auto home = host ? host->mainViewController() : nullptr;
  if (!home) return;
  auto level = std::make_shared<VC_SecondType>();
  // The type id is read leniently as an int from its text.
  level->setType(platform::lenientInt(categoryText(typeId)));
  level->setTypeName(name);
  pushCategoryScreen(home, level);
}

void AllClassityView::modifyAttentionClasses() {
  auto chooser = std::make_shared<FirstPageSeletedAttentionClassViewController>();
  Rect frame = chooser->view()->frame();
  const double screenHeight = mainScreenHeight();
  // From 7.0 on, the chooser sits at the top and fills a short screen. Before 7.0 it drops 20
  // points unless this is the first visit, and on a short screen it is 20 points shorter.
  if (isSystem7OrLater()) {
    frame.origin.y = 0;
    if (screenHeight < kTallScreen) frame.size.height = screenHeight;
  } else {
    frame.origin.y = isFirstInThisClass_ ? 0 : 20;
    if (screenHeight < kTallScreen) frame.size.height = screenHeight - 20;
  }
  chooser_.show(chooser, frame);
}

void AllClassityView::haveSelectedAttentionClassesComplete() { chooser_.haveSelectedAttentionClassesComplete(); }

// ---- Three-column layout ----

void AllClassityView::loadListContent() {
  std::weak_ptr<AllClassityView> weak = std::static_pointer_cast<AllClassityView>(shared_from_this());
  // Buttons flow three per row, 105 points apart across and 41 down from a 5-point inset: i = 4
  // lands at x 110, y 46.
  for (std::size_t i = 0; i < mArr_showPages_->count(); ++i) {
    const Value& page = mArr_showPages_->objectAtIndex(i);
    // The tag is the page's typeID, so selected can find the record again.
    const int tag = platform::lenientInt(categoryText(replyField(page, "typeID")));
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(Rect(5 + static_cast<double>(i % 3) * (kPageButtonWidth + 5),
                          5 + static_cast<double>(i / 3) * (kPageButtonHeight + 5), kPageButtonWidth,
                          kPageButtonHeight));
    button->setBackgroundImage(bundlePicture("stclass_btn_back.png"), platform::kControlStateNormal);
    button->setBackgroundImage(bundlePicture("stclass_btn_back_h.png"), platform::kControlStateHighlighted);
    button->setTitle(categoryText(replyField(page, "typeName")), platform::kControlStateNormal);
    button->titleLabel()->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()));
    button->setTitleColor(Unity::getTextColor(), platform::kControlStateNormal);
    button->setTag(tag);
    button->addTarget(button.get(), [weak, tag](platform::Control&) {
      if (auto view = weak.lock()) view->selected(tag);
    }, platform::kControlEventTouchUpInside);
    myScrollView_->addSubview(button);
  }
}

void AllClassityView::selected(int tag) {
  // The first page with that typeID opens; if none matches, nothing happens.
  for (const Value& page : *mArr_showPages_) {
    if (platform::lenientInt(categoryText(replyField(page, "typeID"))) != tag) continue;
    openSecondLevel(Value(tag), categoryText(replyField(page, "ShowName")));
    return;
  }
}

}  // namespace talvenor
