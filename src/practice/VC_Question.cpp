// The question screen's views, layout and the buttons its send state hides.
#include "practice/VC_Question.h"

#include <algorithm>

#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "shell/WebViewShadows.h"
#include "shell/ZoomPhotoView.h"
#include "platform/media/audio_player.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_view.h"
#include "platform/foundation/timer.h"
#include "practice/MyMPMoviePlayerController.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

// The height of the bottom bar and of each of its buttons.
constexpr double kTabBarHeight = 49;
// The card's height until updateUIWithIOS7 replaces it with answerCardHeight().
constexpr double kAnswerCardHeight = 396;

// True from system version 7.0 up. It chooses the layout with the 20-point status strip.
bool isIOS7OrLater() { return platform::Device::currentDevice().systemVersionNumber() >= 7.0; }

// A bar button with a short title that a finger (or the runner) can find.
std::shared_ptr<platform::Button> barButton(const std::string& title, double x) {
  // Each button is 35 wide and as tall as the bar. An empty title is left unset, which iconButton
  // relies on.
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(x, 0, 35, kTabBarHeight));
  if (!title.empty()) button->setTitle(title, platform::kControlStateNormal);
  button->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
  return button;
}

// A bar button drawn as an icon over a caption; touches pass through both
// to the button.
std::shared_ptr<platform::Button> iconButton(std::shared_ptr<platform::ImageView>& icon,
                                             std::shared_ptr<platform::Label>& caption, const std::string& text) {
  // The icon and caption are returned through the reference parameters, so the caller keeps them
  // as members. The 35-wide caption sits under the 20-point icon, at y 28.
  auto button = barButton("", 0);
  icon = std::make_shared<platform::ImageView>(Rect(8, 4, 20, 20));
  icon->setUserInteractionEnabled(false);
  button->addSubview(icon);
  caption = platform::Label::create(Rect(0, 28, 35, 18));
  caption->setText(text);
  caption->setTextAlignment(platform::TextAlignment::Center);
  caption->setTextColor(platform::Color::whiteColor());
  caption->setUserInteractionEnabled(false);
  button->addSubview(caption);
  return button;
}

}  // namespace

VC_Question::VC_Question() = default;

