// The question screen's pages: which template a question takes, filling a
// page through its script functions once it has loaded, the shared stem of
// a compose question, the earlier answer, the guide picture, and the links
// a page loads to reach the screen.
#include "shell/ZoomPhotoView.h"
#include "codec/image/image_decoding.h"
#include "codec/json/json_codec_serializing.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/media/audio_player.h"
#include "platform/net/network_errors.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "practice/DisplaySettings.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

namespace {

// These are the only bundle pages isTemplateRequest lets load into the web views. "tigan" is the
// stem pane's page.
constexpr const char* kTemplates[] = {"choose", "multablechoose", "judge", "fill", "tigan"};
// Stored under the set's ID once the guide has been shown, so it appears once per set.
constexpr const char* kGuideShownValue = "display";
// lookAnswerAgo matches this as a prefix of str_fromWhere.
constexpr const char* kReviewContext = "成绩统计";

// A JSON string literal of the text ("" when it cannot be written, such as
// text that is not UTF-8), so page scripts get it as data.
std::string literal(std::string_view text) { return JSONString(text).value_or("\"\""); }

// The bank database is cleared and opened again for the current offline bank on each call. It is
// null-keyed when there is no cache.
std::shared_ptr<Talvenor_VorqDB> reopenedBankDatabase() {
  auto cache = MangerCache::getMangerCache();
  Talvenor_VorqDB::clearDataBase();
  return Talvenor_VorqDB::sampleDataBase(cache ? cache->str_examid_offline() : std::nullopt);
}

}  // namespace

// For example, "eva_multi" gives "multablechoose". "compose", "voice" and unknown types give
// nullopt, so chooseQuestion picks their pages itself.
std::optional<std::string> VC_Question::templateForType(std::string_view type) {
  if (type == "single" || type == "eva_single") return "choose";
  if (type == "multi" || type == "eva_multi") return "multablechoose";
  if (type == "judge" || type == "judge_correct") return "judge";
  if (type == "fill" || type == "answer" || type == "operate" || type == "trping") return "fill";
  return std::nullopt;
}

// A child question has no judge template, so a "judge" child gives nullopt and no question page is
// loaded.
std::optional<std::string> VC_Question::templateForChildType(std::string_view childType) {
  if (childType == "single" || childType == "eva_single") return "choose";
  if (childType == "multi" || childType == "eva_multi") return "multablechoose";
  if (childType == "fill") return "fill";
  return std::nullopt;
}

// Offline, a question whose PID is "0" has its own type code. Otherwise the type is the parent's,
// looked up in the bank's database.
VC_Question::Text VC_Question::questionType() {
  if (!dict_curQuestion) return std::nullopt;
  if (isOnline()) return dict_curQuestion->stringForKey("typeName");
  auto bank = reopenedBankDatabase();
  const std::string parent = dict_curQuestion->stringForKey("PID");
  if (parent == "0") return dict_curQuestion->stringForKey("QuestionBaseTypeCode");
  return bank ? bank->SelectTheQuestionTypeWith(parent) : std::nullopt;
}

VC_Question::Text VC_Question::childType() {
  if (!dict_curQuestion) return std::nullopt;
  if (isOnline()) return dict_curQuestion->stringForKey("typeNameSon");
  auto bank = reopenedBankDatabase();
  return bank ? bank->TheQuestionTypeSon(dict_curQuestion->stringForKey("QuestionID")) : std::nullopt;
}

// The result is the script's value as text, which collectPageAnswers reads back.
std::string VC_Question::evaluate(platform::WebView& webView, const std::string& script) {
  return webView.stringByEvaluatingJavaScriptFromString(script);
}

