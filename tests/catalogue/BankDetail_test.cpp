// The bank detail page against the in-process stand-in: the bank-info
// request signed in and out, the replies it takes or refuses, the web
// view's contents and the content tabs, the hand-off to the user's banks,
// the tab buttons and the full-screen cover.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/ZoomPhotoView.h"
#include "catalogue/STMainViewController.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "platform/foundation/lenient_number.h"
#include "practice/FirstInTheQuestionBankController.h"
#include "store/MangerCache.h"
#include "ui/RemoteImageManager.h"
#include "ui/RemoteImageCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor::testing {
namespace {

using platform::Value;
using serving::CannedReply;
using serving::Knob;

// The bank-info endpoint; open, answerNext and the request checks all match on this path.
constexpr const char* kBankInfoPath = "/index.php/Admin/Question/getQuestion";

// Opens the detail page of a bank under the root view and answers its bank-info request. SetUp
// silences the two related-bank endpoints, and TearDown clears the cache the page writes into.
class BankDetailTest : public ChoiceTest {
 protected:
  // The related banks have tests of their own: here there are none.
  void SetUp() override {
    ChoiceTest::SetUp();
    // These knobs set no times, so they answer every request to these paths throughout the test,
    // unlike answerNext's single-use knob.
    for (const char* path : {"/app/UserOrderOtherBuy.ashx", "/app/ConfigEbook.ashx"}) {
      Knob none;
      none.pathPrefix = path;
      none.reply = CannedReply{200, "text/html; charset=utf-8", R"({"query":{"run_number":1},"BookInfo":[]})"};
      server_->knobs().add(std::move(none));
    }
  }
  void TearDown() override {
    if (page_) page_->view()->removeFromSuperview();
    page_.reset();
    // The page stores the bank in MangerCache, and several tests expect that cache empty at the
    // start.
    MangerCache::clearMangerCache();
    ChoiceTest::TearDown();
  }
  // Opens the page of the bank and waits for the reply and the first
  // height of the contents (or for the reply alone when it was refused).
  std::shared_ptr<VC_ThridType> open(const std::string& id) {
    // The id and title are set before the view joins the root view, which is what starts the
    // request here. The wait ends when the overlay found by tag is gone, which also covers refused
    // replies.
    page_ = std::make_shared<VC_ThridType>();
    page_->str_questionID = id;
    page_->str_tittle = "opener's name";
    root_->view()->addSubview(page_->view());
    EXPECT_TRUE(runUntil([&] { return !overlay(); }));
    settle();
    return page_;
  }
  std::shared_ptr<platform::View> overlay() const {
    // The loading overlay is looked up on the root view, not on the page's own view.
    return root_->view()->viewWithTag(kBankInfoOverlayTag);
  }
  void answerNext(std::string body) {
    Knob knob;
    knob.pathPrefix = kBankInfoPath;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  static std::string reply(const std::string& dataFields) {
    // Wraps the given fields in a status-1 reply with a data object, the accepted outer shape.
    return R"({"status":1,"data":{)" + dataFields + "}}";
  }
  static std::string bankFields(const std::string& name, const std::string& size) {
    // A complete bank record: id 41, count 1500, load count 87, empty image fields, HTML list and
    // info, and an empty menu. Only the name and size vary.
    return R"("questionID":"41","questionName":")" + name + R"(","questionCount":"1500","questionSize":")" + size +
           R"(","questionLoadCount":"87","questionImage":"","questionImagemax":"","questionList":"<p>目录</p>",)"
           R"("questionInfo":"<p>简介</p>","QuemMenu":[])";
  }
  double scrollHeight() const { return page_->scr_Exe()->contentSize().height; }
  double webHeight() const { return page_->web_content()->frame().height(); }
  // True if either action is enabled, so a false result means both are disabled, as refused
  // replies require.
  bool actionsEnabled() const {
    return page_->btn_makeQuestion()->isEnabled() || page_->btn_freeDownLoadButton()->isEnabled();
  }

  std::shared_ptr<VC_ThridType> page_;
};

