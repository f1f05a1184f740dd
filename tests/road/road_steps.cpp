#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AppDelegate.h"
#include "shell/Unity.h"
#include "peers/peer_data.h"
#include "peers/pim_collector.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/sandbox.h"
#include "platform/ui/driver.h"
#include "platform/ui/screen_dump.h"
#include "road/road_fixture.h"
#include "routing/routes.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {

namespace fs = std::filesystem;
using standin::Knob;

constexpr const char* kThreeLogin = "/index.php/Admin/login/login_three";
// The settings tab's line for the Pim user of the sign-in web page (the
// dump escapes the nickname's quotes).
constexpr const char* kPimPageAccount = R"(text="我的账户：Pim用户 Pim <reader> \"Q\" 'A'")";

namespace {

bool shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

}  // namespace

// 1. The introduction, the category chooser, and the temporary account
// registered on the way; the settings tab names it.
void RoadTest::firstStartWithATemporaryAccount() {
  firstStart();
  const auto registrations = server_->requests().to("/app/MobileUserReg.ashx");
  ASSERT_EQ(registrations.size(), 1u);
  temporaryAccount_ = registrations[0].field("username").value_or("");
  EXPECT_TRUE(temporaryAccount_.starts_with("tv") && temporaryAccount_.ends_with("@talvenor.local")) << temporaryAccount_;
  EXPECT_EQ(registrations[0].field("password"), ServiceHosts::current().temporaryAccountPassword());
  auto followed = Unity::getAttentionClassesInfo();
  ASSERT_TRUE(followed);
  EXPECT_GE(followed->count(), 1u);  // the category chosen in the chooser
  const std::string screen = settingsTab();
  EXPECT_TRUE(shows(screen, "text=\"临时账号：\"")) << screen;
  EXPECT_TRUE(shows(screen, "text=\"" + temporaryAccount_ + "\"")) << screen;
  step("tap 全部题库");
}

// 2. The recommended list, bank 41's detail page, a chapter practised
// online from the page, then the bank taken into the user's banks.
void RoadTest::bankFromTheCatalogueAndAChapterOnline() {
  std::string screen = openBankFromRecommendedList();
  bool recommendedAsked = false;  // the home tab asks for its lists in any order
  for (const auto& list : server_->requests().to("/app/GetEbookForOrder.ashx")) {
    recommendedAsked = recommendedAsked || list.field("order") == "3";
  }
  EXPECT_TRUE(recommendedAsked);
  const auto details = server_->requests().to("/index.php/Admin/Question/getQuestion");
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.back().field("id"), "41");
  EXPECT_TRUE(shows(screen, "text=\"题库详情\"") && shows(screen, "title=\"在线练习\"")) << screen;

  screen = step("tap 在线练习");
  EXPECT_TRUE(shows(screen, "text=\"   章节练习\"")) << screen;
  const auto menus = server_->requests().to("/app/GetClassList.ashx");
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(menus.back().field("questionID"), "41");
  for (std::size_t i = 0; i < 3; ++i) step(kChapterRoad[i]);
  // The question screen's posts are not background work a step's virtual
  // time waits for: wait for the question here.
  ASSERT_TRUE(runUntil([] { return shows(platform::ScreenDump::dumpKeyWindow(), "link \"B.实物\""); }));
  EXPECT_TRUE(shows(platform::ScreenDump::dumpKeyWindow(), "会计的主要计量单位是（　）。"));
  for (std::size_t i = 3; i < kChapterRoad.size(); ++i) step(kChapterRoad[i]);
  const auto chapters = server_->requests().to("/index.php/Admin/Question/getTemp");
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].field("ClassTypeid"), "1001");
  EXPECT_EQ(chapters[1].field("ClassTypeid"), "1002");
  const auto sheets = server_->requests().to("/index.php/Admin/Question/answerSheet");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].field("id"), "5001");
  auto answer = storedAnswer("10020", "talvenor", "5001");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->objectForKey("answer_choose").stringValue(), "B");
  EXPECT_EQ(answer->objectForKey("isright").stringValue(), "2");

  screen = step("tap 返回");  // the menu, back to the detail page
  EXPECT_TRUE(shows(screen, "text=\"题库详情\"")) << screen;
  screen = addBankFromItsPage();
  EXPECT_TRUE(shows(screen, "开始下载")) << screen;
  ASSERT_EQ(banks()->count(), 1u);
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "4");
}

