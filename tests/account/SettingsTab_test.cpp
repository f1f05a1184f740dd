// The settings tab against the stand-in: the account lines, the cache size
// and its clearing, the version check and its alerts, the two dots, and
// the feedback replies with their overlay and read receipts.
#include <gtest/gtest.h>

#include <filesystem>

#include "account/AppVersion.h"
#include "account/IssueFeedBackViewController.h"
#include "account/VC_More.h"
#include "account/account_fixture.h"
#include "platform/foundation/format.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// Store lookup path; openTab waits until at least one request has gone here.
constexpr const char* kLookupPath = "/lookup";
// Feedback reply list path; its requests send only the device token.
constexpr const char* kListPath = "/Virude/ajax/GetUserFeedbackList.ashx";
// Read-receipt path; each receipt sends a reply id and the token.
constexpr const char* kReceiptPath = "/Virude/ajax/IsReadReplyContent.ashx";

// Fixture that opens the settings tab, checks entry dots and swaps the store reply.
class SettingsTabTest : public AccountTest {
 protected:
  SettingsTabTest() {
    // Unless a test says otherwise the store names this very version.
    answerWith(kLookupPath, R"({"resultCount":1,"results":[{"version":"1.0.0","trackViewUrl":"http://store/x"}]})");
  }

  // Waits until both the cache-size measurement has finished and the automatic version lookup was
  // sent, then runs 0.2 s so its reply is handled. The wait uses EXPECT, so a timeout still
  // returns the tab.
  std::shared_ptr<VC_More> openTab() {
    auto tab = open(std::make_shared<VC_More>());
    tab->view();
    EXPECT_TRUE(runUntil([&] { return tab->isCalculateSizeComplete() && requestsTo(kLookupPath) >= 1; }));
    runFor(0.2);
    return tab;
  }

  // A dot is a subview tagged kDotTag inside the entry view tagged entry; a missing entry counts
  // as no dot.
  static bool hasDot(VC_More& tab, int entry) {
    auto holder = tab.view()->viewWithTag(entry);
    return holder && holder->viewWithTag(VC_More::kDotTag);
  }

  // Clears every configured answer, feedback list answers included, before serving the new lookup
  // body.
  void useLookup(const char* body) {
    server_->knobs().clear();
    answerWith(kLookupPath, body);
  }
};

TEST_F(SettingsTabTest, AccountLinesTellTheTemporaryAccountFromOthers) {
  // Sets the temporary-account mail domain through the environment; the last line unsets it so
  // other tests see the default.
  setenv(ServiceHosts::kAccountMailDomainVariable, "quiz.example", 1);
  struct Case {
    const char* name;
    std::optional<std::string> recordName;     // at load; nullopt: no record
    std::optional<std::string> notifiedName;   // then a "LoginSuccess"; nullopt: none
    bool withUsername;                         // whether that notification names anyone
    const char* type;
    const char* shown;
    double mainY;
    double infoY;
  };
  const Case cases[] = {
      {"temporary name", "tv202612130101011234@quiz.example", std::nullopt, true, "临时账号：",
       "tv202612130101011234@quiz.example", 122, 10},
      {"same shape, another domain", "tv202612130101011234@other.example", std::nullopt, true, "",
       "tv202612130101011234@other.example", 122, 20},
      {"fifteen characters", "tv@quiz.example", std::nullopt, true, "", "tv@quiz.example", 122, 20},
      {"sixteen characters", "tv1@quiz.example", std::nullopt, true, "临时账号：", "tv1@quiz.example", 122, 10},
      {"first start before the registration answered", std::nullopt, std::nullopt, true, "临时账号：",
       "tv-being-registered@quiz.example", 152, 10},
      {"a sign-in that names the user", std::nullopt, "reader@talvenor.cn", true, "", "reader@talvenor.cn", 122, 20},
      {"a sign-in that names nobody", "tribu-user", "", false, "", "tribu-user", 122, 20},
  };
  for (const Case& c : cases) {
    // Removes the saved record, so cases without recordName start with none.
    std::filesystem::remove(sandbox_.documents() + "/userinfo.plist");
    if (c.recordName) TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("1")}, {"user_name", Value(*c.recordName)}}));
    host_->temporaryName = "tv-being-registered@quiz.example";
    auto tab = openTab();
    if (c.notifiedName) {
      platform::NotificationCenter::defaultCenter()->postNotificationName(
          "LoginSuccess", {},
          c.withUsername ? Dictionary::make({{"username", Value(*c.notifiedName)}}) : DictionaryRef());
    }
    EXPECT_EQ(tab->userTypeStateLabel->text().value_or(""), c.type) << c.name;
    EXPECT_EQ(tab->userInfoLabel->text().value_or(""), c.shown) << c.name;
    EXPECT_EQ(tab->v_main->frame().origin.y, c.mainY) << c.name;
    EXPECT_EQ(tab->userInfoLabel->frame().origin.y, c.infoY) << c.name;
    // v_main at 122 means signed in and 152 means not; the two account labels flip with it.
    const bool signedIn = c.mainY == 122;
    EXPECT_EQ(tab->lab_noLogin->isHidden(), signedIn) << c.name;
    EXPECT_EQ(tab->lab_login->isHidden(), !signedIn) << c.name;
    // Login and register stay hidden and logout shown in every case, even with no record.
    EXPECT_TRUE(tab->loginBtn->isHidden()) << c.name;
    EXPECT_TRUE(tab->regBtn->isHidden()) << c.name;
    EXPECT_FALSE(tab->logoutBtn->isHidden()) << c.name;
    if (c.notifiedName) {
      // After a notification the account label prefixes the shown name.
      EXPECT_EQ(tab->lab_login->text().value_or(""), std::string("我的账户：") + c.shown) << c.name;
    }
    // Pops the tab so the next case opens a fresh one.
    Unity::popViewController(tab);
  }
  unsetenv(ServiceHosts::kAccountMailDomainVariable);
}