TEST_F(BankDetailTest, TheRequestCarriesTheUserOnlyWhenSignedIn) {
  struct Case {
    const char* name;
    const char* userId;
    const char* sentUser;
  } cases[] = {{"signed out", nullptr, "<absent>"}, {"signed in", "3", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared per case so that only this case's bank-info request is counted.
    server_->requests().clear();
    // Signing in happens only in the second case, and nothing signs out, so the signed-out case
    // must come first.
    if (c.userId) TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", Value(c.userId)}}));
    open("41");
    std::vector<serving::RecordedRequest> sent;
    for (auto& request : server_->requests().all()) {
      if (request.path == kBankInfoPath) sent.push_back(std::move(request));
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // A field the request did not carry reads "<absent>", which is how the signed-out case shows
    // that no user_id was sent.
    EXPECT_EQ(sent[0].field("id").value_or("<absent>"), "41");
    EXPECT_EQ(sent[0].field("user_id").value_or("<absent>"), c.sentUser);
    page_->view()->removeFromSuperview();
  }
}

TEST_F(BankDetailTest, AStandInBankIsShownAndItsMenuCached) {
  open("41");
  ASSERT_TRUE(page_->bank());
  // The title label shows a fixed text, not str_tittle.
  EXPECT_EQ(page_->lab_tittle()->text(), "题库详情");
  EXPECT_EQ(page_->exam_id(), "41");
  // These labels come from the server's usual bank, not from bankFields: 26 questions, 1.50M, 1520
  // downloads. downView and offsetY both sit at 247.
  EXPECT_EQ(page_->lab_questionCount()->text(), "26题");
  EXPECT_EQ(page_->lab_questionBates()->text(), "1.50M");
  EXPECT_EQ(page_->lab_questionDownLoad()->text(), "1520次");
  EXPECT_EQ(page_->downView()->frame().origin.y, 247);
  EXPECT_EQ(page_->offsetY(), 247);
  EXPECT_TRUE(page_->btn_makeQuestion()->isEnabled());
  EXPECT_TRUE(page_->btn_freeDownLoadButton()->isEnabled());
  auto cache = MangerCache::getMangerCache();
  ASSERT_TRUE(cache);
  // Both exam ids in the cache take the opened bank's id, and its menu list is filled.
  EXPECT_EQ(cache->str_examid(), "41");
  EXPECT_EQ(cache->str_examid_online(), "41");
  ASSERT_TRUE(cache->mArr_showMenus());
  EXPECT_GT(cache->mArr_showMenus()->count(), 0u);
}

// Replies the page refuses: a message, both actions disabled and nothing
// entering the cache.
TEST_F(BankDetailTest, RefusedRepliesLeaveNothingToActOn) {
  struct Case {
    const char* name;
    std::string body;
    const char* message;
  } cases[] = {
      {"status 0", R"({"status":0,"info":"x"})", "加载失败，请先返回上一层重新进行加载"},
      {"not JSON", "<html>busy</html>", "加载失败，请先返回上一层重新进行加载"},
      {"data of the wrong kind", R"({"status":1,"data":[1]})", "加载失败，请先返回上一层重新进行加载"},
      {"no questionID", reply(R"("questionName":"x","questionSize":"2.0")"), "加载失败，请先返回上一层重新进行加载"},
      {"null questionID", reply(R"("questionID":null,"questionName":"x","questionSize":"2.0")"),
       "加载失败，请先返回上一层重新进行加载"},
      {"empty questionID", reply(R"("questionID":"","questionName":"x","questionSize":"2.0")"),
       "加载失败，请先返回上一层重新进行加载"},
      {"under one megabyte", reply(bankFields("会计", "0.8")), "请求数据错误！请返回查看其他题库！"},
      {"a size that is no number", reply(bankFields("会计", "abc")), "请求数据错误！请返回查看其他题库！"},
  };
  // Unusable status, body, data or id gives the first message. A size under 1 or not a number
  // gives the second. Each case starts with an empty cache and no messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MangerCache::clearMangerCache();
    dropMessages();
    answerNext(c.body);
    open("41");
    EXPECT_EQ(takeMessage(), c.message);
    EXPECT_FALSE(actionsEnabled());
    EXPECT_FALSE(overlay());
    auto cache = MangerCache::getMangerCache();
    // A cache object may exist, but it must not hold an exam id.
    EXPECT_FALSE(cache && cache->str_examid()) << "nothing cached";
    page_->view()->removeFromSuperview();
  }
}

TEST_F(BankDetailTest, RepliesTakenWithTheirNamesSizesAndContents) {
  struct Case {
    const char* name;
    std::string fields;
    const char* size;
    double webChange;  // against the layout's 407 points
  } cases[] = {
      {"one megabyte, short name", bankFields("会计", "1.0"), "1.00M", 10},
      {"long name", bankFields(std::string(30, 'x') + "题库的一个很长很长很长很长的名字", "12.345"), "12.35M", -16},
      {"a number for the size", R"("questionID":41,"questionName":"会计","questionSize":2,"questionCount":7)", "2.00M", 10},
  };
  // Sizes are shown with two decimals plus "M": "12.345" becomes 12.35M, and a numeric 2 becomes
  // 2.00M. Numeric id and count are taken as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerNext(reply(c.fields));
    open("41");
    ASSERT_TRUE(page_->bank());
    EXPECT_EQ(page_->lab_questionBates()->text(), c.size);
    EXPECT_EQ(page_->exam_id(), "41");
    EXPECT_TRUE(actionsEnabled());
    page_->view()->removeFromSuperview();
  }
  // The web view's height before its contents are measured.
  answerNext(reply(bankFields("会计", "1.0")));
  page_ = std::make_shared<VC_ThridType>();
  page_->str_questionID = "41";
  root_->view()->addSubview(page_->view());
  // The wait is only for the bank, not for the overlay, so the height is read before any measured
  // height replaces it.
  ASSERT_TRUE(runUntil([&] { return page_->bank().has_value(); }));
  EXPECT_EQ(webHeight(), 417);
  page_->view()->removeFromSuperview();
  answerNext(reply(bankFields(std::string(60, 'x'), "1.0")));
  page_ = std::make_shared<VC_ThridType>();
  page_->str_questionID = "41";
  root_->view()->addSubview(page_->view());
  ASSERT_TRUE(runUntil([&] { return page_->bank().has_value(); }));
  EXPECT_EQ(webHeight(), 391);
}