// 3. Downloaded from its row (the list, then each part once) and unpacked,
// then opened into its bank menu from the downloaded database. With
// `partDropped` the stand-in drops one part's connection part-way: the row
// pauses with a message, and the next tap resumes that part where it
// stopped.
void RoadTest::bankDownloadedAndOpened(bool partDropped) {
  const std::size_t menusBefore = requestsTo("/app/GetClassList.ashx");
  const std::string& droppedPart = kBankParts[3];
  if (partDropped) {
    Knob drop;
    drop.pathPrefix = droppedPart;
    drop.dropAfterBytes = 64;
    drop.times = 1;
    server_->knobs().add(drop);
    step(std::string("tap ") + kBankTitle);
    ASSERT_TRUE(runUntil([] { return shows(platform::ScreenDump::dumpKeyWindow(), "下载暂停"); })) << out_.str();
    EXPECT_TRUE(shows(step("screen"), "下载失败，请重新下载")) << out_.str();
    EXPECT_EQ(requestsTo(kBankParts.back()), 0u);
  }
  std::string screen = downloadFromRow();
  EXPECT_TRUE(shows(out_.str(), "下载完成"));
  EXPECT_TRUE(shows(screen, "text=\"共26题\"")) << screen;
  EXPECT_EQ(requestsTo("/41/update.xml._.zip"), 1u);
  for (const std::string& part : kBankParts) {
    EXPECT_EQ(requestsTo(part), partDropped && part == droppedPart ? 2u : 1u) << part;
  }
  if (partDropped) {
    const auto again = server_->requests().to(droppedPart);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[1].header("Range").starts_with("bytes=")) << again[1].header("Range");
    EXPECT_NE(again[1].header("Range"), "bytes=0-");
  }
  EXPECT_TRUE(fs::exists(bankFolder() / "vorq_update.db"));
  EXPECT_GT(fs::file_size(bankFolder() / "moni.png"), 0u);
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");

  screen = step(std::string("tap ") + kBankTitle);
  EXPECT_TRUE(shows(screen, "text=\"   章节练习\"") && shows(screen, "text=\"第一章 会计概述\"")) << screen;
  EXPECT_EQ(requestsTo("/app/GetClassList.ashx"), menusBefore);
}

// 4. Offline: the chapter again (a wrong answer, marked and kept among the
// favourites), then the menu's mock paper answered, handed in and reviewed
// on its answer card; the wrong questions and the favourites list them.
void RoadTest::chapterAndPaperOffline() {
  const std::size_t sheetsBefore = requestsTo("/index.php/Admin/Question/answerSheet");
  for (std::size_t i = 0; i < kChapterRoad.size(); ++i) {
    const std::string screen = step(kChapterRoad[i]);
    if (kChapterRoad[i] == "tap 标记") step("tap 收藏");
    if (i == 2) {
      EXPECT_TRUE(shows(screen, "会计的主要计量单位是（　）。")) << screen;
    }
  }
  auto answer = storedAnswer("10020", "download", "5001");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->objectForKey("answer_choose").stringValue(), "B");
  EXPECT_EQ(answer->objectForKey("isright").stringValue(), "2");
  EXPECT_EQ(answer->objectForKey("status").stringValue(), "4");

  std::string screen = step("tap 初级会计实务 模拟试卷（一）");
  EXPECT_TRUE(shows(screen, "link \"C.应收账款\"")) << screen;
  step("tap C.应收账款");
  // The card's own button closes it again.
  screen = step("tap 答题卡");
  EXPECT_TRUE(shows(screen, "text=\"1.一、单项选择题\"")) << screen;
  screen = step("tap 答题卡");
  EXPECT_FALSE(shows(screen, "text=\"1.一、单项选择题\"")) << screen;
  screen = step("tap 答题卡");
  EXPECT_TRUE(shows(screen, "text=\"1.一、单项选择题\"")) << screen;
  step("tap 3");
  step("tap 下一题");
  screen = step("tap 交卷");
  EXPECT_TRUE(shows(screen, "text=\"确认要提交答卷吗!\"")) << screen;
  screen = step("tap 确定");  // handed in: the review from the first question
  EXPECT_TRUE(shows(screen, "text=\"单项选择题\"") && shows(screen, "link \"C.应收账款\"")) << screen;
  screen = step("tap 答题卡");
  EXPECT_TRUE(shows(screen, "title=\"1\" background=\"state_04.png\"")) << screen;
  step("tap 返回");
  step("tap 确定");

  // The more menu's wrong questions, then its favourites: the chapter's
  // question is in both.
  for (const char* list : {"tap 错题重做", "tap 我的收藏"}) {
    step("tap-tag 66");
    screen = step(list);
    EXPECT_TRUE(shows(screen, "text=\"[章节练习]会计的概念与目标 章节练习（1）\"")) << list << screen;
    step("tap 返回");
  }
  // Offline, nothing more was asked of the administration service.
  EXPECT_EQ(requestsTo("/index.php/Admin/Question/answerSheet"), sheetsBefore);
}