VC_Question::~VC_Question() {
  // The posters, pages, players and panel outlive nothing of the screen.
  for (auto* poster : {&getAnswers_post, &getQuestion_post, &sendFeedBack_post}) {
    // Pending requests may still reply; with their delegates cleared, the replies no longer reach
    // this screen.
    if (*poster) (*poster)->setDelegate(nullptr);
  }
  if (txt_feedContent) txt_feedContent->setDelegate(nullptr);
  if (scr_answerCard) scr_answerCard->setDelegate(nullptr);
  // The dimming view and panel are detached only once installFeedbackPanel has placed them.
  if (panelInstalled_) {
    v_bgView->removeFromSuperview();
    v_feedBack->removeFromSuperview();
  }
  // The page delegates are weak pointers. An empty one detaches this screen from both pages.
  if (web_questionView) web_questionView->setDelegate({});
  if (web_foreQuestion) web_foreQuestion->setDelegate({});
  // The hint's timer stays: it ends a hint still showing in its time.
  if (moveGuardTimer_) moveGuardTimer_->invalidate();
  if (avplayer) avplayer->stop();
  // Removes every observation registered with this screen as the observer.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void VC_Question::loadView() {
  // Frames here are those of a 480-point screen without a status strip; updateUIWithIOS7 resets
  // them in viewDidLoad. The order of addSubview sets the stacking: guide on top, then panel,
  // dimming view, bar, card, stem pane and page.
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  auto root = view();

  // Hidden until updateUIWithIOS7 shows it on system 7 or later.
  v_statusStrip = platform::View::create(Rect(0, 0, 320, 20));
  v_statusStrip->setBackgroundColor(Unity::getGreenColor());
  v_statusStrip->setHidden(true);
  root->addSubview(v_statusStrip);

  v_navbar = platform::View::create(Rect(0, 0, 320, 48));
  v_navbar->setBackgroundColor(Unity::getGreenColor());
  lab_tittle = platform::Label::create(Rect(60, 0, 200, 48));
  lab_tittle->setTextAlignment(platform::TextAlignment::Center);
  lab_tittle->setTextColor(platform::Color::whiteColor());
  v_navbar->addSubview(lab_tittle);
  // Made by barButton, then widened to 60 by 48 for the navigation bar.
  btn_back = barButton("返回", 0);
  btn_back->setFrame(Rect(0, 0, 60, 48));
  v_navbar->addSubview(btn_back);
  btn_setting = barButton("设置", 0);
  btn_setting->setFrame(Rect(260, 0, 60, 48));
  v_navbar->addSubview(btn_setting);
  root->addSubview(v_navbar);

  v_fore = platform::View::create(Rect(0, 48, 320, 54));
  root->addSubview(v_fore);

  web_questionView = platform::WebView::create(Rect(0, 102, 320, 308));
  root->addSubview(web_questionView);

  // The stem pane overlaps the top of the page. It stays hidden until a compose question fills it.
  v_foreQuestion = platform::View::create(Rect(0, 82, 320, 328));
  web_foreQuestion = platform::WebView::create(Rect(0, 0, 320, 328));
  v_foreQuestion->addSubview(web_foreQuestion);
  btn_readQuestion = barButton("收起题干", 0);
  // The normal and selected states carry different titles, so setting the button's selected flag
  // switches its caption.
  btn_readQuestion->setTitle("展开题干", platform::kControlStateSelected);
  btn_readQuestion->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
  v_foreQuestion->addSubview(btn_readQuestion);
  root->addSubview(v_foreQuestion);

  // The bar starts at y 0; updateUIWithIOS7 moves it to the screen's bottom.
  tabBarView = platform::View::create(Rect(0, 0, 320, kTabBarHeight));
  tabBarView->setBackgroundColor(Unity::getGreenColor());
  double x = 0;
  auto place = [&](const std::shared_ptr<platform::Button>& button) {
    button->setFrame(Rect(x, 0, 35, kTabBarHeight));
    tabBarView->addSubview(button);
    // Nine buttons stepped 35.5 apart fit 320 points: the last starts at 284 and ends at 319.
    x += 35.5;
  };
  btn_PreQuestion = barButton("上一题", 0);
  place(btn_PreQuestion);
  btn_answerCard = barButton("答题卡", 0);
  place(btn_answerCard);
  btn_tag = barButton("标记", 0);
  btn_tag->setTitle("取消标记", platform::kControlStateSelected);
  place(btn_tag);
  btn_answer = barButton("答案", 0);
  place(btn_answer);
  // iconButton fills collectionImageV and collectionLabel; the icon's image is set afterwards.
  btn_collect = iconButton(collectionImageV, collectionLabel, "收藏");
  collectionImageV->setImage(platform::Image::imageNamed("collection.png"));
  place(btn_collect);
  btn_feedBack = barButton("反馈", 0);
  place(btn_feedBack);
  btn_stopexuce = barButton("结束练习", 0);
  place(btn_stopexuce);
  btn_subMit = iconButton(hindinImageV, hindInLabel, "交卷");
  place(btn_subMit);
  btn_nextQuestion = barButton("下一题", 0);
  place(btn_nextQuestion);

  // The card lies behind the bar, so that the bar's buttons (the card's
  // own among them) stay within reach while it is open.
  v_answerCard = platform::View::create(Rect(320, 102, 320, kAnswerCardHeight));
  // The flexible height lets the scroll view follow the card when updateUIWithIOS7 gives it
  // answerCardHeight().
  scr_answerCard = std::make_shared<platform::ScrollView>(Rect(0, 0, 320, kAnswerCardHeight));
  scr_answerCard->setAutoresizingMask(platform::kAutoresizingFlexibleHeight);
  v_answerCard->addSubview(scr_answerCard);
  root->addSubview(v_answerCard);
  root->addSubview(tabBarView);

  // A full-screen half-transparent black layer under the feedback panel. The panel is added after
  // it, so it sits above the dimming.
  v_bgView = platform::View::create(platform::Screen::mainScreen().bounds());
  v_bgView->setBackgroundColor(platform::Color::fromWhite(0, 0.5));
  root->addSubview(v_bgView);
  v_feedBack = platform::View::create(Rect(12, 80, 280, 300));
  v_feedBack->setBackgroundColor(platform::Color::whiteColor());
  lab_number = platform::Label::create(Rect(10, 5, 200, 30));
  v_feedBack->addSubview(lab_number);
  txt_feedContent = std::make_shared<platform::TextView>(Rect(10, 40, 260, 150));
  txt_feedContent->setTag(kFeedbackTextTag);
  v_feedBack->addSubview(txt_feedContent);
  btn_feedBackClose = barButton("关闭", 0);
  btn_feedBackClose->setFrame(Rect(30, 200, 90, 40));
  btn_feedBackClose->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
  v_feedBack->addSubview(btn_feedBackClose);
  btn_feedBackSend = barButton("提交", 0);
  btn_feedBackSend->setFrame(Rect(160, 200, 90, 40));
  btn_feedBackSend->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
  v_feedBack->addSubview(btn_feedBackSend);
  root->addSubview(v_feedBack);

  // The guide covers the whole screen and is added last, so it lies over everything when shown.
  img_guide = std::make_shared<platform::ImageView>(platform::Screen::mainScreen().bounds());
  root->addSubview(img_guide);
}

