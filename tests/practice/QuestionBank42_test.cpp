// The second sample bank (42) through the question screen offline: its
// pictures and audio pointed at the bank's files, judge-and-correct and
// compose pages, types without a template, every kind of video path, and
// question 20001, which stands in two papers and keeps a row in each.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/ui/driver.h"
#include "platform/ui/playing_media.h"
#include "question_fixture.h"
#include "store/Question.h"
#include "support/bank_fixture.h"

namespace talvenor::testing {
namespace {

// The fixture builds bank 42 under caches/downloaded/42, adds two copies of a bundled picture and
// two small media files for the question links to point at, and stores papers 7001 and 7002 for
// the bank.
class Bank42Test : public QuestionScreenTest {
 protected:
  Bank42Test() {
    folder_ = sandbox_.caches() + "/downloaded/42";
    buildBankDatabase(folder_, kSecondFixtureBankId);
    const auto& files = platform::FileManager::defaultManager();
    const auto picture = platform::Bundle::mainBundle()->pathForResource("advert_close", "png", "images");
    // The two names differ in case, and the tests expect each link to keep its name as written.
    for (const char* name : {"pic_1.png", "PIC_2.png"}) files.copyItemAtPath(*picture, folder_ + "/" + name);
    // The media files only need to exist, so each holds the five bytes of "media".
    const std::string bytes = "media";
    const platform::Data content(bytes.begin(), bytes.end());
    for (const char* name : {"tone.mp3", "lesson.mp4"}) files.createFileAtPath(folder_ + "/" + name, &content);
    cache_->setStr_examid_offline("42");
    cache_->setStr_examid("42");
    cache_->setStr_testPaperID("7001");
    TalvenorDB::sampleDataBase("")->insertQuestionToDBWith("42", "7001");
    TalvenorDB::sampleDataBase("")->insertQuestionToDBWith("42", "7002");
  }

  // Presents the offline screen showing a question of bank 42.
  std::shared_ptr<VC_Question> showQuestion(const std::string& id) {
    // The offline screen is presented once and then reused for every question shown.
    if (!screen_) {
      screen_ = present("download");
      screen_->str_questionID = "7001";
    }
    // The bank database is cleared before each lookup, and the question is then read from bank 42
    // for paper 7001.
    Talvenor_VorqDB::clearDataBase();
    show(screen_, Talvenor_VorqDB::sampleDataBase("42")->getTestQuestionsofflineFromTestPaperod("7001", id));
    return screen_;
  }

  // The link targets of the question page are returned in page order.
  std::vector<std::string> hrefs() const {
    std::vector<std::string> found;
    for (const auto& link : screen_->web_questionView->pageLinks()) found.push_back(link.href);
    return found;
  }