// 5. The bank's results: the paper's score and the chapter's.
void RoadTest::statisticsOfTheBank() {
  step("tap-tag 66");
  const std::string screen = step("tap 成绩统计");
  EXPECT_TRUE(shows(screen, "text=\"[模拟试卷] 初级会计实务 模拟试卷（一）\"")) << screen;
  EXPECT_TRUE(shows(screen, "text=\"分数: 1.50分")) << screen;
  EXPECT_TRUE(shows(screen, "text=\"[章节练习] 会计的概念与目标 章节练习\"")) << screen;
  EXPECT_TRUE(shows(screen, "text=\"分数: 0.00分")) << screen;
  step("tap 返回");
  step("tap 返回");  // out of the bank menu
}

// 6. A reply pushed by the service and read through the settings tab, then
// the feedback form with a screenshot taken just before, a text and a contact.
void RoadTest::feedbackWithAScreenshotAndAPushedReply() {
  settingsTab();
  step("notify {\"aps\":{\"PushType\":1,\"Id\":7}}");
  const auto details = server_->requests().to("/Virude/ajax/GetUserFeedbackDetail.ashx");
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].field("id"), "7");
  std::string screen = step("tap 意见反馈");
  EXPECT_TRUE(shows(screen, "您好，服务器已修复，请重新下载。")) << screen;
  step("tap 我知道了");
  const auto receipts = server_->requests().to("/Virude/ajax/IsReadReplyContent.ashx");
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].field("id"), "7");

  step("photo add 5");
  step("tap 意见反馈");
  step("tap-tag 2000");  // the screenshot, first in the strip
  step("type 4001 第3题的答案有误");
  step(std::string("type 4002 ") + kReaderMail);
  screen = step("tap 提交");
  EXPECT_TRUE(shows(screen, "message: 提交成功！")) << screen;
  const auto posts = server_->requests().to("/virude/Ajax/AppManagement.ashx");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].field("action"), "104");
  EXPECT_EQ(posts[0].field("feedContent"), "第3题的答案有误");
  EXPECT_EQ(posts[0].field("userContactWay"), kReaderMail);
  EXPECT_EQ(posts[0].field("userName"), temporaryAccount_);
  EXPECT_TRUE(shows(posts[0].body, "filename=\"image.jpeg\"")) << "no screenshot in the post";
  step("screen");        // the message over the form goes
  step("tap-tag 1001");  // the form's back button
}

