// VC_Question: the screen on which the user works through one set of
// questions (a chapter or paper, the wrong answers or favourites of a
// paper, or a finished paper under review), one question at a time as an
// HTML page in a web view.
//
// This class holds the screen's views and state and these parts of its
// work: the layout on both screen heights and system versions, the buttons
// that `str_issend` hides, rendering a question into its page and serving
// the page's links (VC_Question_page.cpp, with the page texts in
// VC_Question_text.cpp), the answer records, marks and favourites
// (VC_Question_records.cpp) and the question's audio and video
// (VC_Question_media.cpp).
//
// Data modes: `str_isonline` "talvenor" reads the server's question records
// and stores answers in tab_question_online; anything else reads the
// downloaded bank and stores in tab_question_offline. Rows of the per-user
// database are always those of the current bank and paper (`MangerCache`
// `str_examid` and `str_testPaperID`), since one question may stand in
// several papers.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

namespace talvenor {

namespace platform {
class AudioPlayer;
class Button;
class ImageView;
class Label;
class Player;
class TextView;
class ScrollView;
class Timer;
}  // namespace platform

class MyMPMoviePlayerController;
class Question;
class ZoomPhotoView;

// The message a failed question page shows.
inline constexpr const char* kQuestionPageLoadFailedMessage = "加载失败，请先返回上一层重新进行加载";
// The message of a video that cannot be played.
inline constexpr const char* kVideoCannotPlayMessage = "视频无法播放";
// Seconds a mark or favourite hint stays.
inline constexpr double kQuestionHintSeconds = 1.5;

class VC_Question final : public platform::ViewController,
                          public platform::WebViewDelegate,
                          public platform::AlertViewDelegate {
 public:
  using Text = std::optional<std::string>;

  VC_Question();
  ~VC_Question() override;
  VC_Question(const VC_Question&) = delete;
  VC_Question& operator=(const VC_Question&) = delete;

  // ---- Set by the opener ----
  std::string str_isonline;       // "talvenor" online, else a downloaded bank
  std::string str_questionID;     // the paper or chapter id
  std::string str_questionsType;  // "PaperType" of the answer-sheet request
  std::string str_MenuName;       // module name of the menu row
  std::string str_menuType;       // title of the opener
  std::string str_fromWhere;      // "成绩统计..." under review; "online" hides the video control
  std::string str_issend;         // "YES", "NO" or "question": which buttons hide
  bool analysis = false;          // every page opens with answer and analysis

  bool isOnline() const { return str_isonline == "talvenor"; }

  // ---- Set state ----
  platform::ArrayRef mArr_allKeys;          // section names in display order
  platform::DictionaryRef dict_allQuestion;  // section -> ids, or sub-sections -> ids
  platform::DictionaryRef dict_curQuestion;  // the question on screen
  long curQtype = 0;                         // current section
  long curQNO = 0;                           // current question within its section

  // ---- Views ----
  std::shared_ptr<platform::View> v_statusStrip;
  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::View> v_fore;
  std::shared_ptr<platform::WebView> web_questionView;
  std::shared_ptr<platform::View> v_foreQuestion;
  std::shared_ptr<platform::WebView> web_foreQuestion;
  std::shared_ptr<platform::View> tabBarView;
  std::shared_ptr<platform::Button> btn_PreQuestion;
  std::shared_ptr<platform::Button> btn_nextQuestion;
  std::shared_ptr<platform::Button> btn_answerCard;
  std::shared_ptr<platform::Button> btn_tag;
  std::shared_ptr<platform::Button> btn_answer;
  std::shared_ptr<platform::Button> btn_collect;
  std::shared_ptr<platform::Label> collectionLabel;
  std::shared_ptr<platform::ImageView> collectionImageV;
  std::shared_ptr<platform::Button> btn_feedBack;
  std::shared_ptr<platform::Button> btn_subMit;
  std::shared_ptr<platform::ImageView> hindinImageV;
  std::shared_ptr<platform::Label> hindInLabel;
  std::shared_ptr<platform::Button> btn_stopexuce;
  std::shared_ptr<platform::View> v_answerCard;
  std::shared_ptr<platform::ScrollView> scr_answerCard;
  std::shared_ptr<platform::View> v_feedBack;
  std::shared_ptr<platform::TextView> txt_feedContent;
  std::shared_ptr<platform::View> v_bgView;
  std::shared_ptr<platform::ImageView> img_guide;
  std::shared_ptr<ZoomPhotoView> show_Pic;

  // ---- Media ----
  std::shared_ptr<platform::Player> newplayer;        // streamed audio, made at load
  std::shared_ptr<platform::AudioPlayer> avplayer;   // a local audio file
  std::shared_ptr<MyMPMoviePlayerController> mpcontrol;  // the video while it shows

  // ---- Hint ----
  std::shared_ptr<platform::Timer> timer;
  std::shared_ptr<platform::AlertView> alertview;

  // ---- Loading and layout ----
  void viewDidLoad() override;
  void loadView() override;
  // Applies the display settings and makes the bank of the data mode the
  // current bank.
  void viewWillAppear(bool animated) override;
  // Frames for the screen height and the system version.
  void updateUIWithIOS7();
  // Hides the buttons `str_issend` names.
  void hideButtonsForSendState();
  // Hides the image views in every scroll view of the web view (its page
  // shadows), so the page background shows through.
  static void hideWebViewBgcolor(platform::WebView& webView);

  // ---- Page rendering and the script bridge ----
  void chooseQuestion();
  void initQueWebView();
  // Applies the stored display settings to the page ("textset").
  void setTheWebView(platform::WebView& webView);
  void lookAnswerAgo();
  // The question's type code: online "typeName", offline the bank's base
  // type, or the parent's for a child question (so children are compose).
  Text questionType();
  // A compose question's child type: online "typeNameSon", offline the
  // question's own base type.
  Text childType();
  // The template of a type code ("choose", ...), none for codes without one.
  static Text templateForType(std::string_view type);
  static Text templateForChildType(std::string_view childType);
  // The id of the question on screen ("qid" or "QuestionID").
  std::string currentQuestionId() const;
  void CancelTheImage();
  void displayimg(const platform::Notification& notification);
  bool guideIsShowing() const;

  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) override;