  std::string folder_;
  std::shared_ptr<VC_Question> screen_;
};

TEST_F(Bank42Test, PicturesAndAudioPointAtTheBanksFiles) {
  showQuestion("20001");
  // In page order, question 20001 gives its picture link, the four option links A to D and the
  // play-video link.
  EXPECT_EQ(hrefs(), (std::vector<std::string>{"objc://" + folder_ + "/pic_1.png", "da://A", "da://B", "da://C",
                                               "da://D", "objc://playVideo"}));
  // The picture link opens the bank's picture.
  ASSERT_TRUE(screen_->web_questionView->tapLinkWithText("[图片]"));
  // Tapping the picture text must open the picture view; the notification is then posted on the
  // default centre.
  ASSERT_TRUE(runUntil([&] { return screen_->show_Pic != nullptr; }));
  platform::NotificationCenter::defaultCenter()->postNotificationName("displayimg");

  // An upper-case tag in the question text still yields a link to PIC_2.png with its case kept.
  showQuestion("20002");  // <IMG ...>
  EXPECT_EQ(hrefs().front(), "objc://" + folder_ + "/PIC_2.png");

  showQuestion("20003");  // judge-and-correct with an audio object
  const std::string text = screen_->web_questionView->pageText();
  EXPECT_NE(text.find("判断正误，错误的请改正。"), std::string::npos) << text;
  const auto links = hrefs();
  EXPECT_NE(std::find(links.begin(), links.end(), "voide://" + folder_ + "/tone.mp3"), links.end());
  ASSERT_TRUE(screen_->web_questionView->tapLinkWithText("[音频]"));
  // After the audio link is tapped, the wait lasts until an audio item appears among the
  // application's playing media.
  ASSERT_TRUE(runUntil([] {
    for (const auto& item : platform::Application::sharedApplication()->playingMedia().items()) {
      if (item.kind == "audio") return true;
    }
    return false;
  }));
}

TEST_F(Bank42Test, ComposeChildrenAndTypesWithoutATemplate) {
  // A compose child shows the shared stem in the fore-question panel and its own text in the main
  // page.
  showQuestion("20009");
  EXPECT_FALSE(screen_->v_foreQuestion->isHidden());
  EXPECT_NE(screen_->web_foreQuestion->pageText().find("甲公司向乙公司发出要约"), std::string::npos)
      << screen_->web_foreQuestion->pageText();
  EXPECT_NE(screen_->web_questionView->pageText().find("要约邀请"), std::string::npos);
  // The guide is showing here, and CancelTheImage closes it before the next question.
  EXPECT_TRUE(screen_->guideIsShowing());
  screen_->CancelTheImage();

  // 20010 loads the multablechoose page, and its text is kept for the two checks that follow.
  showQuestion("20010");
  EXPECT_NE(screen_->web_questionView->pageURL()->path().find("multablechoose"), std::string::npos);
  const std::string before = screen_->web_questionView->pageText();
  // For the voice type and an unknown type code no page is loaded, so the previous text stays.
  showQuestion("20006");  // voice: the page stays
  EXPECT_TRUE(screen_->v_foreQuestion->isHidden());
  EXPECT_EQ(screen_->web_questionView->pageText(), before);
  showQuestion("20007");  // an unknown type code: the page stays
  EXPECT_EQ(screen_->web_questionView->pageText(), before);
}

// Quotes, an apostrophe and the word null in the question and analysis texts must appear
// unchanged.
TEST_F(Bank42Test, QuotesAndNullInTextsShowAsWritten) {
  screen_ = present("download");
  // Analysis is switched on before the question is shown.
  screen_->analysis = true;
  showQuestion("20005");
  const std::string text = screen_->web_questionView->pageText();
  EXPECT_NE(text.find("称为\"____\"，It's an offer."), std::string::npos) << text;
  EXPECT_NE(text.find("他说：\"null 不是答案\""), std::string::npos) << text;
}

// A video in the bank folder becomes a file URL, and the others keep their http or https address.
TEST_F(Bank42Test, EveryKindOfVideoPath) {
  struct Case {
    const char* question;
    std::string url;
  };
  // 20002 and 20003 resolve to the same address.
  const Case cases[] = {
      {"20001", "file://" + folder_ + "/lesson.mp4"},
      {"20002", "http://127.0.0.1:18930/videos/42/stream.mp4"},
      {"20003", "http://127.0.0.1:18930/videos/42/stream.mp4"},
      {"20004", "https://127.0.0.1:18930/videos/42/stream.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    showQuestion(c.question);
    const auto url = screen_->videoURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->isFileURL() ? "file://" + url->path() : url->absoluteString(), c.url);
  }
}

// Question 20001 belongs to papers 7001 and 7002, and answering it in 7001 must not touch its row
// in 7002.
TEST_F(Bank42Test, AnsweringTheSharedQuestionInOnePaperLeavesTheOther) {
  showQuestion("20001");
  // Choosing A is worth 0.5 on the screen's record for 20001.
  screen_->saveTheChoose("A");
  EXPECT_EQ(screen_->recordFor("20001")->str_fenshu(), "0.5");
  // An end time is set in the cache before the offline table is updated from it.
  cache_->setStr_endTime("200");
  TalvenorDB::sampleDataBase("")->updateTab_offlineWith(cache_);
  auto db = TalvenorDB::sampleDataBase("");
  // Paper 7001 stores answer A with mark "1", while paper 7002 keeps an empty answer and mark "2".
  EXPECT_EQ(db->getAnswerWithQuestionid("20001", "download", "42", "7001"), "A");
  EXPECT_EQ(db->getTheQuestion_offlineMark("20001", "download", "42", "7001"), "1");
  EXPECT_EQ(db->getAnswerWithQuestionid("20001", "download", "42", "7002"), "");
  EXPECT_EQ(db->getTheQuestion_offlineMark("20001", "download", "42", "7002"), "2");
  // Paper 7002 still counts its single-choice question once.
  EXPECT_EQ(db->TheQuestionCountForTestpaper("7002", "单项选择题"), 1);
}

}  // namespace
}  // namespace talvenor::testing
