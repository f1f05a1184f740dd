// The question screen's layout, the buttons its send state hides, and how
// a question becomes its page: template per type, compose questions with
// their stem pane and frames, the guide picture, the texts handed to the
// page and the failure of a page.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "store/TalvenorClient.h"
#include "question_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Rect;

// Returns the file name of the page that is loaded, or "" while no page URL is set.
std::string pageName(const platform::WebView& page) {
  return page.pageURL() ? platform::lastPathComponent(page.pageURL()->path()) : "";
}

bool shows(const platform::WebView& page, const std::string& text) {
  return page.pageText().find(text) != std::string::npos;
}

TEST_F(QuestionScreenTest, LayoutFollowsScreenHeightAndSystem) {
  struct Case {
    const char* name;
    double screenHeight;
    const char* system;
    Rect page, pane;
    double barY, cardY;
  };
  // Worked numbers: system 7 places the page at y 122 and system 6 at y 102, because the status
  // strip is shown only on 7. The page is 396 tall on a 568 screen and 308 on a 480 one, 88 points
  // less, matching the screen difference. The tab bar starts one point below the page's bottom:
  // 122+396+1 = 519. The answer card waits at x 320, just off the right edge.
  const Case cases[] = {
      {"4-inch, system 7", 568, "7.0", Rect(0, 122, 320, 396), Rect(0, 113, 320, 396), 519, 122},
      {"4-inch, system 6", 568, "6.1", Rect(0, 102, 320, 396), Rect(0, 82, 320, 416), 499, 102},
      {"3.5-inch, system 7", 480, "7.0", Rect(0, 122, 320, 308), Rect(0, 113, 320, 308), 431, 122},
      {"3.5-inch, system 6", 480, "6.1", Rect(0, 102, 320, 308), Rect(0, 82, 320, 328), 411, 102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Screen::mainScreen().setSize({320, c.screenHeight});
    platform::Device::currentDevice().setSystemVersion(c.system);
    auto screen = std::make_shared<VC_Question>();
    // Reading view() loads the screen and builds its subviews, so the frames below exist.
    screen->view();  // loads
    EXPECT_EQ(screen->web_questionView->frame(), c.page);
    EXPECT_EQ(screen->v_foreQuestion->frame(), c.pane);
    EXPECT_EQ(screen->tabBarView->frame().origin.y, c.barY);
    EXPECT_EQ(screen->tabBarView->frame().size.width, 320);
    EXPECT_EQ(screen->v_answerCard->frame().origin, (platform::Point{320, c.cardY}));
    EXPECT_EQ(screen->v_statusStrip->isHidden(), std::string(c.system) == "6.1");
    EXPECT_TRUE(screen->v_foreQuestion->isHidden());
    EXPECT_TRUE(screen->img_guide->isHidden());
    EXPECT_TRUE(screen->v_answerCard->isHidden());
  }
}

TEST_F(QuestionScreenTest, ThePagesShadowsAreHidden) {
  auto screen = present();
  // Both pages' scroll views must hide every image subview. The count check makes sure at least
  // one exists, so the loop cannot pass with nothing to check.
  for (const auto& page : {screen->web_questionView, screen->web_foreQuestion}) {
    std::size_t shadows = 0;
    for (const auto& inner : page->scrollView()->subviews()) {
      if (!std::dynamic_pointer_cast<platform::ImageView>(inner)) continue;
      ++shadows;
      EXPECT_TRUE(inner->isHidden());
    }
    EXPECT_GT(shadows, 0u);
  }
}

TEST_F(QuestionScreenTest, TheSendStateHidesItsButtons) {
  struct Case {
    const char* issend;
    std::vector<std::string> hidden;
  };
  // "YES" hides answer, favourite, feedback and stop. "NO" hides submit and the two hind views.
  // "question" hides tag and stop as well as those three. Any other value hides nothing. The
  // previous, next and card buttons never hide.
  const Case cases[] = {
      {"YES", {"answer", "collect", "feedBack", "stopexuce"}},
      {"NO", {"subMit", "hindinImageV", "hindInLabel"}},
      {"question", {"tag", "stopexuce", "subMit", "hindinImageV", "hindInLabel"}},
      {"other", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issend);
    auto screen = std::make_shared<VC_Question>();
    screen->str_issend = c.issend;
    screen->view();
    const std::vector<std::pair<std::string, std::shared_ptr<platform::View>>> views = {
        {"answer", screen->btn_answer},       {"collect", screen->btn_collect},
        {"feedBack", screen->btn_feedBack},   {"stopexuce", screen->btn_stopexuce},
        {"subMit", screen->btn_subMit},       {"hindinImageV", screen->hindinImageV},
        {"hindInLabel", screen->hindInLabel}, {"tag", screen->btn_tag},
        {"pre", screen->btn_PreQuestion},     {"next", screen->btn_nextQuestion},
        {"card", screen->btn_answerCard}};
    std::vector<std::string> hidden;
    for (const auto& [name, view] : views) {
      if (view->isHidden()) hidden.push_back(name);
    }
    // Both lists are sorted, so the comparison does not depend on the order in which the views are
    // listed.
    std::sort(hidden.begin(), hidden.end());
    std::vector<std::string> expected = c.hidden;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
  }
}

TEST_F(QuestionScreenTest, EachTypeLoadsItsTemplateAndFillsIt) {
  struct Case {
    const char* type;
    const char* page;  // "" when the page stays as it was
  };
  const Case cases[] = {
      {"single", "choose.html"}, {"eva_multi", "multablechoose.html"}, {"judge", "judge.html"},
      {"fill", "fill.html"},     {"trping", "fill.html"},              {"voice", "fill.html"},
      {"xyz", "fill.html"},
  };
  auto screen = present();
  // A fill question is shown first, so fill.html is already loaded. voice and xyz, which have no
  // template, leave that page and its earlier text. trping loads fill.html again and fills it.
  show(screen, onlineQuestion("0", "fill", "起始"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    show(screen, onlineQuestion("1", c.type, std::string("题干") + c.type));
    EXPECT_EQ(pageName(*screen->web_questionView), c.page);
    EXPECT_TRUE(screen->v_foreQuestion->isHidden());
    // Whether the stem should appear is taken from the template table itself, so this check
    // follows that table.
    const bool filled = VC_Question::templateForType(c.type).has_value();
    // A type without a template leaves the previous page and its text.
    EXPECT_EQ(shows(*screen->web_questionView, std::string("1.题干") + c.type), filled);
  }
  // Once questions have been shown, the page is 389 tall at y 122. This is the frame that a
  // compose question lowers and shortens.
  EXPECT_EQ(screen->web_questionView->frame(), Rect(0, 122, 320, 389));
}

TEST_F(QuestionScreenTest, AJudgeAndCorrectPageShowsItsAnswerAndExplanationControl) {
  auto screen = present();
  // With analysis on, the page also shows the analysis text, with its leading break removed, and
  // the explanation-video control.
  screen->analysis = true;
  auto question = onlineQuestion("1", "judge_correct");
  question->setObject(platform::Value("Y"), "answer");
  show(screen, question);
  const auto& page = *screen->web_questionView;
  EXPECT_TRUE(shows(page, "正确。答案:A")) << page.pageText();
  EXPECT_TRUE(shows(page, "判断正误，错误的请改正。")) << page.pageText();
  EXPECT_TRUE(shows(page, "解析：解析")) << page.pageText();  // its leading break removed
  EXPECT_TRUE(shows(page, "讲解视频"));

  // Showing the same question again with "N" must replace the answer text with the correction
  // form.
  question->setObject(platform::Value("N"), "answer");
  show(screen, question);
  EXPECT_TRUE(shows(page, "错误。更改:B")) << page.pageText();
}

// A videoURL is enough to show the control, until str_fromWhere is "online". The same question
// then renders without it.
TEST_F(QuestionScreenTest, TheExplanationControlShowsForAVideoUnlessTheContextIsOnline) {
  auto screen = present();
  auto question = onlineQuestion("1", "single");
  question->setObject(platform::Value("http://video.test/a.mp4"), "videoURL");
  show(screen, question);
  EXPECT_TRUE(shows(*screen->web_questionView, "讲解视频"));
  screen->str_fromWhere = "online";
  show(screen, question);
  EXPECT_FALSE(shows(*screen->web_questionView, "讲解视频"));
}

TEST_F(QuestionScreenTest, AComposeQuestionShowsItsSharedStemAboveAShorterPage) {
  auto screen = present();
  auto question = onlineQuestion("81", "compose", "子题");
  question->setObject(platform::Value("single"), "typeNameSon");
  question->setObject(platform::Value("材料：\"引号\" 与 null"), "QuestionContentParent");
  // The stem pane loads tigan.html with the parent content. Its quotes and the word null must
  // reach the page intact. The child is of type single, so it gets choose.html numbered from 1.
  show(screen, question);
  EXPECT_FALSE(screen->v_foreQuestion->isHidden());
  EXPECT_EQ(pageName(*screen->web_foreQuestion), "tigan.html");
  EXPECT_EQ(pageName(*screen->web_questionView), "choose.html");
  EXPECT_TRUE(shows(*screen->web_foreQuestion, "材料：\"引号\" 与 null")) << screen->web_foreQuestion->pageText();
  EXPECT_TRUE(shows(*screen->web_questionView, "1.子题"));
  // 30 points lower and 23 points shorter than a plain question's page.
  EXPECT_EQ(screen->web_questionView->frame(), Rect(0, 152, 320, 366));

  // A plain question afterwards hides the pane and puts the page back to its usual frame.
  show(screen, onlineQuestion("2", "single"));
  EXPECT_TRUE(screen->v_foreQuestion->isHidden());
  EXPECT_EQ(screen->web_questionView->frame(), Rect(0, 122, 320, 389));
}

// The child type compose has no child template and there is no parent content. The pane still
// opens with tigan.html, and no page-load failure is reported.
TEST_F(QuestionScreenTest, AComposeChildWithoutTemplateOrStemShowsNothingAndDoesNotFail) {
  auto screen = present();
  auto question = onlineQuestion("81", "compose");
  question->setObject(platform::Value("compose"), "typeNameSon");
  question->removeObjectForKey("QuestionContentParent");
  show(screen, question);
  EXPECT_FALSE(screen->v_foreQuestion->isHidden());
  EXPECT_EQ(pageName(*screen->web_foreQuestion), "tigan.html");
  // This passes when no prompt is showing, or when the front one carries some other message.
  EXPECT_TRUE(alerts().prompts().empty() || alerts().front()->promptMessage() != kQuestionPageLoadFailedMessage);
}

// The guide is remembered in user defaults under the screen's paper id with "display". It shows
// once for "P1" on the first screen only, including on later screens, and shows again for "P2".
TEST_F(QuestionScreenTest, TheGuidePictureShowsOncePerPaperAcrossScreens) {
  auto compose = onlineQuestion("81", "compose");
  compose->setObject(platform::Value("single"), "typeNameSon");
  auto first = present();
  show(first, compose);
  EXPECT_TRUE(first->guideIsShowing());
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("P1"), "display");
  first->CancelTheImage();
  EXPECT_FALSE(first->guideIsShowing());
  show(first, compose);
  EXPECT_FALSE(first->guideIsShowing());
  dismiss(first);

  auto second = present();
  show(second, compose);
  EXPECT_FALSE(second->guideIsShowing());
  dismiss(second);

  auto other = present();
  other->str_questionID = "P2";
  show(other, compose);
  EXPECT_TRUE(other->guideIsShowing());
}

TEST_F(QuestionScreenTest, DisplaySettingsOutsideTheirChoicesTakeTheDefaults) {
  struct Case {
    const char* name;
    const char* size;
    const char* colour;
    const char* background;
    const char* style;
  };
  // In the second row every value lies outside its choices, not only the size. Each falls to its
  // default: 14px, #000000 and #ffffff. No alert is raised either.
  const Case cases[] = {
      {"stored choices", "18", "#0b426b", "#e7f5ff", "fontSize: 18px; color: #0b426b; backgroundColor: #e7f5ff"},
      {"script in a value", "14');alert('x", "red", "#fff", "fontSize: 14px; color: #000000; backgroundColor: #ffffff"},
  };
  auto screen = present();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TalvenorClient::updataUserInfoObject(platform::Value(c.size), "textsize");
    TalvenorClient::updataUserInfoObject(platform::Value(c.colour), "textcolor");
    TalvenorClient::updataUserInfoObject(platform::Value(c.background), "bgcolor");
    show(screen, onlineQuestion("1", "single"));
    platform::DumpAttributes attributes;
    screen->web_questionView->describeForDump(attributes);
    // The style string is the last attribute that the page writes into its dump.
    EXPECT_EQ(attributes.back().second, c.style);
  }
  EXPECT_TRUE(alerts().history().empty());
}