TEST(AppVersionTest, OnlyANewerDottedVersionIsAnUpgrade) {
  struct Case {
    const char* store;
    const char* app;
    bool upgrade;
  };
  // Dotted numbers compare part by part as integers, a missing part counting as zero: 1.0 equals
  // 1.0.0, while 1.10 beats 1.9. A malformed version on either side ("1.0b", empty, "1..0") counts
  // as an upgrade.
  const Case cases[] = {
      {"1.0.1", "1.0.0", true}, {"1.0.0", "1.0.0", false}, {"1.0", "1.0.0", false}, {"0.9.9", "1.0.0", false},
      {"1.10", "1.9", true},    {"2", "1.9.9", true},     {"1.0b", "1.0", true},   {"", "1.0", true},
      {"1.0", "1.0b", true},    {"1..0", "1.0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(storeVersionIsUpgrade(c.store, c.app), c.upgrade) << c.store << " " << c.app;
}

TEST_F(SettingsTabTest, AutomaticCheckMarksANewerVersionAndItsAlertTakesTheDotAway) {
  useLookup(R"({"results":[{"version":"1.2.0","trackViewUrl":"https://store.example/app","releaseNotes":"新功能"}]})");
  int added = 0, removed = 0;
  auto center = platform::NotificationCenter::defaultCenter();
  // Counts the tab's posts; the removal name is spelled removeRedPintHint and must match exactly.
  center->addObserver(this, "addRedPointHint", nullptr, [&](const platform::Notification&) { ++added; });
  center->addObserver(this, "removeRedPintHint", nullptr, [&](const platform::Notification&) { ++removed; });
  auto tab = openTab();
  ASSERT_TRUE(runUntil([&] { return hasDot(*tab, VC_More::kVersionEntryTag); }));
  EXPECT_EQ(added, 1);
  // The automatic check stores the store page URL for the update entry.
  EXPECT_EQ(tab->trackViewUrl(), "https://store.example/app");
  const auto sent = server_->requests().to(kLookupPath);
  ASSERT_FALSE(sent.empty());
  // The lookup sends the store app id as its id field.
  EXPECT_EQ(sent[0].field("id"), ServiceHosts::current().storeAppId());

  // The entry then asks at once, without a request.
  const std::size_t before = requestsTo(kLookupPath);
  // With a newer version already known, the entry shows the prompt without a new lookup, and the
  // release notes are used up once shown.
  tab->btn_update();
  EXPECT_EQ(requestsTo(kLookupPath), before);
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptTitle(), "有新版本，是否升级？");
  EXPECT_EQ(alertMessage(), "新功能");
  EXPECT_FALSE(tab->releaseNotes());
  auto application = platform::Application::sharedApplication();
  const std::size_t opened = application->openedURLs().size();
  // The upgrade button opens the stored URL, removes the dot, posts one removal and forgets the
  // URL.
  ASSERT_TRUE(platform::Application::sharedApplication()->presentedAlerts().pressButton("升级"));
  ASSERT_EQ(application->openedURLs().size(), opened + 1);
  EXPECT_EQ(application->openedURLs().back().absoluteString(), "https://store.example/app");
  EXPECT_FALSE(hasDot(*tab, VC_More::kVersionEntryTag));
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(tab->trackViewUrl());
  // Removes the observers so their lambdas, which capture locals, are not called after the test
  // returns.
  center->removeObserver(this, "addRedPointHint", nullptr);
  center->removeObserver(this, "removeRedPintHint", nullptr);
}

TEST_F(SettingsTabTest, ManualCheckAnswersEachReply) {
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection drops
    const char* title;
    const char* message;
  };
  // Anything that is not a newer text version, malformed replies included, gets the "latest"
  // prompt. Only the newer reply gets the upgrade prompt, with its release notes as the message.
  const Case cases[] = {
      {"equal", R"({"results":[{"version":"1.0.0"}]})", "提示", "当前版本已经是最新，无需升级！"},
      {"same version, another form", R"({"results":[{"version":"1.0"}]})", "提示", "当前版本已经是最新，无需升级！"},
      {"older", R"({"results":[{"version":"0.9"}]})", "提示", "当前版本已经是最新，无需升级！"},
      {"empty results", R"({"results":[]})", "提示", "当前版本已经是最新，无需升级！"},
      {"results not an array", R"({"results":{"version":"9"}})", "提示", "当前版本已经是最新，无需升级！"},
      {"version not text", R"({"results":[{"version":9}]})", "提示", "当前版本已经是最新，无需升级！"},
      {"not JSON", "<html>", "提示", "当前版本已经是最新，无需升级！"},
      {"newer", R"({"results":[{"version":"1.0.2","trackViewUrl":"ftp://store/app","releaseNotes":"说明"}]})",
       "有新版本，是否升级？", "说明"},
  };
  // One tab serves all cases; each case changes only the served lookup.
  auto tab = openTab();
  for (const Case& c : cases) {
    useLookup(c.body);
    tab->btn_update();
    // A manual check covers the tab with an overlay until the reply's alert appears.
    EXPECT_EQ(overlaysWithTag(VC_More::kOverlayTag), 1) << c.name;
    ASSERT_TRUE(runUntil([&] { return alerts().hasAlert(); })) << c.name;
    EXPECT_FALSE(anyOverlay()) << c.name;
    EXPECT_EQ(alerts().front()->promptTitle(), c.title) << c.name;
    EXPECT_EQ(alertMessage(), c.message) << c.name;
    auto application = platform::Application::sharedApplication();
    const std::size_t opened = application->openedURLs().size();
    // "升级" on a page that is no web page opens nothing.
    alerts().front()->pressButtonAtIndex(alerts().front()->promptButtonTitles().size() - 1);
    EXPECT_EQ(application->openedURLs().size(), opened) << c.name;
    // Whichever button the press hits, no URL stays stored and no dot is left on the version
    // entry.
    EXPECT_FALSE(tab->trackViewUrl()) << c.name;
    EXPECT_FALSE(hasDot(*tab, VC_More::kVersionEntryTag)) << c.name;
  }
  // A dropped connection shows a transient message instead of an alert and still removes the
  // overlay.
  useLookup(nullptr);
  tab->btn_update();
  EXPECT_EQ(transientMessage(), "网络连接错误！请稍后再试！");
  EXPECT_FALSE(anyOverlay());
}

TEST_F(SettingsTabTest, DotsAndTheTabBarsNotifications) {
  auto tab = openTab();
  std::vector<std::string> posted;
  auto center = platform::NotificationCenter::defaultCenter();
  // Records posted names in order, so each call's effect on the tab bar can be read off.
  for (const char* name : {"addRedPointHint", "removeRedPintHint"}) {
    center->addObserver(this, name, nullptr, [&posted](const platform::Notification& n) { posted.push_back(n.name); });
  }
  // Each add that places a new dot posts once: the repeated feedback add does not, the version add
  // (the New variant) does, so three calls post twice.
  tab->addRedPointHint();
  tab->addRedPointHint();  // at most one dot an entry
  tab->addRedPointHintNew();
  EXPECT_EQ(posted, (std::vector<std::string>{"addRedPointHint", "addRedPointHint"}));
  auto dot = tab->view()->viewWithTag(VC_More::kFeedbackEntryTag)->viewWithTag(VC_More::kDotTag);
  // The feedback dot is 6 by 6 at x 320 - 33 = 287 and y 19 - 4 = 15; radius 3 makes it round.
  EXPECT_EQ(dot->frame(), platform::Rect(320 - 33, 38 / 2.0 - 4, 6, 6));
  EXPECT_EQ(dot->layer().cornerRadius(), 3);
  posted.clear();
  tab->removeRedPintHint();  // the version dot stays: the tab bar keeps its dot
  EXPECT_TRUE(posted.empty());
  // The removal is posted only when the last dot is gone.
  tab->removeRedPintHintNew();
  EXPECT_EQ(posted, (std::vector<std::string>{"removeRedPintHint"}));
  posted.clear();
  tab->addRedPointHintNew();
  tab->addRedPointHint();
  tab->removeRedPintHintNew();
  // Removing the version dot while the feedback dot remains posts nothing.
  EXPECT_EQ(posted, (std::vector<std::string>{"addRedPointHint", "addRedPointHint"}));
  tab->removeRedPintHint();
  EXPECT_EQ(posted.back(), "removeRedPintHint");
  EXPECT_FALSE(hasDot(*tab, VC_More::kFeedbackEntryTag));
  EXPECT_FALSE(hasDot(*tab, VC_More::kVersionEntryTag));
  for (const char* name : {"addRedPointHint", "removeRedPintHint"}) center->removeObserver(this, name, nullptr);
}

TEST_F(SettingsTabTest, ClearingEmptiesTheImageCachesAndTheArchivesButKeepsTheRest) {
  const std::string caches = sandbox_.caches();
  // Top-level files of this folder are cleared, while its sub folder is kept.
  const std::string images = caches + "/com.quillbarn.RemoteImageCache.default";
  const std::string kilobyte(1024, 'x');
  const std::string megabyte(1 << 20, 'y');
  writeFile(images + "/a.png", megabyte);
  writeFile(images + "/b.jpg", megabyte);
  writeFile(images + "/sub/kept.png", kilobyte);
  writeFile(caches + "/ImageCache/c.png", megabyte);
  // Zips in Caches go at any depth, while .temp and .db files beside them stay.
  writeFile(caches + "/top.zip", kilobyte);
  writeFile(caches + "/1001/downloaded/41/part1.zip", kilobyte);
  writeFile(caches + "/1001/downloaded/41/part2.temp", kilobyte);
  writeFile(caches + "/1001/downloaded/41/question.db", kilobyte);
  // Links never lead the clearing out of Caches.
  const std::string outside = sandbox_.home() + "/outside";
  // Files outside Caches that the links below point to; they must survive the clearing.
  writeFile(outside + "/precious.zip", kilobyte);
  writeFile(outside + "/image.png", kilobyte);
  std::filesystem::create_directory_symlink(outside, caches + "/linked");
  // The link inside the image folder is itself removed, and its target kept.
  std::filesystem::create_symlink(outside + "/image.png", images + "/linked.png");

  auto tab = openTab();
  // The size shown sums only the two image folders, in megabytes to two decimals; zips are not
  // counted.
  EXPECT_EQ(tab->cacheSizeLabel->text().value_or(""), platform::format("（大小：%.2fM）", static_cast<double>(
      Unity::folderSizeAtPath(images) + Unity::folderSizeAtPath(caches + "/ImageCache"))));
  tab->clearCacheBtnPressed();
  ASSERT_TRUE(dialog());
  // Confirming puts an overlay on the tab until the clearing and the fresh measurement have both
  // finished.
  ASSERT_TRUE(platform::Driver().tapText("确定"));
  EXPECT_EQ(overlaysWithTag(VC_More::kOverlayTag), 1);
  ASSERT_TRUE(runUntil([&] { return !anyOverlay() && tab->isCalculateSizeComplete(); }));
  runFor(0.2);
  namespace fs = std::filesystem;
  EXPECT_FALSE(fs::exists(images + "/a.png"));
  EXPECT_FALSE(fs::exists(images + "/b.jpg"));
  EXPECT_FALSE(fs::is_symlink(images + "/linked.png"));
  EXPECT_TRUE(fs::exists(images + "/sub/kept.png"));
  EXPECT_FALSE(fs::exists(caches + "/ImageCache/c.png"));
  EXPECT_FALSE(fs::exists(caches + "/top.zip"));
  EXPECT_FALSE(fs::exists(caches + "/1001/downloaded/41/part1.zip"));
  EXPECT_TRUE(fs::exists(caches + "/1001/downloaded/41/part2.temp"));
  EXPECT_TRUE(fs::exists(caches + "/1001/downloaded/41/question.db"));
  EXPECT_TRUE(fs::exists(outside + "/precious.zip"));
  EXPECT_TRUE(fs::exists(outside + "/image.png"));
  // Afterwards the label shows what remains in the image folder, the kept sub folder.
  EXPECT_EQ(tab->cacheSizeLabel->text().value_or(""), platform::format("（大小：%.2fM）", static_cast<double>(
      Unity::folderSizeAtPath(images))));

  // "取消" clears nothing.
  writeFile(caches + "/again.zip", kilobyte);
  // Cancelling leaves a new zip in place and shows no overlay.
  tab->clearCacheBtnPressed();
  ASSERT_TRUE(platform::Driver().tapText("取消"));
  runFor(0.2);
  EXPECT_TRUE(fs::exists(caches + "/again.zip"));
  EXPECT_FALSE(anyOverlay());
}

TEST_F(SettingsTabTest, MissingFoldersClearToNothingAndQuickPressesMeasureOnce) {
  auto tab = openTab();
  // A fresh sandbox has neither image folder, so the size reads zero.
  EXPECT_EQ(tab->cacheSizeLabel->text().value_or(""), "（大小：0.00M）");
  tab->calculateTheCacheSize();
  // Measuring runs in the background: right after starting, it is not complete.
  EXPECT_FALSE(tab->isCalculateSizeComplete());
  tab->cacheSizeLabel->setText("marker");
  tab->calculateTheCacheSize();  // a second press while one measures starts nothing
  // The running measurement overwrites the marker with its result when it completes.
  ASSERT_TRUE(runUntil([&] { return tab->isCalculateSizeComplete(); }));
  EXPECT_EQ(tab->cacheSizeLabel->text().value_or(""), "（大小：0.00M）");
  // Calls the dialog delegate with index 0 directly; clearing missing folders ends with no overlay
  // and the size still zero.
  tab->dialogView(*STDialogView::create(platform::Rect(), "", "", "", ""), 0);
  ASSERT_TRUE(runUntil([&] { return !anyOverlay() && tab->isCalculateSizeComplete(); }));
  EXPECT_EQ(tab->cacheSizeLabel->text().value_or(""), "（大小：0.00M）");
}

// ---- Feedback replies ----

class RepliesTest : public SettingsTabTest {
 protected:
  // Each replies test starts with a saved device token, which the list and receipt requests send.
  RepliesTest() { Unity::saveDeviceTokenToCachePath("device-token-1"); }

  // Reply records with these ids as written in JSON (a number, or a
  // string in quotes); the titles carry "\r\n", the texts a lone "\n".
  static std::string records(std::initializer_list<std::string> ids) {
    // For example, ids "11" and "\"12\"" give a numeric id 11 and a string id "12"; bare drops the
    // quotes, so the titles read 标题11 and 标题12.
    std::string list;
    for (const std::string& id : ids) {
      std::string bare = id;
      std::erase(bare, '"');
      if (!list.empty()) list += ",";
      list += R"({"id":)" + id + R"(,"Title":"标题)" + bare + R"(\r\n","ReplyContent":"回复)" + bare + R"(\n第二行"})";
    }
    return R"({"query":{"run_number":1},"Info":[)" + list + "]}";
  }

  // expectedPolls is a running total of list requests, not a count per call; the extra 0.3 s lets
  // the reply be handled.
  void poll(VC_More& tab, std::size_t expectedPolls) {
    tab.handleThePassOverNotifys();
    ASSERT_TRUE(runUntil([&] { return requestsTo(kListPath) >= expectedPolls; }));
    runFor(0.3);
  }

  // Receipt ids in sending order; a receipt without an id shows as an empty string.
  std::vector<std::string> receiptIds() const {
    std::vector<std::string> ids;
    for (const auto& request : server_->requests().to(kReceiptPath)) ids.push_back(request.field("id").value_or(""));
    return ids;
  }
};

TEST_F(RepliesTest, ThreeRepliesShowNewestFirstAndOnlyTheLastReadTakesTheDotsAway) {
  auto tab = openTab();
  // Number and string ids must be treated alike.
  answerWith(kListPath, records({"11", "\"12\"", "13"}).c_str());
  // Marks a pending push payload, which must be cleared only once the last reply has been read.
  host_->pushed = Dictionary::make({{"aps", Value("x")}});
  poll(*tab, 1);
  const auto sent = server_->requests().to(kListPath);
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"token"}));
  EXPECT_EQ(sent[0].field("token"), "device-token-1");
  EXPECT_EQ(tab->showIssueCnt(), 3);
  EXPECT_TRUE(hasDot(*tab, VC_More::kFeedbackEntryTag));
  // The same ids again are merged, not appended.
  poll(*tab, 2);  // the same records again add nothing
  EXPECT_EQ(tab->issuesArr().size(), 3u);

  // Replies are shown in reverse of the listed order, so 13 comes first.
  for (const char* id : {"13", "12", "11"}) {
    tab->gotoTheIssueFeedBackViewController();
    auto remind = tab->remindView();
    ASSERT_TRUE(remind) << id;
    // The title's trailing "\r\n" is dropped, while the text keeps its inner newline.
    EXPECT_EQ(remind->topLabel()->text().value_or(""), std::string("标题") + id) << id;
    EXPECT_EQ(remind->bottomLabel()->text().value_or(""), std::string("回复") + id + "\n第二行") << id;
    EXPECT_TRUE(hasDot(*tab, VC_More::kFeedbackEntryTag)) << id;
    EXPECT_TRUE(host_->pushed) << id;
    ASSERT_TRUE(platform::Driver().tapText("我知道了")) << id;
    EXPECT_FALSE(tab->remindView()) << id;
    // One receipt per read reply: after the first read two remain, so 4 - 2 - 1 = 1 receipt.
    ASSERT_TRUE(runUntil([&] { return receiptIds().size() == 4u - tab->issuesArr().size() - 1; })) << id;
  }
  EXPECT_EQ(receiptIds(), (std::vector<std::string>{"13", "12", "11"}));
  EXPECT_EQ(server_->requests().to(kReceiptPath)[0].field("token"), "device-token-1");
  EXPECT_EQ(fieldNames(server_->requests().to(kReceiptPath)[0]), (std::vector<std::string>{"id", "token"}));
  EXPECT_FALSE(hasDot(*tab, VC_More::kFeedbackEntryTag));
  EXPECT_FALSE(host_->pushed);
  EXPECT_TRUE(tab->issuesArr().empty());
}