// Sounds are stopped first. Then the template is picked by type, the page frame is set from the
// pane's visibility, and the page is loaded; filling happens later in webViewDidFinishLoad.
void VC_Question::chooseQuestion() {
  if (newplayer) newplayer->pause();
  if (avplayer) avplayer->stop();

  const std::string type = questionType().value_or("");
  std::optional<std::string> page;
  // A compose question shows the stem pane and loads "tigan" into it. The lower page takes the
  // child question's template.
  if (type == "compose") {
    v_foreQuestion->setHidden(false);
    setTheWebView(*web_foreQuestion);
    if (auto path = platform::Bundle::mainBundle()->pathForResource("tigan", "html")) {
      web_foreQuestion->loadRequest(platform::URLRequest(platform::URL::fileURLWithPath(*path)));
    }
    page = templateForChildType(childType().value_or(""));
    showGuidePicture();
  } else if (templateForType(type) || type == "voice") {
    v_foreQuestion->setHidden(true);
    page = templateForType(type);
  }

  const bool paneShown = !v_foreQuestion->isHidden();
  // With the pane shown, the page moves down 30 and loses 23 more of its height. For example, on a
  // 568-high screen the page is 379 high rather than 402.
  const double y = TalvenorClient::getIOS7OriginY(102) + (paneShown ? 30 : 0);
  const double height = TalvenorClient::getScreenHeight() - (paneShown ? 189 : 166);
  web_questionView->setFrame(platform::Rect(0, y, 320, height));

  if (page) {
    if (auto path = platform::Bundle::mainBundle()->pathForResource(*page, "html")) {
      web_questionView->loadRequest(platform::URLRequest(platform::URL::fileURLWithPath(*path)));
    }
  }

  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // Creates the user's answer list on first use, so later saves find a list.
  if (!cache->mArr_answers()) cache->setMArr_answers(std::make_shared<QuestionList>());
  // Every question of the favourites list is collected, so no record is read and the mark controls
  // stay as they are.
  if (str_MenuName == "FileManager") {
    setCollectControls(true);
    return;
  }
  auto record = recordFor(currentQuestionId());
  if (!record) return;
  // The question counts as collected when str_iscollect is "1", and as marked when its status is
  // "3" or "4".
  setCollectControls(record->str_iscollect() == "1");
  const std::string status = record->str_status().value_or("");
  setMarkControls(status == "3" || status == "4");
}

void VC_Question::setCollectControls(bool collected) {
  btn_collect->setSelected(collected);
  collectionLabel->setText(collected ? "取消收藏" : "收藏");
  collectionImageV->setImage(platform::Image::imageNamed(collected ? "xq_collection.png" : "collection.png"));
}

void VC_Question::setMarkControls(bool marked) {
  btn_tag->setSelected(marked);
  btn_tag->setTitle(marked ? "取消标记" : "标记", platform::kControlStateNormal);
}

void VC_Question::setTheWebView(platform::WebView& webView) {
  // Text size, text colour and background come from the user's stored display settings and are
  // applied in one script call.
  const platform::DictionaryRef record = TalvenorClient::readUserinfo();
  evaluate(webView,
           textsetCall(storedDisplaySetting(kTextSizeSetting, record), storedDisplaySetting(kTextColourSetting, record),
                       storedDisplaySetting(kBackgroundSetting, record)));
}

// This runs for whichever page finished loading, but it fills the pages by the current question's
// type. So for a compose question, both the pane's load and the question page's load fill both
// pages.
void VC_Question::webViewDidFinishLoad(platform::WebView& webView) {
  setTheWebView(webView);
  // Text selection and the long-press callout are turned off in every page.
  evaluate(webView, "document.documentElement.style.webkitUserSelect='none';");
  evaluate(webView, "document.documentElement.style.webkitTouchCallout='none';");
  const std::string type = questionType().value_or("");
  if (type == "judge_correct") {
    initQueWebView();
    // A judge-and-correct question opens its explanation once it has been filled.
    evaluate(*web_questionView, "jiangjie();");
  } else if (type == "compose") {
    fillSharedStem();
    initQueWebView();
  } else if (templateForType(type)) {
    initQueWebView();
  }
  lookAnswerAgo();
}

// A load that a newer one replaced reports as cancelled and is no failure of the page. Only
// failures of the question page are reported.
void VC_Question::webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) {
  // A load that a newer one replaced is no failure of the page.
  if (error && error->code() == platform::NSURLErrorCancelled) return;
  if (&webView == web_questionView.get()) TalvenorClient::showTheMessage(kQuestionPageLoadFailedMessage);
}

void VC_Question::fillSharedStem() {
  std::string stem;
  if (isOnline()) {
    stem = dict_curQuestion->stringForKey("QuestionContentParent");
  } else {
    auto bank = reopenedBankDatabase();
    // Offline, the stem is the parent question's content, read by PID.
    const auto parent = bank ? bank->TheQuestionContentFrom(dict_curQuestion->stringForKey("PID")) : std::nullopt;
    stem = GetTheImageFormatFromFile(parent.value_or(""));
  }
  // Audio is rewritten on the JSON-encoded text, after the encoding.
  std::string text = literal(stem);
  if (platform::containsString(text, "<object")) {
    if (isOnline()) {
      if (auto address = audioAddressIn(text)) text = rewriteAudio(text, *address);
    } else {
      text = rewriteAudioOffline(text);
    }
  }
  // The stem pane's page takes the text encoded twice and undoes one level.
  if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
  // For example, the stem a"b becomes "a\"b" and then a\"b after the quotes are stripped. Encoded
  // again it arrives as "a\\\"b", which the page decodes once more.
  evaluate(*web_foreQuestion, "creat(" + literal(text) + ");");
}

