// The small overlays that show one reply to the user's feedback: a card of
// 260 x 265 points with rounded corners and a shadow, holding a scroll view
// (tag 320) with the title (321), a rule (322), the "回复：" caption (323)
// and the reply text (324), and a button that tells the delegate the reply
// was read. The settings tab lays the labels out for their texts.
// ErrorFeedBackRemindView is its twin with a page number (325) and a
// second button; nothing in the application creates one.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace talvenor {

class IssueFeedBackRemindView;
class ErrorFeedBackRemindView;

class IssueFeedBackRemindViewDelegate {
 public:
  virtual ~IssueFeedBackRemindViewDelegate() = default;
  virtual void iHaveReadTheContentClicked(IssueFeedBackRemindView& view) = 0;
  virtual void gotoSeeSee(IssueFeedBackRemindView& view) = 0;
};

class ErrorFeedBackRemindViewDelegate {
 public:
  virtual ~ErrorFeedBackRemindViewDelegate() = default;
  virtual void iHaveReadTheContentClicked(ErrorFeedBackRemindView& view) = 0;
  virtual void gotoSeeSee(ErrorFeedBackRemindView& view) = 0;
};

// What both overlays share: the card and its tagged parts.
class FeedBackRemindCard : public platform::View {
 public:
  static constexpr double kWidth = 260;
  static constexpr double kHeight = 265;
  enum Tags { kScrollTag = 320, kTopTag = 321, kLineTag = 322, kSayTag = 323, kBottomTag = 324, kPageTag = 325 };

  // Not retained: the card's subviews own them.
  std::shared_ptr<platform::ScrollView> mainScrollView() const { return mainScrollView_.lock(); }
  std::shared_ptr<platform::Label> topLabel() const { return topLabel_.lock(); }
  std::shared_ptr<platform::Label> lineLabel() const { return lineLabel_.lock(); }
  std::shared_ptr<platform::Label> feedSayLabel() const { return feedSayLabel_.lock(); }
  std::shared_ptr<platform::Label> bottomLabel() const { return bottomLabel_.lock(); }

 protected:
  FeedBackRemindCard();
  // Builds the card; `withPageNumber` adds the page label (tag 325).
  // Answers the card's content view, to which buttons are added.
  std::shared_ptr<platform::View> buildCard(bool withPageNumber);
  // A button on the card that runs `action` on this view while it lives.
  void addCardButton(platform::View& card, platform::Rect frame, const std::string& title,
                     std::function<void(FeedBackRemindCard&)> action);

 private:
  std::weak_ptr<platform::ScrollView> mainScrollView_;
  std::weak_ptr<platform::Label> topLabel_;
  std::weak_ptr<platform::Label> lineLabel_;
  std::weak_ptr<platform::Label> feedSayLabel_;
  std::weak_ptr<platform::Label> bottomLabel_;
};

class IssueFeedBackRemindView final : public FeedBackRemindCard {
 public:
  // The frame is not used: the card is always 260 x 265 at the origin.
  static std::shared_ptr<IssueFeedBackRemindView> create(platform::Rect frame = {});

  // Not retained.
  std::shared_ptr<IssueFeedBackRemindViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<IssueFeedBackRemindViewDelegate>& delegate) { delegate_ = delegate; }

  // The card's button: tells the delegate the reply was read.
  void iKnowBtnClicked();

 private:
  std::weak_ptr<IssueFeedBackRemindViewDelegate> delegate_;
};

class ErrorFeedBackRemindView final : public FeedBackRemindCard {
 public:
  static std::shared_ptr<ErrorFeedBackRemindView> create(platform::Rect frame = {});

  std::shared_ptr<platform::Label> pageNumLabel() const { return pageNumLabel_.lock(); }
  std::shared_ptr<ErrorFeedBackRemindViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ErrorFeedBackRemindViewDelegate>& delegate) { delegate_ = delegate; }

  void iKnowBtnClicked();
  void goToSeeSee();

 private:
  std::weak_ptr<ErrorFeedBackRemindViewDelegate> delegate_;
  std::weak_ptr<platform::Label> pageNumLabel_;
};

}  // namespace talvenor