TEST_F(RepliesTest, OverlayLaysOutItsTextsAndEntersWithAKeyFrame) {
  auto tab = openTab();
  answerWith(kListPath, records({"21"}).c_str());
  poll(*tab, 1);
  tab->gotoTheIssueFeedBackViewController();
  auto remind = tab->remindView();
  ASSERT_TRUE(remind);
  const platform::Font arial = platform::Font::fontWithName("Arial", 14);
  // The labels are measured in Arial 14 at width 240, as the overlay lays them out.
  const double topHeight = Unity::getLabelRealSizeAccording(arial, 240, "标题21").height;
  const double bottomHeight = Unity::getLabelRealSizeAccording(arial, 240, "回复21\n第二行").height;
  // The top label sits at (10, 10). The line is 10 below it, the second label 10 below the line,
  // and the reply text 10 below that.
  EXPECT_EQ(remind->topLabel()->frame(), platform::Rect(10, 10, 240, topHeight));
  EXPECT_EQ(remind->lineLabel()->frame().origin.y, 10 + topHeight + 10);
  EXPECT_EQ(remind->feedSayLabel()->frame().origin.y, remind->lineLabel()->frame().maxY() + 10);
  EXPECT_EQ(remind->bottomLabel()->frame(),
            platform::Rect(10, remind->feedSayLabel()->frame().maxY() + 10, 240, bottomHeight));
  // The scroll height adds the two text heights to fixed parts: 1 + 20 + 45.
  EXPECT_EQ(remind->mainScrollView()->contentSize().height, topHeight + 1 + 20 + bottomHeight + 45);
  // The card sits in a dimming view placed on the window over the tab's bounds. The dimming view
  // enters with a 0.5 s transform animation, and the card is centered at (160, 284).
  auto dimming = remind->superview();
  EXPECT_EQ(dimming->superview(), window_);
  EXPECT_EQ(dimming->frame(), tab->view()->bounds());
  ASSERT_TRUE(dimming->layer().animationForKey("transform"));
  EXPECT_EQ(dimming->layer().animationForKey("transform")->duration, 0.5);
  EXPECT_EQ(remind->center(), (platform::Point{160, 284}));
}