void VC_Question::viewDidLoad() {
  // The move guard starts free, so the first move is allowed.
  handleQuestionReadFailed = true;
  // The tab container must not page sideways under the question screen.
  if (auto host = AppShellHost::current()) {
    if (auto pages = host->pageScrollView()) pages->setScrollEnabled(false);
  }
  // Layout comes first, so the card and bar have their final frames before any load uses them.
  updateUIWithIOS7();
  if (isIOS7OrLater()) setAutomaticallyAdjustsScrollViewInsets(false);

  img_guide->setHidden(true);
  btn_answerCard->setAdjustsImageWhenHighlighted(false);
  view()->setBackgroundColor(platform::Color::fromRGBA(242.0 / 255, 242.0 / 255, 242.0 / 255, 1));

  // The streamed-audio player exists from load on, before any page asks for audio.
  newplayer = std::make_shared<platform::Player>();
  txt_feedContent->setDelegate(this);
  scr_answerCard->setDelegate(this);
  scr_answerCard->setShowsHorizontalScrollIndicator(false);
  scr_answerCard->setShowsVerticalScrollIndicator(false);
  // Empty containers, rather than null ones, for the lookups that run before a set is loaded.
  mArr_allKeys = platform::Array::make();
  dict_allQuestion = platform::Dictionary::make();
  dict_curQuestion = platform::Dictionary::make();

  // One weak delegate serves both pages. Building it needs the screen to be shared-owned already.
  const std::weak_ptr<platform::WebViewDelegate> pageDelegate =
      std::static_pointer_cast<platform::WebViewDelegate>(self());
  web_questionView->setBackgroundColor(platform::Color::clearColor());
  web_questionView->setDelegate(pageDelegate);
  hideWebViewBgcolor(*web_questionView);
  web_foreQuestion->setBackgroundColor(platform::Color::whiteColor());
  web_foreQuestion->setDelegate(pageDelegate);
  hideWebViewBgcolor(*web_foreQuestion);
  v_foreQuestion->setHidden(true);

  // Each load starts at the first question of the first section.
  curQtype = 0;
  curQNO = 0;
  // Uses str_issend as the opener set it before the view loaded. Other values hide no buttons.
  hideButtonsForSendState();

  v_bgView->setHidden(true);
  v_feedBack->setHidden(true);
  // A zero alpha lets the first fade of the panel start from transparent.
  v_feedBack->setAlpha(0);
  txt_feedContent->layer().setBorderWidth(1);
  txt_feedContent->layer().setBorderColor(platform::Color::lightGrayColor());
  v_answerCard->setHidden(true);

  // Each target calls its action through a weak pointer, so the buttons never keep the screen
  // alive. The sender reaches the action as the Button it was built as.
  auto bar = [this](const std::shared_ptr<platform::Button>& button, void (VC_Question::*action)(platform::Button&)) {
    std::weak_ptr<VC_Question> weak = self();
    button->addTarget(
        this,
        [weak, action](platform::Control& control) {
          if (auto screen = weak.lock()) ((*screen).*action)(static_cast<platform::Button&>(control));
        },
        platform::kControlEventTouchUpInside);
  };
  bar(btn_tag, &VC_Question::btn_mark);
  bar(btn_collect, &VC_Question::btn_collected);
  bar(btn_answerCard, &VC_Question::btn_answerCardClicked);
  bar(btn_readQuestion, &VC_Question::btn_showReadQuestion);
  // Actions that ignore their sender.
  auto plain = [this](const std::shared_ptr<platform::Button>& button, void (VC_Question::*action)()) {
    std::weak_ptr<VC_Question> weak = self();
    button->addTarget(
        this,
        [weak, action](platform::Control&) {
          if (auto screen = weak.lock()) ((*screen).*action)();
        },
        platform::kControlEventTouchUpInside);
  };
  plain(btn_PreQuestion, &VC_Question::btn_preQuestionClicked);
  plain(btn_nextQuestion, &VC_Question::btn_nextQuestionClicked);
  plain(btn_answer, &VC_Question::btn_theQuestion);
  plain(btn_back, &VC_Question::back);
  plain(btn_setting, &VC_Question::btn_set);
  plain(btn_stopexuce, &VC_Question::btn_exerciseEnd);
  plain(btn_subMit, &VC_Question::btn_submitQuestions);
  plain(btn_feedBack, &VC_Question::btn_feedBackClicked);
  plain(btn_feedBackClose, &VC_Question::btn_closeFeedBack);
  plain(btn_feedBackSend, &VC_Question::btn_submit);
  // Moves the panel onto the root view once, after its buttons have their targets.
  installFeedbackPanel();

  // The set's load is started before the start time is stored in the cache.
  loadTheSet();
  if (auto cache = MangerCache::getMangerCache()) cache->setStr_startTime(TalvenorClient::getNowTime());
}

