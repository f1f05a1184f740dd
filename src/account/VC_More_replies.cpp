// The settings tab's feedback replies: the poll, pushed replies, the
// feedback entry, the overlay and the read receipt.
#include "account/AccountForms.h"
#include "account/IssueFeedBackViewController.h"
#include "account/VC_More.h"
#include "shell/AppShellHost.h"
#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/font.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"

namespace talvenor {

namespace {

// Name under which a retried poll is scheduled and cancelled; both handleThePassOverNotifys and
// pollFailed cancel by it, so at most one retry waits.
constexpr const char* kPollSelector = "handleThePassOverNotifys";
constexpr double kRemindEntrance = 0.5;  // seconds

// A record's id as the receipt sends it: its text, whether a number or a
// string; "" when it has none.
std::string idOf(const platform::DictionaryRef& record) {
  const platform::Value id = record->objectForKey("id");
  if (id.isAbsent() || id.isNull()) return "";
  return platform::format("%@", id);
}

// The text without its "\r\n" pairs; a lone "\n" stays.
std::string withoutCarriageReturnLineFeeds(std::string text) {
  // The search resumes where the pair was removed, so "a\r\nb\r\nc" becomes "abc" in one pass.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 2);
  return text;
}

}  // namespace

void VC_More::handleThePassOverNotifys() {
  // A new poll replaces a retry that waits.
  platform::RunLoop::cancelPreviousPerformRequests(this, kPollSelector, {});
  const std::optional<std::string> token = Unity::getToken();
  if (!token || token->empty()) return;  // nothing to ask for without a device token
  // An earlier poll still running is cancelled; its blocks would be ignored anyway, as they no
  // longer match poll_.
  if (poll_) poll_->clearDelegatesAndCancel();
  poll_ = accountFormRequest(ReqUrl::getPushNotifys().absoluteString(), {{"token", *token}}, kRepliesTimeout);
  std::weak_ptr<VC_More> weak = self();
  // The blocks hold the request only weakly, so only poll_ keeps it alive, not its own callbacks.
  std::weak_ptr<WireFormDataRequest> weakPoll = poll_;
  poll_->setCompletionBlock([weak, weakPoll] {
    auto screen = weak.lock();
    auto finished = weakPoll.lock();
    // Only the current poll's reply is used; poll_ is cleared before parsing, so a new poll can
    // start from there.
    if (!screen || !finished || finished != screen->poll_) return;
    screen->poll_.reset();
    screen->pollFinished(JSONValue(finished->responseString()));
  });
  poll_->setFailedBlock([weak, weakPoll] {
    auto screen = weak.lock();
    if (!screen || weakPoll.lock() != screen->poll_) return;
    screen->poll_.reset();
    screen->pollFailed();
  });
  poll_->startAsynchronous();
}

void VC_More::pollFinished(const platform::Value& reply) {
  // A reply whose query.run_number is not 1 is dropped whole, leaving the list and the count as
  // they were.
  if (replyInteger(replyField(replyField(reply, "query"), "run_number")) != 1) return;
  if (const platform::ArrayRef records = replyField(reply, "Info").asArray()) {
    for (const platform::Value& entry : *records) {
      if (const platform::DictionaryRef record = entry.asDictionary()) listReply(record);
    }
  }
  // After a poll the count covers the whole list, so every listed reply, old or new, counts as
  // unread.
  showIssueCnt_ = static_cast<int>(issues_.size());
  if (issues_.empty()) return;  // no dots without a reply to show
  addRedPointHint();
}

void VC_More::pollFailed() {
  std::weak_ptr<VC_More> weak = self();
  // Cancelling first keeps a single retry: two failures 10 s apart leave one retry 30 s after the
  // second.
  platform::RunLoop::cancelPreviousPerformRequests(this, kPollSelector, {});
  platform::RunLoop::performAfterDelay(this, kPollSelector, {}, kPollRetryDelay, [weak] {
    if (auto screen = weak.lock()) screen->handleThePassOverNotifys();
  });
}

bool VC_More::listReply(const platform::DictionaryRef& record) {
  const std::string id = idOf(record);
  // Records without an id are never matched, so each is appended, even twice; a listed id returns
  // false.
  if (!id.empty()) {
    for (const auto& listed : issues_) {
      if (idOf(listed) == id) return false;  // listed already
    }
  }
  issues_.push_back(record);
  return true;
}

void VC_More::receiveTheRemoteNotification() {
  auto host = AppShellHost::current();
  if (host && host->pushUserInfo()) {
    // The count rises only for a pushed reply that is newly listed; a repeat of a listed id leaves
    // it alone, yet the dots below are still added.
    if (const platform::DictionaryRef record = host->pushUserInfoNew().asDictionary(); record && listReply(record)) {
      ++showIssueCnt_;
    }
  }
  addRedPointHint();
}

void VC_More::gotoTheIssueFeedBackViewController() {
  // With no count or no listed reply the entry opens the feedback form instead; a 640×1136 pixel
  // screen takes the first nib, any other size the "-4" one.
  if (showIssueCnt_ < 1 || issues_.empty()) {
    const platform::Size pixels = platform::Screen::mainScreen().currentModeSize();
    const bool tall = pixels.width == 640 && pixels.height == 1136;
    Unity::pushToViewControllerCurrentViewController(
        self(),
        std::make_shared<IssueFeedBackViewController>(tall ? "IssueFeedBackViewController"
                                                           : "IssueFeedBackViewController-4"),
        true, {}, false);
    return;
  }
  // The newest counted reply is shown: with 3 listed and a count of 2 the index is 1; a count of 5
  // is capped to index 2. Both being at least 1 keeps the index at 0 or above.
  const std::size_t index = std::min(issues_.size(), static_cast<std::size_t>(showIssueCnt_)) - 1;
  addIssueFeedBackRemindView(issues_[index]);
}

void VC_More::addIssueFeedBackRemindView(const platform::DictionaryRef& record) {
  auto window = platform::Application::sharedApplication()->keyWindow();
  if (!window || remindView()) return;
  // Kept so that closing the overlay sends the receipt for this very record.
  shownRecord_ = record;
  auto dimming = std::make_shared<platform::View>(view()->bounds());
  dimming->setBackgroundColor(platform::Color::fromRGBA(0, 0, 0, 0.3));
  auto remind = IssueFeedBackRemindView::create();
  remind->setDelegate(self());
  remind->setCenter(platform::Point{view()->bounds().size.width / 2, window->bounds().size.height / 2});
  dimming->addSubview(remind);

  auto top = remind->topLabel();
  auto line = remind->lineLabel();
  auto say = remind->feedSayLabel();
  auto bottom = remind->bottomLabel();
  top->setText(withoutCarriageReturnLineFeeds(record->stringForKey("Title")));
  bottom->setText(withoutCarriageReturnLineFeeds(record->stringForKey("ReplyContent")));
  const platform::Font font = platform::Font::fontWithName("Arial", 14);
  // Sets the label's height to its text measured in 14 pt Arial at the label's width, then moves
  // it to y.
  auto fit = [&](platform::Label& label, double y) {
    platform::Rect frame = label.frame();
    frame.size.height = Unity::getLabelRealSizeAccording(font, frame.size.width, label.text().value_or("")).height;
    frame.origin.y = y;
    label.setFont(font);
    label.setFrame(frame);
  };
  // The four parts are stacked top to bottom, each 10 points below the one before.
  fit(*top, top->frame().origin.y + 10);
  auto place = [](platform::View& view, double y) {
    platform::Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
  };
  place(*line, top->frame().maxY() + 10);
  place(*say, line->frame().maxY() + 10);
  fit(*bottom, say->frame().maxY() + 10);
  auto scroll = remind->mainScrollView();
  const double labels =
      top->frame().size.height + line->frame().size.height + say->frame().size.height + bottom->frame().size.height;
  // Scrollable height: the four parts' heights plus 45 points.
  scroll->setContentSize(platform::Size{scroll->frame().size.width, labels + 45});

  platform::LayerAnimation entrance;
  entrance.keyPath = "transform";
  entrance.duration = kRemindEntrance;
  entrance.timingFunction = "easeInEaseOut";
  dimming->layer().addAnimation(entrance, "transform");
  window->addSubview(dimming);
  remindView_ = remind;
}

void VC_More::iHaveReadTheContentClicked(IssueFeedBackRemindView& view) {
  // The overlay's superview is the dimming view, so removing it takes both off the window.
  if (auto dimming = view.superview()) dimming->removeFromSuperview();
  remindView_.reset();
  const platform::DictionaryRef record = shownRecord_;
  shownRecord_.reset();
  if (!record) return;
  sendReadReceipt(record);
  // The reply read is the one shown, whatever a poll or push did meanwhile.
  std::erase_if(issues_, [&](const platform::DictionaryRef& listed) { return listed == record; });
  // The count drops by one but never past the list's size nor below 0: a count of 3 with 1 reply
  // left becomes 1.
  showIssueCnt_ = std::max(0, std::min(showIssueCnt_ - 1, static_cast<int>(issues_.size())));
  if (!issues_.empty()) return;
  // Once every reply is read, the host's pushed record is cleared and the dots come off.
  showIssueCnt_ = 0;
  if (auto host = AppShellHost::current()) host->setPushUserInfo(nullptr);
  removeRedPintHint();
}

void VC_More::sendReadReceipt(const platform::DictionaryRef& record) {
  const std::optional<std::string> token = Unity::getToken();
  const std::string id = idOf(record);
  // No receipt without a token or an id; the record still leaves the list.
  if (!token || token->empty() || id.empty()) return;
  accountFormRequest(ReqUrl::getTellSeverIssueIsReaded().absoluteString(), {{"id", id}, {"token", *token}},
                     kRepliesTimeout)
      ->startAsynchronous();
}

}  // namespace talvenor