TEST_F(BankDetailTest, NullLettersInsideTextsSurviveAndJsonNullsReadEmpty) {
  // "null" inside a string is kept as text, while JSON null reads as empty: the list becomes ""
  // and the count label is "题" with no number.
  answerNext(reply(R"("questionID":"41","questionName":"nullable","questionSize":"1.5","questionCount":null,)"
                   R"("questionInfo":"<p>null pointer</p>","questionList":null)"));
  open("41");
  ASSERT_TRUE(page_->bank());
  EXPECT_EQ(page_->str_info(), "<p>null pointer</p>");
  EXPECT_EQ(page_->str_list(), "");
  EXPECT_EQ(page_->lab_questionCount()->text(), "题");
}

TEST_F(BankDetailTest, TheContentsSizeThePageAndTheTabsTakeTurns) {
  open("41");
  // The first height once the document has loaded (0.3 s after).
  ASSERT_TRUE(runUntil([&] { return page_->btn_contentButton()->isUserInteractionEnabled(); }));
  const double firstHeight = webHeight();
  EXPECT_GT(firstHeight, 0);
  // The scroll content height is always the web view's height plus 291, here and after each switch
  // below.
  EXPECT_EQ(scrollHeight(), firstHeight + 291);
  EXPECT_TRUE(page_->btn_directoryButton()->isSelected());

  // Switching tabs disables all three tab buttons for about a second: still off at 0.99 s and back
  // on by 1.01 s.
  page_->btn_contentButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_TRUE(page_->btn_contentButton()->isSelected());
  EXPECT_FALSE(page_->btn_directoryButton()->isSelected());
  for (const auto& tab : {page_->btn_directoryButton(), page_->btn_contentButton(), page_->myCorrelationBtn()}) {
    EXPECT_FALSE(tab->isUserInteractionEnabled());
  }
  runFor(0.99);
  EXPECT_FALSE(page_->btn_directoryButton()->isUserInteractionEnabled());
  runFor(0.02);
  EXPECT_TRUE(page_->btn_directoryButton()->isUserInteractionEnabled());
  EXPECT_EQ(webHeight(), 300) << "a short introduction takes at least 300 points";
  EXPECT_EQ(scrollHeight(), 300 + 291);

  // A second tap on the selected tab does nothing.
  const std::string shown = page_->web_content()->stringByEvaluatingJavaScriptFromString("document.body.innerHTML");
  page_->btn_contentButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_TRUE(page_->btn_directoryButton()->isUserInteractionEnabled());
  page_->btn_directoryButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_TRUE(page_->btn_directoryButton()->isSelected());
  EXPECT_NE(page_->web_content()->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"), shown);
  EXPECT_EQ(scrollHeight(), webHeight() + 291);
}

// The contents come from the service: their links and scripts do nothing.
TEST_F(BankDetailTest, TheContentsCannotLeaveTheDocumentOrRunScript) {
  answerNext(reply(R"("questionID":"41","questionName":"会计","questionSize":"1.5",)"
                   R"("questionList":"<p onclick=\"alert(1)\"><a href=\"http://elsewhere.example/\">外链</a></p>)"
                   R"(<script>location.href='http://elsewhere.example/'</script>")"));
  open("41");
  ASSERT_TRUE(runUntil([&] { return page_->btn_contentButton()->isUserInteractionEnabled(); }));
  // The loaded document's request is kept so the final check can compare its URL after the
  // navigation attempts.
  const auto document = page_->web_content()->request();
  ASSERT_TRUE(document && document->url());
  const std::string body = page_->web_content()->stringByEvaluatingJavaScriptFromString("document.body.innerHTML");
  // Scripts and inline handlers are stripped from the service's HTML, while the link's text stays
  // visible.
  EXPECT_EQ(body.find("<script"), std::string::npos) << body;
  EXPECT_EQ(body.find("onclick"), std::string::npos) << body;
  EXPECT_NE(body.find("外链"), std::string::npos) << body;
  // The delegate refuses a clicked link to another address.
  EXPECT_FALSE(page_->webViewShouldStartLoadWithRequest(
      *page_->web_content(), platform::URLRequest(*platform::URL::URLWithString("http://elsewhere.example/")),
      platform::WebViewNavigationType::LinkClicked));
  page_->web_content()->stringByEvaluatingJavaScriptFromString("location.href='http://elsewhere.example/'");
  settle();
  ASSERT_TRUE(page_->web_content()->request());
  // Even a script setting location.href leaves the web view on the original document.
  EXPECT_EQ(page_->web_content()->request()->url()->absoluteString(), document->url()->absoluteString());
}

TEST_F(BankDetailTest, TheHandOffGivesTheReplysOwnValuesToTheUsersBanks) {
  answerNext(reply(bankFields("初级会计实务", "12.345")));
  open("41");
  int posted = 0;
  // The observer counts BACKTOHOMEWORK posts. It is removed right after the tap, because the
  // closure captures a local.
  platform::NotificationCenter::defaultCenter()->addObserver(this, "BACKTOHOMEWORK", nullptr,
                                                             [&](const platform::Notification&) { ++posted; });
  page_->btn_freeDownLoadButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  EXPECT_EQ(takeMessage(), "已经添加到下载队列，请到我的题库中查看！");
  EXPECT_EQ(posted, 1);
  // The host records the exam id, one page change to 1 and one tab selection of 1.
  EXPECT_EQ(host_->examid, "41");
  EXPECT_EQ(host_->pageChanges, std::vector<long>{1});
  EXPECT_EQ(host_->tabSelections, std::vector<long>{1});
  auto info = MangerCache::getMangerCache()->mArr_Info();
  ASSERT_TRUE(info);
  ASSERT_EQ(info->count(), 1u);
  // The handed dictionary uses the reply's own values: the bare name, the count without "题", and
  // the size formatted to 12.35M.
  auto handed = info->objectAtIndex(0).asDictionary();
  EXPECT_EQ(handed->stringForKey("exam_id"), "41");
  EXPECT_EQ(handed->stringForKey("exam_name"), "初级会计实务") << "not the decorated name";
  EXPECT_EQ(handed->stringForKey("count"), "1500") << "not \"1500题\"";
  EXPECT_EQ(handed->stringForKey("size"), "12.35M");

  // A bank already among the user's banks is not handed over again.
  dropMessages();
  // The info list is emptied and the bank is written to the user's database, so the second tap
  // finds it already downloaded. It hands nothing over and changes no page.
  MangerCache::getMangerCache()->setMArr_Info(platform::Array::make());
  TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->insertInfoToDBWith(platform::Array::make({Value(handed)}));
  page_->btn_freeDownLoadButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(takeMessage(), "该题库您已经下载了！");
  EXPECT_EQ(MangerCache::getMangerCache()->mArr_Info()->count(), 0u);
  EXPECT_EQ(host_->pageChanges, std::vector<long>{1});
}

TEST_F(BankDetailTest, TabButtonsSwitchTheTabContainerAndBackReleasesThePage) {
  open("41");
  page_->viewWillAppear(false);
  // After viewWillAppear, the button tagged 101 is selected.
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::Button>(page_->view()->viewWithTag(101))->isSelected());
  // Tags 103, 102 and 101 record pages and tabs 2, 1 and 0, that is tag − 101; tag 104 records
  // nothing. Back then marks the page released.
  for (int tag : {103, 102, 101, 104}) page_->btn_tabSelected(tag);
  EXPECT_EQ(host_->pageChanges, (std::vector<long>{2, 1, 0}));
  EXPECT_EQ(host_->tabSelections, (std::vector<long>{2, 1, 0}));
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::Button>(page_->view()->viewWithTag(101))->isSelected());
  EXPECT_FALSE(page_->isRelease());
  page_->back();
  EXPECT_TRUE(page_->isRelease());
}