// A relaunch with the settings tab opened at once: the launch's poll for
// replies finds the reply not yet read. With `firstPollFails` the stand-in
// drops the launch's poll (and the client's own second try), and the tab
// asks again later.
void RoadTest::unreadReplyPolledAfterARelaunch(bool firstPollFails) {
  const std::string poll = "/Virude/ajax/GetUserFeedbackList.ashx";
  int dropping = 0;
  if (firstPollFails) {
    Knob drop;
    drop.pathPrefix = poll;
    drop.dropAfterBytes = 0;
    dropping = server_->knobs().add(drop);
  }
  step("relaunch");
  settingsTab();
  step("wait 6");
  const std::size_t launchPolls = requestsTo(poll);
  ASSERT_GE(launchPolls, 1u);
  if (firstPollFails) {
    server_->knobs().remove(dropping);
    step("wait 31");
    EXPECT_GT(requestsTo(poll), launchPolls);
  }
  EXPECT_FALSE(server_->requests().to(poll).back().field("token").value_or("").empty());
  const std::string screen = step("tap 意见反馈");
  EXPECT_TRUE(shows(screen, "感谢反馈，答案已更正。")) << screen;  // reply 8; 7 was read
  step("tap 我知道了");
  const auto receipts = server_->requests().to("/Virude/ajax/IsReadReplyContent.ashx");
  ASSERT_FALSE(receipts.empty());
  EXPECT_EQ(receipts.back().field("id"), "8");

  // A minute after the launch the advertisement it fetched shows over the
  // screen (its picture kept in memory since the first start's showing);
  // the user closes it with its button.
  platform::Driver driver;
  ASSERT_TRUE(runUntil([&] { return driver.findByTag(kAdvertContainerTag) != nullptr; }))
      << platform::ScreenDump::dumpKeyWindow();
  const auto advertisement = driver.findByTag(kAdvertContainerTag)->subviews();
  ASSERT_EQ(advertisement.size(), 2u);  // the picture, then the close button
  EXPECT_TRUE(driver.tap(advertisement[1]));
  EXPECT_FALSE(shows(step("screen"), "image=\"advert_close.png\""));
}

std::string RoadTest::signIn(bool typeCredentials) {
  if (typeCredentials) {
    step(std::string("type 201 ") + kReaderMail);
    step(std::string("type 202 ") + kReaderPassword);
  }
  return step("tap 登录");
}

// 7. Signed up with an e-mail address from the login screen, then signed in
// with it by password: the settings tab names it, and the user's banks are
// the new user's (none yet).
void RoadTest::signUpThenSignIn(bool firstRefused) {
  const std::string temporaryUser = TalvenorClient::getUserID();
  std::string screen = step("tap 登录/切换账号");
  EXPECT_TRUE(shows(screen, "text=\"用户登录\"")) << screen;
  screen = step("tap 注册");
  EXPECT_TRUE(shows(screen, "text=\"用户注册\"")) << screen;
  step(std::string("type 301 ") + kReaderMail);
  step(std::string("type 302 ") + kReaderPassword);
  step(std::string("type 303 ") + kReaderPassword);
  step("tap 同意协议并注册");
  const auto signUps = server_->requests().to("/app/MobileUserReg.ashx");
  ASSERT_EQ(signUps.size(), 2u);  // the temporary account's, then this one
  EXPECT_EQ(signUps[1].field("username"), kReaderMail);

  if (firstRefused) {
    // The service fails the first sign-in: the login screen says so and
    // stays, the account in use stays; the next tap signs in.
    Knob refusal = Knob::errorPage("/TkMobileService/MobileUserLogin.ashx", 500);
    refusal.times = 1;
    server_->knobs().add(refusal);
    const std::string userBefore = TalvenorClient::getUserID();
    screen = signIn(true);
    EXPECT_TRUE(shows(screen, "登录失败，请重新登录")) << screen;
    EXPECT_EQ(TalvenorClient::getUserID(), userBefore);
    step("alert 确定");
    screen = signIn(false);
  } else {
    screen = signIn(true);
  }
  const auto logins = server_->requests().to("/TkMobileService/MobileUserLogin.ashx");
  ASSERT_EQ(logins.size(), firstRefused ? 2u : 1u);
  EXPECT_EQ(logins.back().field("username"), kReaderMail);
  EXPECT_EQ(logins.back().field("password"), TalvenorClient::md5(kReaderPassword));  // never the typed text
  screen = settingsTab();
  EXPECT_TRUE(shows(screen, "text=\"我的账户：" + std::string(kReaderMail) + "\"")) << screen;
  EXPECT_FALSE(shows(screen, "text=\"临时账号：\"")) << screen;
  EXPECT_NE(TalvenorClient::getUserID(), temporaryUser);
  readerUser_ = TalvenorClient::getUserID();
  // The user's banks follow the new user's database, which the service's
  // order list fills: bank 41, not downloaded for this user.
  screen = step("tap 我的题库");
  EXPECT_TRUE(shows(screen, "tag=2 text=\"开始下载\"")) << screen;
  EXPECT_FALSE(shows(screen, "text=\"共26题\"")) << screen;
  ASSERT_EQ(banks()->count(), 1u);
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "4");
  EXPECT_FALSE(server_->requests().to("/app/GetUserOrderList.ashx").empty());
  TalvenorDB::clearDataBase();
  const auto earlier = TalvenorDB::sampleDataBase(temporaryUser)->getDownLoadList();
  ASSERT_EQ(earlier->count(), 1u);  // the temporary account's bank stays its own
  EXPECT_EQ(earlier->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");
}

