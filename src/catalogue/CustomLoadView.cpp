/*
 * Builds the rows of the downloaded-bank lists. buildCommon reads a bank record's fields, creates
 * the title, subtitle and cover that both row kinds share, and returns false for a record without
 * an exam id. customTheLoadView then adds the download-state parts (progress bar, status button,
 * update badge), and customEditTheLoadView adds the select button. The free functions place a row
 * in a reusable cell, give its height and word its subtitle from the state code.
 */
#include "catalogue/CustomLoadView.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/BankCell.h"
#include "net/ReqUrl.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Rect;

namespace {

const Rect kTitleFrame(110, 15, 200, 70);
const Rect kCoverFrame(0, 10, kLoadViewCoverSide, kLoadViewCoverSide);
const Rect kProgressFrame(110, 115, 200, 3);
const Rect kStatusButtonFrame(265, 41, 48, 48);
const Rect kSelectButtonFrame(277, 63, 24, 24);
const Rect kUpdateBadgeFrame(-3, -5, 56, 36);

// The value under `key` as "%@" shows it.
std::string text(const platform::DictionaryRef& record, const char* key) {
  // A missing key gives "(null)", the text "%@" shows for nil, so fields read the same as
  // formatted text; a present value gives its description.
  const platform::Value value = record->objectForKey(key);
  return value.isAbsent() ? "(null)" : value.description();
}

// Loads the bank's cover from the question-bank service into the view,
// "tk_nopic.jpg" when that fails, and fits it into the row's square.
void loadCover(const std::shared_ptr<platform::ImageView>& cover, const std::string& examId,
               const std::shared_ptr<platform::Image>& placeholder) {
  // The completion holds the view weakly, so a cover arriving after the row is gone is dropped.
  std::weak_ptr<platform::ImageView> weakCover = cover;
  setImageWithURL(cover, ReqUrl::getBankCoverUrl(examId), placeholder,
                  [weakCover](std::shared_ptr<platform::Image> image, platform::ErrorRef, RemoteImageCacheType) {
                    auto shown = weakCover.lock();
                    if (!shown) return;
                    // When the fetch fails, the view shows the bundled picture; either image is
                    // then fitted into the square at the cover frame's origin.
                    if (!image) {
                      image = bundlePicture("tk_nopic.jpg");
                      shown->setImage(image);
                    }
                    fitImageViewInSquare(*shown, image.get(), kCoverFrame.origin, kLoadViewCoverSide);
                  });
}

}  // namespace

std::shared_ptr<platform::TableViewCell> cellShowingLoadView(platform::TableView& table,
                                                             const std::shared_ptr<CustomLoadView>& row) {
  constexpr const char* kIdentifier = "load";
  auto cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kIdentifier);
  const auto shown = cell->contentView()->subviews();  // a copy: removing changes the list
  // A dequeued cell is emptied first, so a reused cell never shows the previous row under the new
  // one.
  for (const auto& child : shown) child->removeFromSuperview();
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  // A null row leaves the cell empty.
  if (row) cell->contentView()->addSubview(row);
  return cell;
}

double loadViewRowHeight(const std::vector<std::shared_ptr<CustomLoadView>>& rows, long index) {
  constexpr double kEmptyListRowHeight = 64;
  // An index outside the list, for example index 0 of an empty list, gets 64 points.
  if (index < 0 || index >= static_cast<long>(rows.size())) return kEmptyListRowHeight;
  // Each row's own frame decides its height, so rows built at kLoadViewHeight all share that
  // height.
  return rows[static_cast<std::size_t>(index)]->frame().height();
}

platform::Color bankListBackground() { return platform::Color::fromRGBA(242 / 255.0, 242 / 255.0, 242 / 255.0); }

std::string loadViewSubtitle(const std::string& state, const std::string& count, float bar) {
  // States 1 and 2 give the question count, so count "120" gives "共120题". State 3 gives the
  // percentage done, so bar 0.456 gives "已下载：46%". State 4 gives the prompt to start, and any
  // other state gives an empty line.
  if (state == "1" || state == "2") return platform::format("%@共%@题", "", count);
  if (state == "3") return platform::format("已下载：%0.f%%", static_cast<double>(bar) * 100);
  if (state == "4") return platform::format("%@开始下载", "");
  return "";
}