TEST_F(RepliesTest, EmptyListsShowNoDotAndTheEntryOpensTheForm) {
  auto tab = openTab();
  struct Case {
    const char* name;
    const char* body;
  };
  // Four bodies with no usable replies: an empty list, Info not an array, run_number 0, and not
  // JSON.
  for (const Case& c : {Case{"empty Info", R"({"query":{"run_number":1},"Info":[]})"},
                        Case{"Info not an array", R"({"query":{"run_number":1},"Info":{"id":1}})"},
                        Case{"run_number 0", R"({"query":{"run_number":0},"Info":[{"id":1}]})"},
                        Case{"not JSON", "<html>"}}) {
    server_->knobs().clear();
    answerWith(kListPath, c.body);
    // One more than the requests made so far, because poll counts a running total.
    poll(*tab, requestsTo(kListPath) + 1);
    EXPECT_FALSE(hasDot(*tab, VC_More::kFeedbackEntryTag)) << c.name;
    EXPECT_EQ(tab->showIssueCnt(), 0) << c.name;
  }
  // The short screen selects the -4 nib.
  platform::Screen::mainScreen().setSize({320, 480});
  tab->gotoTheIssueFeedBackViewController();
  // With no replies waiting, the entry pushes the feedback form instead of the overlay.
  ASSERT_FALSE(tab->childViewControllers().empty());
  auto form = std::dynamic_pointer_cast<IssueFeedBackViewController>(tab->childViewControllers().back());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->nibName(), "IssueFeedBackViewController-4");
  // Only the form's own tap and right swipe: the push adds no swipe back.
  EXPECT_EQ(form->view()->gestureRecognizers().size(), 2u);
}