// One sign-in with a platform from the login screen: the taps that start
// it, then `approve` answering the platform (its page or its simulated
// application), the own service's answer awaited ("登录成功！"). The
// other-ways screen stays open after its sign-in, and the login screen
// under it: both are left. Answers the settings tab after it.
std::string RoadTest::signInWithAPlatform(const std::vector<std::string>& tapsStartingIt,
                                          const std::function<void()>& approve) {
  settingsTab();
  step("tap 切换账号");
  const std::size_t from = out_.str().size();
  for (const auto& tap : tapsStartingIt) step(tap);
  approve();
  // The own service's answer may come within a step or after it: wait for
  // it here.
  EXPECT_TRUE(runUntil([&] {
    return out_.str().find("登录成功！", from) != std::string::npos ||
           shows(platform::ScreenDump::dumpKeyWindow(), "登录成功！");
  }))
      << platform::ScreenDump::dumpKeyWindow();
  std::string screen = step("alert 确定");
  for (const char* title : {"text=\"其他方式登录\"", "text=\"用户登录\""}) {
    if (shows(screen, title)) screen = step("tap 返回");
  }
  EXPECT_FALSE(shows(screen, "text=\"用户登录\"")) << screen;
  return settingsTab();
}

void RoadTest::approveOnThePlatformsPage() {
  // The dialog's page is not work a step's virtual time waits for.
  EXPECT_TRUE(runUntil([] { return shows(platform::ScreenDump::dumpKeyWindow(), "link \"Approve\""); }))
      << platform::ScreenDump::dumpKeyWindow();
  step("tap Approve");
}

