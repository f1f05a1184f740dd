/*
 * Builds a strip of five title tabs, with a marker over the chosen one, and reports tab taps to a
 * delegate. create() must be used because build() takes a weak reference through shared_from_this,
 * which needs the strip already owned by a shared pointer. mark() moves the marker and restyles
 * every tab. select() decides whether a change is marked and whether the delegate hears of it.
 */
#include "catalogue/STTitleTabView.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/lenient_number.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr std::array<const char*, kTitleTabCount> kTitles = {"推荐", "最新", "最热", "全部分类", "搜索"};
constexpr double kButtonTop = 28;
constexpr double kButtonHeight = 36;

}  // namespace

std::shared_ptr<STTitleTabView> STTitleTabView::create(Rect frame) {
  auto strip = std::make_shared<STTitleTabView>(frame);
  strip->build();
  return strip;
}

void STTitleTabView::build() {
  setBackgroundColor(Unity::getGreenColor());
  // The tabs split the width equally: a 320-point strip gives 64-point tabs at x 0, 64, 128, 192
  // and 256.
  const double width = frame().size.width / kTitleTabCount;
  std::weak_ptr<STTitleTabView> weak = std::static_pointer_cast<STTitleTabView>(shared_from_this());
  for (int i = 0; i < kTitleTabCount; ++i) {
    auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom,
                                                     Rect(width * i, kButtonTop, width, kButtonHeight));
    button->setTitle(kTitles[static_cast<std::size_t>(i)], platform::kControlStateNormal);
    button->titleLabel()->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()));
    button->setTitleColor(Unity::getWhiteColor(), platform::kControlStateNormal);
    button->addTarget(
        this,
        [weak, i](platform::Control& sender) {
          // The action holds the strip weakly, so the buttons the strip owns do not keep it alive.
          if (auto strip = weak.lock()) strip->select(i, static_cast<platform::Button*>(&sender));
        },
        platform::kControlEventTouchUpInside);
    buttons_[static_cast<std::size_t>(i)] = button;
    addSubview(button);
  }
  marker_ = platform::View::create(buttons_[0]->frame());
  marker_->setTag(kTitleTabMarkerTag);
  marker_->setBackgroundColor(platform::Color::clearColor());
  // The marker lies over the buttons, so with interaction off, taps pass through to them.
  marker_->setUserInteractionEnabled(false);
  addSubview(marker_);
  mark(0);
}

void STTitleTabView::mark(int index) {
  marker_->setFrame(buttons_[static_cast<std::size_t>(index)]->frame());
  for (int i = 0; i < kTitleTabCount; ++i) {
    const auto& button = buttons_[static_cast<std::size_t>(i)];
    const bool selected = i == index;
    button->setBackgroundImage(selected ? bundlePicture("titletab_background.png") : nullptr,
                               platform::kControlStateNormal);
    button->setTitleColor(selected ? Unity::getRedColor() : Unity::getWhiteColor(), platform::kControlStateNormal);
  }
}

void STTitleTabView::select(int index, const Sender& sender) {
  const std::string* text = std::get_if<std::string>(&sender);
  // A text sender is parsed as a number and compared with the current index, not with index.
  // Selecting 2 with "2" while 2 is current does nothing. Other senders are never skipped.
  if (text && platform::lenientInt(*text) == currIndex_) return;
  mark(index);
  currIndex_ = index;
  // Only non-text senders such as button taps reach the delegate, which gets the index counted
  // from 1: the third tab reports 3.
  if (text) return;
  if (auto delegate = delegate_.lock()) delegate->titleTabSeleteIndex(index + 1);
}

}  // namespace talvenor
