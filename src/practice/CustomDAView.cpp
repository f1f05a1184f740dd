/*
 * Builds one section of the answer card: a title label across the top, then a grid of numbered
 * square buttons, six to a row, each styled by the status its question has in the per-user
 * database for the cached bank and paper. After construction, initWithDAViewWith lays out the
 * buttons, styles each through customButtonWithButton and resizes the view to heightFor. A tap
 * reaches btn_questionClicked, which passes the card title kept in str_type_ and the button's tag
 * to the delegate, but only while the delegate is still alive.
 */
#include "practice/CustomDAView.h"

#include <cstdlib>

#include "platform/foundation/format.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Rect;

// The view starts as a bare title strip; initWithDAViewWith sets the full height once the items
// are laid out.
CustomDAView::CustomDAView() : platform::View(Rect(0, 0, kWidth, kTitleHeight)) {}

double CustomDAView::heightFor(std::size_t count) {
  // The row count rounds up: 7 items take (7 + 5) / 6 = 2 rows, so heightFor(7) is 50 * 2 + 30 =
  // 130, and zero items leave only the 30-point title.
  const std::size_t rows = (count + kButtonsPerRow - 1) / kButtonsPerRow;
  return kCellPitch * static_cast<double>(rows) + kTitleHeight;
}

void CustomDAView::initWithDAViewWith(const std::string& cardTitle, const platform::ArrayRef& items,
                                      const std::string& mode) {
  str_type_ = cardTitle;
  auto title = platform::Label::create(Rect(10, 0, 290, kTitleHeight));
  title->setBackgroundColor(platform::Color::clearColor());
  title->setFont(platform::Font::fontWithName("Arial Rounded MT Bold", 17));
  title->setText(cardTitle);
  addSubview(title);

  // A null item array lays out no buttons and leaves the view at title height.
  const std::size_t count = items ? items->count() : 0;
  auto cache = MangerCache::getMangerCache();
  // Without a cache, both ids are empty text, and the status lookups still run with them.
  const std::string bankId = cache ? cache->str_examid().value_or("") : "";
  const std::string paperId = cache ? cache->str_testPaperID().value_or("") : "";
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  for (std::size_t i = 0; i < count; ++i) {
    // Index 7 falls in column 1 and row 1, so its button's origin is (60, 80).
    const double column = static_cast<double>(i % kButtonsPerRow);
    const double row = static_cast<double>(i / kButtonsPerRow);
    auto button = std::make_shared<platform::Button>(
        platform::ButtonType::Custom,
        Rect(10 + kCellPitch * column, kTitleHeight + kCellPitch * row, kButtonSide, kButtonSide));
    // The tag is the item's zero-based index, which btn_questionClicked hands to the delegate; the
    // visible title is the one-based number.
    button->setTag(static_cast<int>(i));
    const std::string id = items->objectAtIndex(i).asDictionary()
                               ? items->objectAtIndex(i).asDictionary()->stringForKey("id")
                               : std::string();
    // A missing database, no stored mark or non-numeric text all give status 0.
    const auto status = database ? database->getTheQuestion_offlineMark(id, mode, bankId, paperId) : std::nullopt;
    customButtonWithButton(*button, std::to_string(i + 1), status ? std::atoi(status->c_str()) : 0);
    button->addTarget(
        this, [this](platform::Control& control) { btn_questionClicked(static_cast<platform::Button&>(control)); },
        platform::kControlEventTouchUpInside);
    addSubview(button);
  }
  setFrame(Rect(0, 0, kWidth, heightFor(count)));
}

void CustomDAView::customButtonWithButton(platform::Button& button, const std::string& title, int status) {
  const auto teal = platform::Color::fromRGB255(32, 103, 97);
  const char* picture = nullptr;
  platform::Color colour = teal;
  switch (status) {
    case 1: picture = "state_04.png"; colour = platform::Color::whiteColor(); break;
    case 2: picture = "state_03.png"; break;
    case 3: picture = "state_01.png"; break;
    case 4: picture = "state_02.png"; colour = platform::Color::whiteColor(); break;
    // Any other status, including 0, returns before anything is set, so such a button shows
    // neither a picture nor its number.
    default: return;
  }
  button.setBackgroundImage(platform::Image::imageNamed(picture), platform::kControlStateNormal);
  button.setTitle(title, platform::kControlStateNormal);
  button.setTitleColor(colour, platform::kControlStateNormal);
}

void CustomDAView::btn_questionClicked(platform::Button& button) {
  // The delegate is held weakly; once it is gone, a tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->selectQuestionWithType(str_type_, button.tag());
}

}  // namespace talvenor