// 8, Pim: from the login screen's Pim登录, through the sign-in web page
// twice (no Pim or ZAver application installed; the platform's page
// answers at once), then through the simulated Pim application, which
// approves. Each shows the account the own service returned for the Pim
// user, and the same Pim user gives the same own account.
void RoadTest::signInThroughPimByPageAndByApplication() {
  std::string error;
  const auto pimData = peers::PeerData::loadPim(peers::defaultPeerDataDir(), &error);
  ASSERT_TRUE(pimData) << error;
  const std::size_t threeLoginsBefore = requestsTo(kThreeLogin);
  const std::size_t pagesBefore = peers_->requests().to(peers::PimAuthorizer::kPath).size();
  const std::size_t batchesBefore = peers_->collector().batches().size();
  std::string screen = signInWithAPlatform({"tap Pim登录"}, [] {});
  EXPECT_TRUE(shows(screen, kPimPageAccount)) << screen;
  const std::string ownAccount = TalvenorClient::getUserID();
  EXPECT_NE(ownAccount, readerUser_);

  // Again with the Pim session the first sign-in kept.
  screen = signInWithAPlatform({"tap Pim登录"}, [] {});
  EXPECT_TRUE(shows(screen, kPimPageAccount)) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), ownAccount);
  const std::size_t pages = peers_->requests().to(peers::PimAuthorizer::kPath).size();
  EXPECT_EQ(pages, pagesBefore + 2);

  const auto byPage = server_->requests().to(kThreeLogin);
  ASSERT_EQ(byPage.size(), threeLoginsBefore + 2);
  for (std::size_t i = threeLoginsBefore; i < byPage.size(); ++i) {
    EXPECT_EQ(byPage[i].field("key"), peers::PimAuthorizer::kOpenId);
  }
  EXPECT_EQ(peers_->pimAuthorizer().tokens().size(), 2u);

  // The simulated Pim application signs in its own user ("Pim user"),
  // twice: the same own account each time, another than the page's user's.
  const std::string applicationUser = pimData->objectForKey("login").asDictionary()->stringForKey("openid");
  ASSERT_TRUE(peerApps_.install(peerapps::PimApplication::kName, {}, &error)) << error;
  const auto throughTheApplication = [this] {
    auto& pim = peerApps_.pim();
    ASSERT_TRUE(runUntil([&] { return pim.pendingSignOn().has_value(); })) << platform::ScreenDump::dumpKeyWindow();
    std::string refused;
    EXPECT_TRUE(pim.answerSignOn(true, &refused)) << refused;
  };
  screen = signInWithAPlatform({"tap Pim登录"}, throughTheApplication);
  EXPECT_TRUE(shows(screen, "text=\"我的账户：Pim用户 Pim user\"")) << screen;
  const std::string applicationAccount = TalvenorClient::getUserID();
  EXPECT_NE(applicationAccount, ownAccount);
  screen = signInWithAPlatform({"tap Pim登录"}, throughTheApplication);
  EXPECT_TRUE(shows(screen, "text=\"我的账户：Pim用户 Pim user\"")) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), applicationAccount);
  EXPECT_EQ(peers_->requests().to(peers::PimAuthorizer::kPath).size(), pages) << "the application answered, no page";
  const auto byApplication = server_->requests().to(kThreeLogin);
  ASSERT_EQ(byApplication.size(), threeLoginsBefore + 4);
  EXPECT_EQ(byApplication[threeLoginsBefore + 2].field("key"), applicationUser);
  EXPECT_EQ(byApplication[threeLoginsBefore + 3].field("key"), applicationUser);
  ASSERT_TRUE(peerApps_.remove(peerapps::PimApplication::kName, &error)) << error;

  // The Pim library's analytics reached the collector: each sign-in's use
  // of the open API, under the key made of the application's Pim app id.
  const auto apiUses = [&] {
    std::vector<platform::DictionaryRef> uses;
    for (const platform::Value& event : collectedEvents(batchesBefore)) {
      const auto fields = event.asDictionary();
      if (fields && fields->stringForKey("ei") == "requireApi") uses.push_back(fields);
    }
    return uses;
  };
  EXPECT_TRUE(analyticsSettled([&] { return apiUses().size() == 4; })) << apiUses().size();
  for (const auto& use : apiUses()) {
    EXPECT_EQ(use->stringForKey("ky"), "Iqc" + pimData->stringForKey("app_id"));
    const auto args = use->objectForKey("ar").asArray();
    ASSERT_TRUE(args && args->count() == 1);
    EXPECT_EQ(args->objectAtIndex(0).stringValue(), "user/get_user_info");
  }
}

// The analytics collector fails while Pim signs in from the login screen:
// the sign-in still succeeds, and the analytics keep each event whose
// upload failed. The next Pim sign-in, the collector answering again,
// sends them after its own: every kept event reaches the collector, and
// none stays.
void RoadTest::pimSignInsWhileTheCollectorFailsThenAnswers() {
  const std::size_t receivedBefore = peers_->collector().batches().size();
  const std::size_t uploadsBefore = peers_->requests().to(peers::PimCollector::kPath).size();
  const int failing = peers_->knobs().add(Knob::errorPage(peers::PimCollector::kPath, 500));
  std::string screen = signInWithAPlatform({"tap Pim登录"}, [] {});
  EXPECT_TRUE(shows(screen, kPimPageAccount)) << screen;
  const auto refused = [&] { return peers_->requests().to(peers::PimCollector::kPath).size() - uploadsBefore; };
  // Each event went alone, each upload failed, and each event is kept.
  EXPECT_TRUE(analyticsSettled([&] { return refused() >= 1 && keptAnalyticsEvents().size() == refused(); }))
      << refused() << " refused, " << keptAnalyticsEvents().size() << " kept";
  EXPECT_EQ(peers_->collector().batches().size(), receivedBefore);
  const std::vector<platform::Value> kept = keptAnalyticsEvents();
  peers_->knobs().remove(failing);

  screen = signInWithAPlatform({"tap Pim登录"}, [] {});
  EXPECT_TRUE(shows(screen, kPimPageAccount)) << screen;
  const auto receivedLater = [&] { return collectedEvents(receivedBefore); };
  const auto holdsEveryKept = [&] {
    const auto received = receivedLater();
    return std::all_of(kept.begin(), kept.end(), [&](const platform::Value& event) {
      return std::find(received.begin(), received.end(), event) != received.end();
    });
  };
  EXPECT_TRUE(analyticsSettled([&] { return holdsEveryKept() && keptAnalyticsEvents().empty(); }))
      << keptAnalyticsEvents().size() << " kept, " << receivedLater().size() << " received";
  EXPECT_GT(receivedLater().size(), kept.size());  // the second sign-in's own as well
}