TEST_F(BankDetailTest, APageLeftBeforeItsReplyIsGoneWithItsRequest) {
  auto page = std::make_shared<VC_ThridType>();
  page->str_questionID = "41";
  root_->view()->addSubview(page->view());
  // The page is left and dropped before its reply arrives. The weak pointer has expired at once,
  // and after settling, nothing is cached and no message is shown.
  std::weak_ptr<VC_ThridType> gone = page;
  page->view()->removeFromSuperview();
  page.reset();
  EXPECT_TRUE(gone.expired()) << "the request holds the page weakly";
  settle();
  EXPECT_FALSE(MangerCache::getMangerCache() && MangerCache::getMangerCache()->str_examid());
  EXPECT_EQ(takeMessage(), "");
}

TEST_F(BankDetailTest, TheFullScreenCoverOpensOverEverythingAndGoesOnDisplayimg) {
  open("41");
  // Tapping loads the large cover. It appears on the root view at 320×568 once the overlay is
  // gone.
  page_->handleTapFrom();
  ASSERT_TRUE(runUntil([&] { return page_->show_Pic() != nullptr; }));
  EXPECT_FALSE(overlay());
  EXPECT_EQ(page_->show_Pic()->superview(), root_->view());
  EXPECT_EQ(page_->show_Pic()->frame(), platform::Rect(0, 0, 320, 568));
  // The large cover is kept in memory only.
  auto cache = RemoteImageManager::sharedManager()->imageCache();
  // The cache key is the admin host plus the cover's upload path for bank 41. No file for it
  // exists after settling.
  const std::string key = ServiceHosts::current().adminHost() + "/upload/BigPic/41.png";
  ASSERT_TRUE(page_->show_Pic()->imageView()->image());
  settle();
  EXPECT_FALSE(std::filesystem::exists(cache->defaultCachePathForKey(key)));
  // The display-image notification removes the cover, and no ZoomPhotoView stays on the root view.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kDisplayImageNotification);
  EXPECT_FALSE(page_->show_Pic());
  for (const auto& view : root_->view()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<ZoomPhotoView>(view));
}

