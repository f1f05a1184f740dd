/*
 * Builds the feedback-reply overlays. FeedBackRemindCard makes the white, shadowed card with its
 * tagged scroll view and labels, keeping only weak handles to them, and adds buttons whose taps
 * reach this view while it lives. Each concrete view's create builds the card first and attaches
 * its buttons afterwards. Each button calls the matching delegate method when a delegate is still
 * alive. The error variant also finds its page label by tag once the card exists.
 */
#include "account/FeedBackRemindViews.h"

#include "platform/graphics/color.h"

namespace talvenor {

namespace {

// setNumberOfLines(0) lets the label wrap onto as many lines as its text needs.
std::shared_ptr<platform::Label> addLabel(platform::View& parent, platform::Rect frame, int tag) {
  auto label = std::make_shared<platform::Label>(frame);
  label->setTag(tag);
  label->setNumberOfLines(0);
  parent.addSubview(label);
  return label;
}

}  // namespace

FeedBackRemindCard::FeedBackRemindCard() : View(platform::Rect(0, 0, kWidth, kHeight)) {}

std::shared_ptr<platform::View> FeedBackRemindCard::buildCard(bool withPageNumber) {
  auto card = std::make_shared<platform::View>(platform::Rect(0, 0, kWidth, kHeight));
  card->setBackgroundColor(platform::Color::whiteColor());
  platform::Layer& layer = card->layer();
  layer.setCornerRadius(5);
  layer.setShadowColor(platform::Color::blackColor());
  layer.setShadowOffset(platform::Size{0, 3});
  layer.setShadowOpacity(0.7);
  layer.setShadowRadius(5);
  // The scroll view covers the top 215 points of the card. The band below, from 215 to 265, holds
  // the page label (225 to 255) and the buttons (222 to 258).
  auto scroll = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, kWidth, 215));
  scroll->setTag(kScrollTag);
  scroll->setShowsVerticalScrollIndicator(false);
  card->addSubview(scroll);
  // Only weak references are kept because the subview tree owns these views; once the card is
  // gone, the accessors answer null.
  mainScrollView_ = scroll;
  topLabel_ = addLabel(*scroll, platform::Rect(10, 0, 240, 20), kTopTag);
  auto line = addLabel(*scroll, platform::Rect(10, 30, 240, 1), kLineTag);
  line->setBackgroundColor(platform::Color::lightGrayColor());
  lineLabel_ = line;
  auto say = addLabel(*scroll, platform::Rect(10, 40, 240, 20), kSayTag);
  say->setText("回复：");
  feedSayLabel_ = say;
  bottomLabel_ = addLabel(*scroll, platform::Rect(10, 70, 240, 20), kBottomTag);
  // The page label goes on the card, outside the scroll view, so it stays in place while the reply
  // scrolls.
  if (withPageNumber) addLabel(*card, platform::Rect(10, 225, 60, 30), kPageTag);
  // The card becomes this view's subview. The returned card is where callers add buttons, not this
  // view itself.
  addSubview(card);
  return card;
}

void FeedBackRemindCard::addCardButton(platform::View& card, platform::Rect frame, const std::string& title,
                                       std::function<void(FeedBackRemindCard&)> action) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, frame);
  button->setTitle(title, platform::kControlStateNormal);
  // shared_from_this needs this view to be owned by a shared_ptr already. That is why each create
  // wraps the new view before calling buildCard and addCardButton.
  std::weak_ptr<platform::View> weak = std::static_pointer_cast<platform::View>(shared_from_this());
  button->addTarget(
      this,
      [weak, action = std::move(action)](platform::Control&) {
        // The lock fails once the view is gone, so a late tap does nothing.
        if (auto view = std::static_pointer_cast<FeedBackRemindCard>(weak.lock())) action(*view);
      },
      platform::kControlEventTouchUpInside);
  card.addSubview(button);
}

std::shared_ptr<IssueFeedBackRemindView> IssueFeedBackRemindView::create(platform::Rect) {
  std::shared_ptr<IssueFeedBackRemindView> view(new IssueFeedBackRemindView());
  auto card = view->buildCard(false);
  view->addCardButton(*card, platform::Rect(80, 222, 100, 36), "我知道了",
                      [](FeedBackRemindCard& shown) { static_cast<IssueFeedBackRemindView&>(shown).iKnowBtnClicked(); });
  return view;
}

void IssueFeedBackRemindView::iKnowBtnClicked() {
  // Without a live delegate the tap is dropped. Nothing in this variant ever calls the delegate's
  // gotoSeeSee.
  if (auto receiver = delegate()) receiver->iHaveReadTheContentClicked(*this);
}

std::shared_ptr<ErrorFeedBackRemindView> ErrorFeedBackRemindView::create(platform::Rect) {
  std::shared_ptr<ErrorFeedBackRemindView> view(new ErrorFeedBackRemindView());
  auto card = view->buildCard(true);
  // buildCard(true) added the page label with tag 325, and it is found by that tag.
  // dynamic_pointer_cast yields null if the view under that tag is not a label.
  view->pageNumLabel_ = std::dynamic_pointer_cast<platform::Label>(card->viewWithTag(kPageTag));
  view->addCardButton(*card, platform::Rect(80, 222, 80, 36), "我知道了",
                      [](FeedBackRemindCard& shown) { static_cast<ErrorFeedBackRemindView&>(shown).iKnowBtnClicked(); });
  // The two buttons split the band across the card's 260-point width, one at 80 to 160 and one at
  // 170 to 250.
  view->addCardButton(*card, platform::Rect(170, 222, 80, 36), "去看看",
                      [](FeedBackRemindCard& shown) { static_cast<ErrorFeedBackRemindView&>(shown).goToSeeSee(); });
  return view;
}

void ErrorFeedBackRemindView::iKnowBtnClicked() {
  if (auto receiver = delegate()) receiver->iHaveReadTheContentClicked(*this);
}

void ErrorFeedBackRemindView::goToSeeSee() {
  if (auto receiver = delegate()) receiver->gotoSeeSee(*this);
}

}  // namespace talvenor