bool RoadTest::analyticsSettled(const std::function<bool()>& done) {
  // The queues are drained from here, not waited on by running the main
  // loop, which would move the virtual clock from timer to timer meanwhile.
  int round = 0;
  do {
    analytics_->drain();
    analyticsUploader_->queue()->sync([] {});
    analyticsStore_->drain();
  } while (!done() && ++round < 8);
  return done();
}

std::vector<platform::Value> RoadTest::collectedEvents(std::size_t firstBatch) const {
  std::vector<platform::Value> events;
  const auto batches = peers_->collector().batches();
  for (std::size_t i = firstBatch; i < batches.size(); ++i) {
    for (const platform::Value& event : *batches[i]) events.push_back(event);
  }
  return events;
}

std::vector<platform::Value> RoadTest::keptAnalyticsEvents() {
  std::vector<MX4PCStore::Row> rows;
  analyticsStore_->query("select content from events", {}, &rows);
  std::vector<platform::Value> events;
  for (const auto& row : rows) events.push_back(serving::parseJson(row.at(0).value_or("")));
  return events;
}

// 8, Tarra Chirp: through its web page, twice. After each the settings tab
// shows the account the own service returned for that platform user, and
// the second sign-in with the same platform account gives the same own
// account.
void RoadTest::signInThroughTarraChirpTwice() {
  const std::string chirpAccount = "text=\"我的账户：微博用户 青木学友\"";
  const auto throughThePage = [this] { approveOnThePlatformsPage(); };
  const std::size_t threeLoginsBefore = requestsTo(kThreeLogin);
  std::string screen = signInWithAPlatform({"tap Tarra登录"}, throughThePage);
  EXPECT_TRUE(shows(screen, chirpAccount)) << screen;
  const std::string ownAccount = TalvenorClient::getUserID();
  const auto first = server_->requests().to(kThreeLogin);
  ASSERT_EQ(first.size(), threeLoginsBefore + 1);
  const std::string key = first.back().field("key").value_or("");
  EXPECT_FALSE(key.empty());
  EXPECT_FALSE(peers_->requests().to("/2/oauth2/access_token").empty());

  screen = signInWithAPlatform({"tap Tarra登录"}, throughThePage);
  EXPECT_TRUE(shows(screen, chirpAccount)) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), ownAccount);
  const auto both = server_->requests().to(kThreeLogin);
  ASSERT_EQ(both.size(), threeLoginsBefore + 2);
  EXPECT_EQ(both.back().field("key"), key);
}