TEST_F(RepliesTest, WithoutATokenNothingIsAsked) {
  // Without a token file the poll sends nothing, and an unreadable file stops it the same way.
  std::filesystem::remove(sandbox_.caches() + "/deviceToken.plist");
  auto tab = openTab();
  tab->handleThePassOverNotifys();
  runFor(0.3);
  EXPECT_EQ(requestsTo(kListPath), 0u);
  writeFile(sandbox_.caches() + "/deviceToken.plist", "corrupt");
  tab->handleThePassOverNotifys();
  runFor(0.3);
  EXPECT_EQ(requestsTo(kListPath), 0u);
}

TEST_F(RepliesTest, AFailedPollIsTriedOnceMoreAfterThirtySeconds) {
  auto tab = openTab();
  answerWith(kListPath, nullptr);
  // A virtual clock lets runFor pass the 30 s retry without real waiting.
  platform::Clock::setVirtual(true);
  tab->handleThePassOverNotifys();
  ASSERT_TRUE(runUntil([&] { return requestsTo(kListPath) >= 1; }));
  runFor(1);
  const std::size_t failed = requestsTo(kListPath);
  // 28 s after the failure, no retry has been sent.
  runFor(27);
  EXPECT_EQ(requestsTo(kListPath), failed) << "tried again before 30 s";
  // Activations meanwhile replace the waiting retry rather than add chains.
  tab->handleThePassOverNotifys();
  tab->handleThePassOverNotifys();
  // The activations send their own polls; the retries they reschedule must collapse into one
  // waiting retry.
  ASSERT_TRUE(runUntil([&] { return requestsTo(kListPath) > failed; }));
  runFor(1);
  server_->knobs().clear();
  answerWith(kListPath, records({"31"}).c_str());
  const std::size_t beforeRetry = requestsTo(kListPath);
  // Past the 30 s mark the single waiting retry fires and gets the one-record answer.
  runFor(31);
  ASSERT_TRUE(runUntil([&] { return tab->showIssueCnt() == 1; }));
  EXPECT_EQ(requestsTo(kListPath), beforeRetry + 1) << "more than one retry waited";
  const std::size_t answered = requestsTo(kListPath);
  // After an answered poll, no retry fires over the next 120 s.
  runFor(120);
  EXPECT_EQ(requestsTo(kListPath), answered) << "a retry chain outlived the answered poll";
}