void VC_Question::initQueWebView() {
  if (!dict_curQuestion) return;
  if (childType() == "compose") {
    // A compose child gets an empty page, since its stem is in the pane.
    evaluate(*web_questionView, "creat(\"\", \"\", \"\", \"\");");
    return;
  }
  // The stem is numbered from the position. For example, curQNO 0 gives "1." before the content.
  std::string stem = platform::format("%d.%@", static_cast<int>(curQNO + 1),
                                      dict_curQuestion->stringForKey("QuestionContent"));
  std::string options = getChooseAnswers(field("selectAnswer", "SelectAnswer"));
  std::string answer = TheStringEscept(field("answer", "StandardAnswer"));
  std::string analysisText = TheStringEscept(dict_curQuestion->stringForKey("QuestionAnalysis"));
  if (!isOnline()) {
    // Offline, each part goes through GetTheImageFormatFromFile, and only the stem has its audio
    // rewritten.
    options = GetTheImageFormatFromFile(options);
    stem = GetTheImageFormatFromFile(stem);
    answer = GetTheImageFormatFromFile(answer);
    analysisText = GetTheImageFormatFromFile(analysisText);
    if (platform::containsString(stem, "<object")) stem = rewriteAudioOffline(stem);
  }
  const bool judgeAndCorrect = questionType() == "judge_correct";
  if (judgeAndCorrect) answer = judgeCorrectAnswerText(answer);
  evaluate(*web_questionView, "creat(" + literal(options) + ", " + literal(stem) + ", " + literal(answer) + ", " +
                                  literal(analysisText) + ");");
  // A judge-and-correct question shows its full answer as soon as it is filled.
  if (judgeAndCorrect) evaluate(*web_questionView, "da_all_alll();");
  if (analysis) evaluate(*web_questionView, "showDA();");
  // The explanation opens automatically when the question has a video, unless the screen was
  // opened as "online".
  if (str_fromWhere != "online" && !field("videoURL", "VideoPath").empty()) {
    evaluate(*web_questionView, "jiangjie();");
  }
}

void VC_Question::lookAnswerAgo() {
  const std::string id = currentQuestionId();
  std::optional<std::string> answer;
  // In review, the earlier answer comes from the per-user database for this mode, bank and paper.
  if (platform::hasPrefix(str_fromWhere, kReviewContext)) {
    TalvenorDB::clearDataBase();
    if (auto db = TalvenorDB::sampleDataBase(TalvenorClient::getUserID())) {
      answer = db->getAnswerWithQuestionid(id, str_isonline, bankId(), paperId());
    }
  } else if (auto record = recordFor(id); record && record->str_choooseAnswer()) {
    answer = record->str_choooseAnswer();
  } else if (auto stored = storedAnswer(id)) {
    // The records are emptied by saving and by the answer card; the stored
    // answer keeps the earlier choice on its page.
    const std::string chosen = stored->stringForKey("answer_choose");
    if (!chosen.empty()) answer = chosen;
  }
  // With no earlier answer, the page keeps no selection.
  if (!answer) return;
  evaluate(*web_questionView, "setStorage(" + literal(*answer) + ");");
}

void VC_Question::showGuidePicture() {
  // A set without an ID never shows the guide.
  if (str_questionID.empty()) return;
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults->stringForKey(str_questionID) == kGuideShownValue) return;
  // The flag is saved before the picture is shown, so it is already set when the picture is
  // closed.
  defaults->setObject(platform::Value(kGuideShownValue), str_questionID);

  const platform::Rect screen = platform::Screen::mainScreen().bounds();
  img_guide->setFrame(platform::Rect(0, 0, 320, screen.size.height));
  // Screens at least 568 high take the taller picture.
  img_guide->setImage(platform::Image::imageNamed(screen.size.height >= 568 ? "bbbb.png" : "aaa.png"));
  img_guide->setUserInteractionEnabled(true);
  img_guide->setHidden(false);
  std::weak_ptr<VC_Question> weak = self();
  // Both an upward swipe and a tap close the guide. The screen is held weakly, so the gestures do
  // not keep it alive.
  auto cancel = [weak](platform::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->CancelTheImage();
  };
  auto swipe = std::make_shared<platform::SwipeGestureRecognizer>(cancel);
  swipe->setDirection(platform::kSwipeDirectionUp);
  img_guide->addGestureRecognizer(swipe);
  img_guide->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(cancel));
  view()->addSubview(img_guide);
}