  // ---- Page texts (no screen state) ----
  // "x|y" -> "A.x|B.y"; pieces past the 26th keep no letter.
  static std::string getChooseAnswers(std::string_view options);
  // Without one leading "<br />" or "<br/>".
  static std::string TheStringEscept(std::string_view text);
  // A judge-and-correct answer: "Y"/"A" -> "正确。答案:A", else "错误。更改:<answer>".
  static std::string judgeCorrectAnswerText(std::string_view answer);
  // The "mp3=" address of an audio object, when the text has "<object",
  // "object>" and an address ending ".mp3".
  static Text audioAddressIn(std::string_view html);
  // Replaces the audio object by the page's audio link to `path`, after
  // dropping its "<param ...>" elements; text without an audio object
  // (see audioAddressIn) comes back unchanged.
  static std::string rewriteAudio(std::string_view html, std::string_view path);
  // The file name of the first picture ("<img" or else "<IMG", after
  // "src=", before "/>", its last path component before any '"'); none
  // without a picture or "src=".
  static Text firstPictureName(std::string_view html);
  // Points the pictures of a downloaded bank's text at the bank's folder.
  std::string GetTheImageFormatFromFile(std::string_view html);
  // A downloaded bank's audio object pointed at the local file, or at the
  // address when the file is not in the bank.
  std::string rewriteAudioOffline(std::string_view html);
  // "http//host/p" -> "http://host/p", "https//host/p" -> "https://host/p".
  static std::string rebuildWebAddress(std::string_view text);

  // ---- Answer records ----
  void saveTheChoose(const std::string& answer);
  void btn_mark(platform::Button& button);
  void btn_collected(platform::Button& button);
  void showTheAlertForTheMessage(const std::string& text);
  void CacleTheAlert();
  void TheQuestionisCollected(const std::string& questionId);
  void backMarkAndCollect();
  // The record of the question in the answer list, or nullptr.
  std::shared_ptr<Question> recordFor(const std::string& questionId) const;

  // ---- Audio and video ----
  void playVideo();
  void play();
  void callbackFunction(const platform::Notification& notification);
  // The URL the video address plays from, by the address rules; none when
  // it forms no usable URL.
  std::optional<platform::URL> videoURL();
  // Plays a "voide" link's rest.
  void playAudioLink(const std::string& rest);

 private:
  // The owning pointer to this screen (it is always owned by one).
  std::shared_ptr<VC_Question> self();
  // The right answer, score and video address of the question on screen.
  std::string field(std::string_view onlineKey, std::string_view offlineKey) const;
  void setCollectControls(bool collected);
  void setMarkControls(bool marked);
  void showGuidePicture();
  void showPicture(const std::string& address);
  // The shared stem of a compose question into the stem pane.
  void fillSharedStem();
  std::string evaluate(platform::WebView& webView, const std::string& script);
  // Starts a hint and its 1.5 s timer, replacing one still showing.
  void startHint(const std::string& text);
  std::string bankId() const;
  std::string paperId() const;
  platform::DictionaryRef storedAnswer(const std::string& questionId);
  std::shared_ptr<Question> appendRecord(const std::string& questionId);
  bool isTemplateRequest(const platform::URLRequest& request) const;

  platform::NotificationToken displayimgToken_;
  platform::NotificationToken movieFinishedToken_;
};

}  // namespace talvenor