TEST_F(RepliesTest, APushWhileTheOverlayIsOpenDoesNotMoveTheReceipt) {
  auto tab = openTab();
  answerWith(kListPath, records({"41"}).c_str());
  poll(*tab, 1);
  tab->gotoTheIssueFeedBackViewController();
  host_->pushed = Dictionary::make({{"aps", Value("x")}});
  // The reply the tab reads from the push; adding it makes two unread replies while the overlay
  // shows the first.
  host_->pushedReply = Dictionary::make({{"id", Value("42")}, {"Title", Value("新")}, {"ReplyContent", Value("新回复")}});
  tab->receiveTheRemoteNotification();
  EXPECT_EQ(tab->showIssueCnt(), 2);
  // Reading the open overlay sends a receipt for 41 only; 42 stays unread and keeps the dot.
  ASSERT_TRUE(platform::Driver().tapText("我知道了"));
  ASSERT_TRUE(runUntil([&] { return receiptIds().size() == 1; }));
  EXPECT_EQ(receiptIds(), (std::vector<std::string>{"41"}));
  ASSERT_EQ(tab->issuesArr().size(), 1u);
  EXPECT_EQ(tab->issuesArr()[0]->stringForKey("id"), "42");
  EXPECT_TRUE(hasDot(*tab, VC_More::kFeedbackEntryTag));
  // A push of a reply already listed adds nothing; a push without a payload adds nothing.
  tab->receiveTheRemoteNotification();
  host_->pushed = nullptr;
  tab->receiveTheRemoteNotification();
  EXPECT_EQ(tab->issuesArr().size(), 1u);
}