void VC_Question::CancelTheImage() {
  img_guide->setHidden(true);
  img_guide->removeFromSuperview();
}

// The guide counts as showing only while it is in a view and not hidden.
bool VC_Question::guideIsShowing() const { return img_guide && img_guide->superview() && !img_guide->isHidden(); }

bool VC_Question::isTemplateRequest(const platform::URLRequest& request) const {
  const auto& url = request.url();
  // Only file URLs whose path equals a bundle template's path pass. Any web address is refused.
  if (!url || !url->isFileURL()) return false;
  for (const char* name : kTemplates) {
    auto path = platform::Bundle::mainBundle()->pathForResource(name, "html");
    if (path && url->path() == *path) return true;
  }
  return false;
}

// Links are split at the first "://". "objc" plays the video or shows a picture, "da" saves a
// choice, and "voide" plays audio. Each of these returns false, so the page itself never
// navigates.
bool VC_Question::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                    platform::WebViewNavigationType) {
  const std::string address = request.url() ? request.url()->absoluteString() : "";
  const std::vector<std::string> pieces = platform::componentsSeparatedByString(address, "://");
  const std::string& scheme = pieces.front();
  const std::string rest = pieces.size() > 1 ? pieces[1] : "";
  if (scheme == "objc") {
    if (platform::componentsSeparatedByString(rest, ":/").size() > 1) return false;
    if (rest == "playVideo") {
      playVideo();
    } else if (!rest.empty()) {
      showPicture(rest);
    }
    return false;
  }
  if (scheme == "da") {
    const std::string choice = platform::componentsSeparatedByString(rest, ":/").front();
    if (!choice.empty()) saveTheChoose(choice);
    return false;
  }
  if (scheme == "voide") {
    playAudioLink(rest);
    return false;
  }
  // Only the bundle's own templates load into the question pages.
  return isTemplateRequest(request);
}

void VC_Question::showPicture(const std::string& address) {
  std::shared_ptr<platform::Image> image;
  std::optional<platform::URL> remote;
  if (platform::hasPrefix(address, "http")) {
    remote = platform::URL::URLWithString(rebuildWebAddress(address));
    // Web addresses are rebuilt first, and an address that does not parse shows nothing.
    if (!remote) return;
  } else {
    const std::string path = platform::stringByReplacingOccurrencesOfString(address, "%20", " ");
    // A picture of the page is a file of the bank; nothing else is shown.
    if (!TalvenorClient::isInsideCurrentBankFolder(path)) return;
    image = decodeOutsideImageFile(path);
    if (!image) return;
  }
  // Any viewer already open is removed, so only one shows at a time.
  if (show_Pic) show_Pic->removeFromSuperview();
  show_Pic = ZoomPhotoView::create(
      platform::Rect(0, TalvenorClient::getIOS7OriginY(0), 320, TalvenorClient::getScreenHeight()));
  show_Pic->setBackgroundColor(platform::Color::blackColor());
  if (remote) {
    setImageWithURL(show_Pic->imageView(), remote);
  } else {
    show_Pic->imageView()->setImage(image);
  }
  std::weak_ptr<VC_Question> weak = self();
  // Each new viewer replaces the token. A "displayimg" notification from any sender closes the
  // viewer.
  displayimgToken_ = platform::NotificationCenter::defaultCenter()->addObserver(
      "displayimg", nullptr, [weak](const platform::Notification& notification) {
        if (auto screen = weak.lock()) screen->displayimg(notification);
      });
  view()->addSubview(show_Pic);
}

void VC_Question::displayimg(const platform::Notification&) {
  // Dropping the token ends the observation before the viewer is removed and released.
  displayimgToken_.reset();
  if (show_Pic) show_Pic->removeFromSuperview();
  show_Pic = nullptr;
}

}  // namespace talvenor