// The image manager's delegate form shows the cover inside the page itself,
// below the status strip, and "displayimg" takes it away the same way.
TEST_F(BankDetailTest, TheImageManagersFinishCallShowsTheCoverInsideThePage) {
  open("41");
  // 4 × 3 pixels × 4 bytes = 48 bytes, all 200.
  auto image = platform::Image::imageWithPixels(4, 3, std::vector<std::uint8_t>(4 * 3 * 4, 200));
  page_->webImageManagerDidFinishWithImage(*RemoteImageManager::sharedManager(), image);
  ASSERT_TRUE(page_->show_Pic());
  EXPECT_EQ(page_->show_Pic()->superview(), page_->view());
  // Here the cover lies inside the page from getIOS7OriginY(0), as tall as the screen, on white
  // with the given image.
  EXPECT_EQ(page_->show_Pic()->frame(),
            platform::Rect(0, TalvenorClient::getIOS7OriginY(0), 320, TalvenorClient::getScreenHeight()));
  EXPECT_EQ(page_->show_Pic()->imageView()->image(), image);
  EXPECT_EQ(page_->show_Pic()->backgroundColor(), platform::Color::whiteColor());
  platform::NotificationCenter::defaultCenter()->postNotificationName(kDisplayImageNotification);
  EXPECT_FALSE(page_->show_Pic());
  for (const auto& view : page_->view()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<ZoomPhotoView>(view));
}