void VC_Question::viewWillAppear(bool) {
  // Runs on every appearance, so settings changed on the settings screen reach the page on return.
  setTheWebView(*web_questionView);
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // The mode's own bank becomes the cache's current exam id, which bankId() and the database rows
  // read.
  cache->setStr_examid(isOnline() ? cache->str_examid_online() : cache->str_examid_offline());
  // Absolute each time: the screen appears again after the settings screen
  // and after a video.
  const auto panel = feedbackPanelFrame();
  v_feedBack->setFrame(panel);
  // Keeps the panel's resting top, the y it returns to after the keyboard moves it.
  feedBackViewFrameY_value = panel.origin.y;
}

// On a 568-point screen with system 7 or later, the page starts at 122 and is 568 - 159 = 409
// high. Before system 7, the views start 20 points higher and the stem pane is 20 points taller.
void VC_Question::updateUIWithIOS7() {
  const double height = TalvenorClient::getScreenHeight();
  if (isIOS7OrLater()) {
    v_statusStrip->setHidden(false);
    v_navbar->setFrame(Rect(0, 20, 320, 48));
    v_fore->setFrame(Rect(0, 68, 320, 54));
    web_questionView->setFrame(Rect(0, 122, 320, height - 159));
    v_foreQuestion->setFrame(Rect(0, 113, 320, height - 159));
  } else {
    v_statusStrip->setHidden(true);
    web_questionView->setFrame(Rect(0, 102, 320, height - 159));
    v_foreQuestion->setFrame(Rect(0, 82, 320, height - 139));
  }
  // The stem page fills the pane, and the pane's button is placed after the pane's size is final.
  web_foreQuestion->setFrame(Rect(0, 0, 320, v_foreQuestion->frame().size.height));
  placeReadQuestionButton();
  const double screenBottom = platform::Screen::mainScreen().bounds().size.height >= 568 ? 568 : 480;
  const double barHeight = tabBarView->frame().size.height;
  // The bar sits on the screen's bottom: at 519 on a 568-point screen with system 7 or later.
  // Before system 7 it sits 20 points higher, at 411 on a 480-point screen.
  const double barY = screenBottom - barHeight - (isIOS7OrLater() ? 0 : 20);
  tabBarView->setFrame(Rect(0, barY, view()->frame().size.width, barHeight));
  // The card starts just off the right edge, at x 320, and ends at the bar's top edge.
  v_answerCard->setFrame(Rect(320, TalvenorClient::getIOS7OriginY(102), 320, answerCardHeight()));
}

double VC_Question::answerCardHeight() const {
  // The card ends where the bar begins.
  return std::max(0.0, tabBarView->frame().origin.y - TalvenorClient::getIOS7OriginY(102));
}

void VC_Question::hideButtonsForSendState() {
  // Only hides buttons, never shows any, so calling it again with another value leaves earlier
  // hidden buttons hidden.
  if (str_issend == "YES") {
    btn_answer->setHidden(true);
    btn_collect->setHidden(true);
    btn_feedBack->setHidden(true);
    btn_stopexuce->setHidden(true);
  } else if (str_issend == "NO") {
    btn_subMit->setHidden(true);
    hindinImageV->setHidden(true);
    hindInLabel->setHidden(true);
  } else if (str_issend == "question") {
    btn_tag->setHidden(true);
    btn_stopexuce->setHidden(true);
    btn_subMit->setHidden(true);
    hindinImageV->setHidden(true);
    hindInLabel->setHidden(true);
  }
}

void VC_Question::hideWebViewBgcolor(platform::WebView& webView) { hideWebViewShadows(webView); }

std::shared_ptr<VC_Question> VC_Question::self() {
  return std::static_pointer_cast<VC_Question>(platform::ViewController::shared_from_this());
}

std::string VC_Question::bankId() const {
  auto cache = MangerCache::getMangerCache();
  // An empty id when there is no cache or no current exam id.
  return cache ? cache->str_examid().value_or("") : "";
}

std::string VC_Question::paperId() const {
  auto cache = MangerCache::getMangerCache();
  // An empty id when there is no cache or no current paper id.
  return cache ? cache->str_testPaperID().value_or("") : "";
}

std::string VC_Question::field(std::string_view onlineKey, std::string_view offlineKey) const {
  // With no question on screen every field is empty. Otherwise the key of the data mode is read.
  if (!dict_curQuestion) return "";
  return dict_curQuestion->stringForKey(isOnline() ? onlineKey : offlineKey);
}

// Online records carry "qid", downloaded banks "QuestionID".
std::string VC_Question::currentQuestionId() const { return field("qid", "QuestionID"); }

}  // namespace talvenor