bool CustomLoadView::buildCommon(const platform::DictionaryRef& record, double subtitleTop,
                                 const std::shared_ptr<platform::Image>& placeholder) {
  if (!record) return false;
  const platform::Value examId = record->objectForKey("exam_id");
  // A null record, or one whose exam_id is missing or null, builds nothing more than the bare row.
  if (examId.isNilOrNull()) return false;
  // Every field is stored as its "%@" text, so a missing name reads "(null)" rather than empty.
  str_examid_ = text(record, "exam_id");
  str_examname_ = text(record, "exam_name");
  str_count_ = text(record, "exam_q_count");
  str_size_ = text(record, "exam_size");
  str_status_ = text(record, "status");
  // The cache ignores the user id: none is read for it (a file read per row).
  MangerCache::sampleMangerCacheWith(std::nullopt)->setStr_QuestionBankName(str_examname_);

  // The title label takes any number of lines but stays pinned to the top of its 70-point frame.
  title_ = VerticalAlignmentLabel::create(kTitleFrame);
  title_->setFont(platform::Font::fontWithName("Arial", 14));
  title_->setTextColor(platform::Color::fromRGBA(32 / 255.0, 103 / 255.0, 97 / 255.0));
  title_->setNumberOfLines(0);
  title_->setVerticalAlignment(VerticalAlignmentTop);
  addSubview(title_);

  // The subtitle's top comes from the caller: the list row passes the title frame's bottom (15 +
  // 70 = 85), and the edit row passes 85 directly.
  subtitle_ = platform::Label::create(Rect(110, subtitleTop, 150, 29));
  subtitle_->setTag(kLoadViewSubtitleTag);
  subtitle_->setBackgroundColor(platform::Color::clearColor());
  subtitle_->setTextColor(platform::Color::darkGrayColor());
  subtitle_->setFont(platform::Font::fontWithName("Arial", 13));
  addSubview(subtitle_);

  cover_ = std::make_shared<platform::ImageView>(kCoverFrame);
  addSubview(cover_);
  loadCover(cover_, str_examid_, placeholder);
  return true;
}

std::shared_ptr<CustomLoadView> CustomLoadView::customTheLoadView(const platform::DictionaryRef& record,
                                                                  bool selected,
                                                                  std::weak_ptr<CustomLoadViewDelegate> delegate) {
  auto row = std::make_shared<CustomLoadView>(Rect(0, 0, 320, kLoadViewHeight));
  row->delegate_ = std::move(delegate);
  // A record that fails buildCommon still yields a row, empty apart from its frame and delegate.
  if (!row->buildCommon(record, kTitleFrame.maxY(), bundlePicture("guangGao.png"))) return row;
  Unity::refreshTheNewTypeTitle(*row->title_, row->str_examname_, false);

  const std::string& state = row->str_status_;
  // The progress is read from its text; for example "0.5" is passed on as the bar's rating and
  // shows as 50% in the subtitle.
  const float bar = static_cast<float>(platform::lenientDouble(text(record, "progress")));
  if (state == "3" || state == "4") {
    row->progress_ = RatingView::create(kProgressFrame);
    row->progress_->setRating(bar);
    // A waiting bank (4) has its bar built but hidden, while a running one (3) shows it.
    row->progress_->setHidden(state == "4");
    row->addSubview(row->progress_);
  }
  row->subtitle_->setText(loadViewSubtitle(state, row->str_count_, bar));

  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setFrame(kStatusButtonFrame);
  button->setSelected(selected);
  // Every status button starts hidden; the state only chooses its images and whether it takes
  // touches.
  button->setHidden(true);
  if (state == "1") {
    button->setImage(bundlePicture("yxz_01.png"), platform::kControlStateNormal);
  } else if (state == "2") {
    button->setUserInteractionEnabled(false);
  } else if (state == "3" || state == "4") {
    // The pause and download pictures swap between the normal and selected states, so the selected
    // flag passed in decides which picture a downloading bank shows.
    const bool running = state == "3";
    button->setImage(bundlePicture(running ? "暂停.png" : "下载.png"), platform::kControlStateNormal);
    button->setImage(bundlePicture(running ? "下载.png" : "暂停.png"), platform::kControlStateSelected);
  }
  row->statusButton_ = button;
  row->addSubview(button);

  // The badge sits on the cover rather than the row, offset slightly up and left so that it
  // overlaps the cover's corner.
  if (text(record, "isUpdate") == "1") {
    row->badge_ = std::make_shared<platform::ImageView>(kUpdateBadgeFrame);
    row->badge_->setImage(bundlePicture("newUpdateState.png"));
    row->cover_->addSubview(row->badge_);
  }
  return row;
}

std::shared_ptr<CustomLoadView> CustomLoadView::customEditTheLoadView(const platform::DictionaryRef& row,
                                                                      long index) {
  auto view = std::make_shared<CustomLoadView>(Rect(0, 0, 320, kLoadViewHeight));
  if (!view->buildCommon(row, 85, nullptr)) return view;
  view->title_->setText(view->str_examname_);
  // The edit row has no bar: a downloading bank shows 0%.
  view->subtitle_->setText(loadViewSubtitle(view->str_status_, view->str_count_, 0));

  auto select = platform::Button::buttonWithType(platform::ButtonType::Custom);
  select->setFrame(kSelectButtonFrame);
  select->setImage(bundlePicture("fx_02.png"), platform::kControlStateNormal);
  select->setImage(bundlePicture("fx_01.png"), platform::kControlStateSelected);
  // Tags start at 1, so row 0's button is tagged 1 and no select button has tag 0.
  select->setTag(static_cast<int>(index) + 1);
  // The row's tap toggles it.
  select->setUserInteractionEnabled(false);
  view->selectButton_ = select;
  view->addSubview(select);
  return view;
}

bool CustomLoadView::hasSelectedButton() const {
  // Every button in the row is checked, status and select alike, so a selected status button also
  // counts.
  for (const auto& child : subviews()) {
    auto button = std::dynamic_pointer_cast<platform::Button>(child);
    if (button && button->isSelected()) return true;
  }
  return false;
}

void CustomLoadView::btn_statusClick(const std::shared_ptr<platform::Button>& button) {
  // With the delegate gone, the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->buttonStatusClicked(button);
}

}  // namespace talvenor