// From the home tab's list into a bank's page, practising online into the
// bank menu, and back out again.
TEST_F(BankDetailTest, FromTheHomeTabsListIntoTheBankMenuAndBack) {
  platform::UserDefaults::standardUserDefaults()->setObject(Value("NOT"), kIsFirstLoadingDefaultsKey);
  auto home = std::make_shared<STMainViewController>();
  root_->view()->addSubview(home->view());
  // The recommendation list loads on its own; the row is read only once it is filled.
  ASSERT_TRUE(runUntil([&] { return !home->myRecommecdView()->myTableDataArray().empty(); }));
  settle();
  const auto row = home->myRecommecdView()->myTableDataArray()[0];
  // Tapping the first row pushes the detail page for that row's item as the home's only child.
  home->myRecommecdView()->myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  ASSERT_EQ(home->childViewControllers().size(), 1u);
  auto detail = std::dynamic_pointer_cast<VC_ThridType>(home->childViewControllers()[0]);
  ASSERT_TRUE(detail);
  // The page counts as ready when the bank has arrived and the overlay has gone.
  ASSERT_TRUE(runUntil([&] { return detail->bank().has_value() && !overlay(); }));
  EXPECT_EQ(detail->exam_id(), row->dataItem->item_Id);

  // Practising online pushes the bank menu, marked as coming from "talvenor" and titled with the
  // row's item name.
  detail->btn_makeQuestion()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  ASSERT_EQ(detail->childViewControllers().size(), 1u);
  auto menu = std::dynamic_pointer_cast<FirstInTheQuestionBankController>(detail->childViewControllers()[0]);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->str_fromWhere, "talvenor");
  // The page on the home tab is not brought on by its parent, so the push
  // itself tells the menu, which lays itself out as it appears.
  EXPECT_EQ(menu->appearanceState(), platform::AppearanceState::Appeared);
  EXPECT_EQ(menu->str_tittle, row->dataItem->item_Name);
  // The menu loads its own data after the push; the test waits for it before popping.
  ASSERT_TRUE(runUntil([&] { return menu->dataArr && menu->dataArr->count() > 0; }));
  settle();

  // Popping the menu empties the detail's children. Back then releases the detail and leaves the
  // home tab with no children.
  Unity::popViewController(menu);
  EXPECT_TRUE(detail->childViewControllers().empty());
  detail->back();
  EXPECT_TRUE(detail->isRelease());
  EXPECT_TRUE(home->childViewControllers().empty());
  home->view()->removeFromSuperview();
}

}  // namespace
}  // namespace talvenor::testing