TEST_F(RepliesTest, EndToEndThePollTheReceiptAndAnEmptyNextPoll) {
  auto tab = openTab();
  poll(*tab, 1);
  ASSERT_EQ(tab->issuesArr().size(), 2u);  // the stand-in's two replies
  // Reads both replies in turn, each read sending one receipt.
  for (int i = 0; i < 2; ++i) {
    tab->gotoTheIssueFeedBackViewController();
    ASSERT_TRUE(platform::Driver().tapText("我知道了"));
  }
  ASSERT_TRUE(runUntil([&] { return requestsTo(kReceiptPath) == 2; }));
  runFor(0.3);
  // After the receipts the next poll lists nothing, so the list empties and the dot goes.
  poll(*tab, 2);
  EXPECT_TRUE(tab->issuesArr().empty());
  EXPECT_FALSE(hasDot(*tab, VC_More::kFeedbackEntryTag));
}

TEST(FeedBackRemindViews, TheOverlaysTellTheirDelegates) {
  struct Recorder final : IssueFeedBackRemindViewDelegate, ErrorFeedBackRemindViewDelegate {
    void iHaveReadTheContentClicked(IssueFeedBackRemindView&) override { calls.push_back("issue read"); }
    void gotoSeeSee(IssueFeedBackRemindView&) override { calls.push_back("issue see"); }
    void iHaveReadTheContentClicked(ErrorFeedBackRemindView&) override { calls.push_back("error read"); }
    void gotoSeeSee(ErrorFeedBackRemindView&) override { calls.push_back("error see"); }
    std::vector<std::string> calls;
  };
  auto recorder = std::make_shared<Recorder>();
  // The rect passed in is not kept: the view comes out at 260 by 265 at the origin.
  auto issue = IssueFeedBackRemindView::create(platform::Rect(5, 5, 1, 1));
  EXPECT_EQ(issue->frame(), platform::Rect(0, 0, 260, 265));
  issue->iKnowBtnClicked();  // no delegate: nothing
  issue->setDelegate(recorder);
  issue->iKnowBtnClicked();
  auto error = ErrorFeedBackRemindView::create();
  error->setDelegate(recorder);
  error->iKnowBtnClicked();
  // The issue card's gotoSeeSee is never triggered, so three calls are recorded.
  error->goToSeeSee();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"issue read", "error read", "error see"}));
  ASSERT_TRUE(error->pageNumLabel());
  // Fixed tags mark the parts: 320 for the scroll view, 321 for the top label, 324 for the bottom
  // label and 325 for the page number.
  EXPECT_EQ(error->pageNumLabel()->tag(), 325);
  for (const auto& card : {std::static_pointer_cast<FeedBackRemindCard>(issue), std::static_pointer_cast<FeedBackRemindCard>(error)}) {
    ASSERT_TRUE(card->mainScrollView());
    EXPECT_EQ(card->mainScrollView()->tag(), 320);
    EXPECT_FALSE(card->mainScrollView()->showsVerticalScrollIndicator());
    EXPECT_EQ(card->topLabel()->tag(), 321);
    EXPECT_EQ(card->bottomLabel()->tag(), 324);
    // The first subview carries the rounded corners and the shadow.
    const auto& layer = card->subviews().front()->layer();
    EXPECT_EQ(layer.cornerRadius(), 5);
    EXPECT_EQ(layer.shadowOpacity(), 0.7);
    EXPECT_EQ(layer.shadowRadius(), 5);
  }
}

}  // namespace
}  // namespace talvenor::testing