// 8, Tribu: from the other-ways screen, through Tribu's web page twice (a
// sign-in with a Tribu session kept logs that session out first), then
// through the simulated Tribu application. Each gives the same own
// account, the one the own service returned for the Tribu user.
void RoadTest::signInThroughTribuByPageAndByApplication() {
  const std::string tribuAccount = "text=\"我的账户：田小园\"";
  const std::vector<std::string> tribuTaps = {"tap 其他方式登录", "tap Tribu账号登录"};
  const std::size_t threeLoginsBefore = requestsTo(kThreeLogin);
  std::string screen = signInWithAPlatform(tribuTaps, [this] { approveOnThePlatformsPage(); });
  EXPECT_TRUE(shows(screen, tribuAccount)) << screen;
  const std::string ownAccount = TalvenorClient::getUserID();
  auto logins = server_->requests().to(kThreeLogin);
  ASSERT_EQ(logins.size(), threeLoginsBefore + 1);
  EXPECT_EQ(logins.back().field("key"), "700001");  // the Tribu user's id
  EXPECT_EQ(logins.back().field("username"), "田小园");

  screen = signInWithAPlatform(tribuTaps, [this] { approveOnThePlatformsPage(); });
  EXPECT_TRUE(shows(screen, tribuAccount)) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), ownAccount);

  std::string error;
  ASSERT_TRUE(peerApps_.install(peerapps::TribuApplication::kName, {}, &error)) << error;
  screen = signInWithAPlatform(tribuTaps, [this] {
    auto& tribu = peerApps_.tribu();
    ASSERT_TRUE(runUntil([&] { return tribu.hasPendingAuthorization(); })) << platform::ScreenDump::dumpKeyWindow();
    std::string refused;
    EXPECT_TRUE(tribu.answer(true, &refused)) << refused;
  });
  EXPECT_TRUE(shows(screen, tribuAccount)) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), ownAccount);
  logins = server_->requests().to(kThreeLogin);
  ASSERT_EQ(logins.size(), threeLoginsBefore + 3);
  for (std::size_t i = threeLoginsBefore; i < logins.size(); ++i) EXPECT_EQ(logins[i].field("key"), "700001");
  ASSERT_TRUE(peerApps_.remove(peerapps::TribuApplication::kName, &error)) << error;
}

// 9. The settings tab's log-out entry opens the login screen; the account
// stays in use until a new sign-in, which signs the same account in again.
void RoadTest::logOutEntryKeepsTheAccountUntilTheNextSignIn() {
  const std::string tab = settingsTab();
  const std::string accountLine = shownAccountLine(tab);
  ASSERT_FALSE(accountLine.empty()) << tab;
  const std::string user = TalvenorClient::getUserID();
  std::string screen = step("tap 切换账号");
  EXPECT_TRUE(shows(screen, "text=\"用户登录\"")) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), user);
  screen = step("tap 返回");
  EXPECT_FALSE(shows(screen, "text=\"用户登录\"")) << screen;
  EXPECT_EQ(shownAccountLine(screen), accountLine) << screen;
  EXPECT_EQ(TalvenorClient::getUserID(), user);

  // The own account signs in again with the name and password remembered.
  const std::size_t loginsBefore = requestsTo("/TkMobileService/MobileUserLogin.ashx");
  step("tap 切换账号");
  screen = signIn(false);
  EXPECT_FALSE(shows(screen, "登录失败")) << screen;
  EXPECT_FALSE(shows(screen, "text=\"用户登录\"")) << screen;
  EXPECT_EQ(requestsTo("/TkMobileService/MobileUserLogin.ashx"), loginsBefore + 1);
  EXPECT_EQ(server_->requests().to("/TkMobileService/MobileUserLogin.ashx").back().field("username"), kReaderMail);
  EXPECT_EQ(TalvenorClient::getUserID(), readerUser_);
  screen = settingsTab();
  EXPECT_EQ(shownAccountLine(screen), "我的账户：" + std::string(kReaderMail)) << screen;
}

std::string RoadTest::shownAccountLine(const std::string& screen) {
  const std::string start = "text=\"我的账户：";
  const std::size_t at = screen.find(start);
  if (at == std::string::npos) return "";
  const std::size_t from = at + 6;  // after text="
  return screen.substr(from, screen.find('"', from) - from);
}

std::vector<std::string> RoadTest::filesHolding(const std::string& secret) {
  std::vector<std::string> found;
  const auto sandbox = platform::Sandbox::current();
  for (const std::string& root : {sandbox->documents(), sandbox->library()}) {
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.find(secret) != std::string::npos) found.push_back(entry.path().string());
    }
  }
  return found;
}

}  // namespace talvenor::testing