TEST_F(QuestionScreenTest, AFailedQuestionPageSaysSoAndTheNextQuestionStillLoads) {
  auto screen = present();
  // A bundle whose "choose" page cannot be read (a folder of that name).
  const std::string bundle = platform::Bundle::mainBundle()->bundlePath();
  const std::string broken = sandbox_.home() + "/broken.bundle";
  // A folder named choose.html cannot be read as a page, so the single-type template fails to
  // load. The real bundle is restored right after the show, so the next question loads from it.
  platform::FileManager::defaultManager().createDirectoryAtPath(broken + "/choose.html", true);
  platform::Bundle::setMainBundlePath(broken);
  show(screen, onlineQuestion("1", "single"));
  platform::Bundle::setMainBundlePath(bundle);
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptMessage(), kQuestionPageLoadFailedMessage);
  // The failure alert is dismissed before the next question is shown, and that question must still
  // fill the page.
  alerts().front()->pressButtonAtIndex(0);
  show(screen, onlineQuestion("2", "single", "下一题干"));
  EXPECT_TRUE(shows(*screen->web_questionView, "1.下一题干"));
}

TEST_F(QuestionScreenTest, ALoadReplacedByANewerOneIsNoFailure) {
  auto screen = present();
  screen->dict_curQuestion = onlineQuestion("1", "single");
  // The second chooseQuestion runs before the first load settles. The overtaken load must raise no
  // failure, and only the newer question's text must show. The page numbers it "1." even though
  // its id is "2".
  screen->chooseQuestion();
  screen->dict_curQuestion = onlineQuestion("2", "judge", "后来的");
  screen->chooseQuestion();
  settle(screen);
  EXPECT_TRUE(alerts().history().empty());
  EXPECT_TRUE(shows(*screen->web_questionView, "1.后来的"));
}

}  // namespace
}  // namespace talvenor::testing
