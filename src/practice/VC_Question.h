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
// (VC_Question_records.cpp), the question's audio and video
// (VC_Question_media.cpp), loading a set online and offline with the
// server's replies (VC_Question_loading.cpp), the feedback panel's place
// and the keyboard (VC_Question_panel.cpp), the answer card
// (VC_Question_card.cpp), moving between questions and rolling the stem
// pane (VC_Question_moves.cpp), ending a paper and results review
// (VC_Question_ending.cpp) and sending feedback on a question
// (VC_Question_feedback.cpp).
//
// Data modes: `str_isonline` "talvenor" reads the server's question records
// and stores answers in tab_question_online; anything else reads the
// downloaded bank and stores in tab_question_offline. Rows of the per-user
// database are always those of the current bank and paper (`MangerCache`
// `str_examid` and `str_testPaperID`), since one question may stand in
// several papers.
//
// Thread safety: main thread only, except the first load of a downloaded
// bank's set, which reads the databases on an operation's thread while the
// main thread shows only the loading overlay, and hands every visible step
// back to the main thread synchronously.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/CustomAlertView.h"
#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "practice/CustomDAView.h"

namespace talvenor {

namespace platform {
class AudioPlayer;
class Button;
class ImageView;
class Label;
class OperationQueue;
class Player;
class ScrollView;
class Timer;
}  // namespace platform

class MangerCache;
class MyMPMoviePlayerController;
class Question;
class TalvenorDB;
class ZoomPhotoView;

// The message a failed question page shows.
inline constexpr const char* kQuestionPageLoadFailedMessage = "加载失败，请先返回上一层重新进行加载";
// The message of a video that cannot be played.
inline constexpr const char* kVideoCannotPlayMessage = "视频无法播放";
// The message of a set without questions.
inline constexpr const char* kNoQuestionsMessage = "暂无试题！";
// The message of a request that did not reach the server.
inline constexpr const char* kRequestTimedOutMessage = "网络请求超时，请检查网络....";
// The text of the loading overlay of a downloaded bank's set.
inline constexpr const char* kLoadingSetText = "正在加载题库内容，请稍后...";
// The text of the loading overlay of the answer card.
inline constexpr const char* kLoadingCardText = "正在加载答题卡，请稍后...";
// Tags: the overlay of a set's first load or the card; the overlays of the
// answer-sheet, question and feedback requests (their posters' flags are 1,
// 2 and 3); the alert of an answer sheet without a list.
inline constexpr int kSetLoadingTag = 1;
inline constexpr int kAnswerSheetFlag = 1;
inline constexpr int kQuestionFlag = 2;
inline constexpr int kFeedbackFlag = 3;
inline constexpr int kRequestOverlayTagBase = 10;
inline constexpr int kEmptySheetAlertTag = 1111;
// Seconds a mark or favourite hint stays.
inline constexpr double kQuestionHintSeconds = 1.5;
// Seconds after a move before the next move may start.
inline constexpr double kMoveGuardSeconds = 0.6;
// The messages of the moves.
inline constexpr const char* kNoSetLoadedMessage = "请求试题信息失败，请返回上一层重新加载";
inline constexpr const char* kFirstQuestionMessage = "已经是第一题";
inline constexpr const char* kLastQuestionMessage = "这已经是最后一题！";
inline constexpr const char* kLoadingQuestionText = "正在加载题目，请稍后...";
// The message of a hand-in with no question answered.
inline constexpr const char* kNothingAnsweredMessage = "您还没有作答任何题目，无法交卷！";
// The message of a save the per-user database did not take.
inline constexpr const char* kSaveFailedMessage = "答题记录保存失败，请重试！";
// Tags of the confirmations: leaving or ending the exercise, handing in.
inline constexpr int kLeaveConfirmationTag = 1;
// The feedback panel's text view, for the runner.
inline constexpr int kFeedbackTextTag = 4101;
inline constexpr int kHandInConfirmationTag = 4;
// The feedback messages.
inline constexpr const char* kEmptyFeedbackMessage = "反馈不能为空！";
inline constexpr const char* kFeedbackNeedsUserMessage = "登录以后才可以提交反馈！";

class VC_Question final : public platform::ViewController,
                          public platform::WebViewDelegate,
                          public platform::AlertViewDelegate,
                          public platform::TextViewDelegate,
                          public getDataWithPostDelegate,
                          public customDAViewDelegate,
                          public CustomAlertViewDelegate {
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
  int readDataBaseType = 0;                  // the offline reading type, 0 to 3
  bool handleQuestionReadFailed = true;      // the navigation guard of the moves
  std::string str_type;                      // the card title of the first section

  // ---- Pending posters (flags 1, 2, 3) ----
  std::shared_ptr<MyPost> getAnswers_post;
  std::shared_ptr<MyPost> getQuestion_post;
  std::shared_ptr<MyPost> sendFeedBack_post;
  // The resting top edge of the feedback panel.
  double feedBackViewFrameY_value = 0;

  // ---- Views ----
  std::shared_ptr<platform::View> v_statusStrip;
  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::Button> btn_back;     // back:
  std::shared_ptr<platform::Button> btn_setting;  // btn_set:
  std::shared_ptr<platform::View> v_fore;
  std::shared_ptr<platform::WebView> web_questionView;
  std::shared_ptr<platform::View> v_foreQuestion;
  std::shared_ptr<platform::WebView> web_foreQuestion;
  std::shared_ptr<platform::Button> btn_readQuestion;  // btn_showReadQuestion:, the pane's lowest strip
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
  std::shared_ptr<platform::Label> lab_number;          // the question's number on the panel
  std::shared_ptr<platform::Button> btn_feedBackClose;  // btn_closeFeedBack:
  std::shared_ptr<platform::Button> btn_feedBackSend;   // btn_submit:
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
  // The answer card's height: from its top to the bar's top edge.
  double answerCardHeight() const;
  // Hides the buttons `str_issend` names.
  void hideButtonsForSendState();
  // Hides the image views in every scroll view of the web view (its page
  // shadows), so the page background shows through.
  static void hideWebViewBgcolor(platform::WebView& webView);

  // ---- Loading a set ----
  // Starts the load the data mode and module name ask for.
  void loadTheSet();
  // The online answer sheet (flag 1) and one online question (flag 2).
  void getAnswersCard();
  void getOneQuestion(const std::string& questionId);
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;
  // Online lists from the per-user database (1 favourites, 2 wrong, 3 all).
  void getQuestionsFromDBWithType(int type);
  // Runs on the operation's thread.
  void newThreadToReadDataBase();
  void getQuestionsOfflineFromDBWithType(int type);
  // Stores the online answer sheet's questions not yet stored.
  void saveAllquestionToDB();
  void alertViewClickedButtonAtIndex(platform::AlertView& alertView, long buttonIndex) override;
  // The operation queue of the offline load, while it exists.
  const std::shared_ptr<platform::OperationQueue>& loadQueue() const { return loadQueue_; }

  // ---- Feedback panel and keyboard ----
  // Moves the panel and its dimming view onto the root view, once.
  void installFeedbackPanel();
  // Puts the panel and its dimming view on this screen's window, in front,
  // when the root view holding them is not in that window.
  void bringFeedbackPanelToTheUser();
  // The panel's resting frame on this screen.
  static platform::Rect feedbackPanelFrame();
  void keyboardWillShow();
  void keyboardWillHide();
  void hiddenKeyBoard();
  bool textViewShouldBeginEditing(platform::TextView& textView) override;
  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override;

  // ---- Answer card ----
  // The card button's action (`btn_answerCard:`): opens or closes the card.
  void btn_answerCardClicked(platform::Button& button);
  void initWithAnswerCard(const platform::DictionaryRef& sections);
  static platform::ArrayRef getNewAnswers(const std::vector<std::string>& questionIds);
  void selectQuestionWithType(const std::string& cardTitle, long index) override;

  // ---- Moving between questions ----
  // The previous and next buttons' actions (`btn_preQuestion:`,
  // `btn_nextQuestion:`); a move within kMoveGuardSeconds of the last one
  // is ignored. Online, the position changes when the question's reply is
  // accepted, so a failed request leaves it where the page is.
  void btn_preQuestionClicked();
  void btn_nextQuestionClicked();
  // Lets the next move start.
  void handleTheQuestionReadFailed();
  // Shows the answer and analysis of the question on screen, outside
  // results review.
  void btn_theQuestion();
  // The ids of a section in move order (sub-sections flattened); empty
  // for an index past the sections.
  std::vector<std::string> sectionIds(long section) const;
  // Rolls the stem pane up to a strip above the page, or down over it.
  void btn_showReadQuestion(platform::Button& button);

  // ---- Ending a paper ----
  void back();
  void btn_exerciseEnd();
  void btn_submitQuestions();
  // Writes the answer list with the paper's times; with the hand-in
  // button showing, then enters results review on the first question.
  // Under review nothing is written: the stored paper stays as it was
  // handed in.
  // False, with the message kSaveFailedMessage, when the per-user
  // database did not take the records: they stay in the list and the
  // screen stays as it was.
  bool saveMakeQuestions();
  void btn_Sure_Clicked(platform::Button& button, CustomAlertView& alert) override;
  void btn_Cancel_Clicked(platform::Button& button, CustomAlertView& alert) override;
  // Fades the alert out in 0.3 s, then takes it off its superview.
  static void dimissAlertViewAnimation(CustomAlertView& alert);
  // Opens the display settings with this screen as their delegate.
  void btn_set();

  // ---- Feedback ----
  void btn_feedBackClicked();
  void btn_closeFeedBack();
  void btn_submit();
  void sendFeedBack();
  // The panel's frame once closed, on this screen and system.
  static platform::Rect closedFeedbackPanelFrame();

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
  // Loading helpers.
  void post(std::shared_ptr<MyPost>& poster, const std::string& path, const platform::DictionaryRef& fields, int flag);
  std::shared_ptr<MyPost>& posterFor(int flag);
  void releasePoster(int flag);
  void acceptAnswerSheet(const platform::Value& data);
  void showEmptySheetAlert();
  void closeScreen();
  // Makes the loaded set the screen's: title, first question and its page
  // (online by a request, offline from the bank).
  void openFirstQuestion();
  void showOfflineQuestion(const std::string& questionId);
  void movePanel(platform::Rect frame, double duration);
  std::string modeBankId() const;
  // Moves: takes the guard (false while it is taken); opens the question
  // at a place, setting the title when the section changes.
  bool takeMoveGuard();
  bool hasLoadedSet() const;
  void moveTo(long section, long index, bool sectionChanged);
  // Makes the online move waiting for its question the position.
  void acceptPendingMove();
  // Records the multiple-choice answer the page holds; every way of
  // leaving the question on screen calls it first. Nothing under results
  // review, whose pages show the stored answers.
  void collectPageAnswers();
  // A set of a paper's wrong questions or favourites, practised again.
  bool isRevisit() const;
  // Writes the answer list into the per-user database, a revisit without
  // touching the paper's hand-in; true when written.
  bool storeAnswerRecords(TalvenorDB& database, const std::shared_ptr<MangerCache>& cache);
  // Whether the paper has an answered question, in the answer list or
  // stored.
  bool hasAnyAnswer();
  void confirm(int tag, const std::string& message);
  // Fades the feedback panel and its dimming view in or out (0.25 s); the
  // panel is hidden or shown when the fade ends.
  void fadeFeedbackPanel(bool shown);
  void showTabBar();
  // Keeps the stem pane's button on the pane's lowest strip.
  void placeReadQuestionButton();

  // An online move waiting for its question: it becomes the position when
  // the reply is accepted.
  struct PendingMove {
    long section = 0;
    long index = 0;
    bool sectionChanged = false;
  };
  std::optional<PendingMove> pendingMove_;
  std::shared_ptr<platform::Timer> moveGuardTimer_;

  std::shared_ptr<platform::OperationQueue> loadQueue_;
  bool panelInstalled_ = false;

  platform::NotificationToken displayimgToken_;
  platform::NotificationToken movieFinishedToken_;
  platform::NotificationToken keyboardShowToken_;
  platform::NotificationToken keyboardHideToken_;
};

}  // namespace talvenor
