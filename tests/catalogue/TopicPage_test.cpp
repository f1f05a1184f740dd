// The topic page against the in-process stand-in: the bank list built only
// once the page has loaded, under the page's height and all reachable; a
// topic without banks; the bank check before the detail page and its
// failures; addresses and links of other schemes; a further load; and the
// home tab's route to the page.
#include "catalogue/TopicViewController.h"

#include <gtest/gtest.h>

#include "catalogue/STMainViewController.h"
#include "catalogue/STTabelViewHeaderView.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "codec/json/rd_json_categories.h"
#include "platform/foundation/background_work.h"
#include "platform/foundation/user_defaults.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using serving::CannedReply;
using serving::Knob;

// Path of the bank check made before a bank's detail page opens.
constexpr const char* kBankCheckPath = "/api/v1/book_detail.php";

// TearDown removes the page's view only if it was loaded. It also clears "userkey", so a key set
// by one test cannot reach another test's checks, which ChecksThatFailShowTheirMessages relies on.
class TopicPageTest : public ChoiceTest {
 protected:
  void TearDown() override {
    if (page_ && page_->isViewLoaded()) page_->view()->removeFromSuperview();
    page_.reset();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("userkey");
    ChoiceTest::TearDown();
  }
  // A topic of the stand-in's page with banks 44, 45 and 41 (or `books`).
  platform::DictionaryRef topic(const std::string& page = "/topic1.html",
                                const char* books = R"([{"id":"44","name":"会计基础","pic":"","downNum":"5","size":"1048576"},
                                   {"id":"45","name":"财经法规","pic":"","downNum":"6","size":"2097152"},
                                   {"id":"41","name":"初级会计实务","pic":"","downNum":"7","size":"3145728"}])") {
    // An address starting with "/" is prefixed with the server's origin. Any other address is used
    // verbatim, which lets tests pass other schemes and malformed addresses. A null books leaves
    // out the "books" key.
    std::string text = R"({"Title":"会计从业专题","PageContent":")" +
                       (page.rfind("/", 0) == 0 ? server_->origin() + page : page) + "\"";
    if (books) text += std::string(R"(,"books":)") + books;
    return JSONValue(text + "}").asDictionary();
  }
  // Waits for what a page load brings. The web view's fetch does not count
  // as work in flight, so virtual time is held meanwhile: on a loaded machine
  // the loop could otherwise move on to the fetch's time-out before the
  // stand-in has answered.
  static bool waitForThePage(const std::function<bool()>& condition) {
    // Virtual time stays held for the whole wait and is released when the scope ends.
    platform::BackgroundWork::Scope holdVirtualTime;
    return runUntil(condition);
  }
  // The page starts loading as soon as its view is attached. This method returns without waiting
  // for it.
  void open(platform::DictionaryRef content) {
    page_ = std::make_shared<TopicViewController>();
    page_->setContentDict(std::move(content));
    root_->addChildViewController(page_);
    root_->view()->addSubview(page_->view());
  }
  void openAndLoad(platform::DictionaryRef content) {
    open(std::move(content));
    // line() becomes non-null once the page has loaded and the list under it has been built.
    ASSERT_TRUE(waitForThePage([&] { return page_->line() != nullptr; }));
    settle();
  }
  // The first detail-page child of the topic page, or null when none has been opened.
  std::shared_ptr<VC_ThridType> detailPage() const {
    for (const auto& child : page_->childViewControllers()) {
      if (auto detail = std::dynamic_pointer_cast<VC_ThridType>(child)) return detail;
    }
    return nullptr;
  }
  // A one-shot knob on the check path. The caller supplies a reply or drop settings, and the path
  // and count are overwritten here.
  void answerCheck(Knob knob) {
    knob.pathPrefix = kBankCheckPath;
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }

  std::shared_ptr<TopicViewController> page_;
};

// Layout for web view height h: the line sits at y h and is 1 point high. Tile i sits at h + 1 +
// 119i, and tile buttons are tagged 879 + i. The content height is h + 1 + 3 × 119 + 5 = h + 363,
// so the last tile can be scrolled into view.
TEST_F(TopicPageTest, TheListComesUnderThePageOnceItHasLoaded) {
  open(topic());
  EXPECT_FALSE(page_->line());
  EXPECT_TRUE(page_->tiles().empty()) << "nothing before the page has loaded";
  ASSERT_TRUE(waitForThePage([&] { return page_->line() != nullptr; }));
  const double pageHeight = page_->mywebView()->frame().height();
  EXPECT_GT(pageHeight, 0);
  EXPECT_EQ(page_->mywebView()->frame().width(), 320);
  EXPECT_EQ(page_->line()->frame(), Rect(0, pageHeight, 320, 1));
  ASSERT_EQ(page_->tiles().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& tile = page_->tiles()[i];
    EXPECT_EQ(tile->frame(), Rect(0, pageHeight + 1 + 119 * i, 320, 119));
    EXPECT_EQ(tile->freeGetBookBtn()->tag(), 879 + i);
    EXPECT_TRUE(tile->freeGetLabel()->isHidden());
    EXPECT_LE(tile->frame().maxY(), page_->bgScrollView()->contentSize().height) << "tile " << i << " reachable";
  }
  EXPECT_EQ(page_->tiles()[1]->bookNameLabel()->text().value_or(""), "财经法规") << "the name undecorated";
  EXPECT_EQ(page_->bgScrollView()->contentSize().height, pageHeight + 1 + 3 * 119 + 5);
  EXPECT_EQ(page_->bgScrollView()->frame(), Rect(0, 48, 320, 465));
}

TEST_F(TopicPageTest, ATopicWithoutBanksShowsThePageAndTheLine) {
  // Without banks, the content height still extends 243 points below bookViewAboveY().
  openAndLoad(topic("/topic1.html", nullptr));
  EXPECT_TRUE(page_->line());
  EXPECT_TRUE(page_->tiles().empty());
  EXPECT_EQ(page_->bgScrollView()->contentSize().height, page_->bookViewAboveY() + 243);
  EXPECT_NE(page_->mywebView()->pageText().find("会计从业专题"), std::string::npos);
}

TEST_F(TopicPageTest, AnAddressOfAnotherSchemeLoadsNothing) {
  // None of these addresses loads: no page URL, no line and no tiles after two seconds. Each
  // iteration's page is detached before the next one replaces page_.
  for (const char* address : {"file:///etc/hosts", "javascript:alert(1)", "ftp://127.0.0.1/x.html", "", "://"}) {
    SCOPED_TRACE(address);
    open(topic(address));
    runFor(2);
    EXPECT_FALSE(page_->mywebView()->pageURL());
    EXPECT_FALSE(page_->line());
    EXPECT_TRUE(page_->tiles().empty());
    page_->view()->removeFromSuperview();
  }
}

TEST_F(TopicPageTest, APageThatFailsBuildsNoList) {
  // dropAfterBytes = 0 closes the connection for /gone.html before any byte of the reply, so the
  // page never finishes loading.
  server_->knobs().add(Knob::errorPage("/topic1.html", 500));
  Knob dropped;
  dropped.pathPrefix = "/gone.html";
  dropped.dropAfterBytes = 0;
  server_->knobs().add(std::move(dropped));
  for (const char* address : {"/gone.html"}) {
    open(topic(address));
    runFor(2);
    EXPECT_FALSE(page_->line());
    EXPECT_TRUE(page_->tiles().empty());
  }
}

// The check's record names bank 45 differently. The detail page still gets the list's name, the
// tile's id, and the user_key taken from the defaults.
TEST_F(TopicPageTest, ACheckedBankOpensItsDetailPageWithTheListsNameAndId) {
  openAndLoad(topic());
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("k-77")), "userkey");
  // The record's own name differs from the list's: the list's is taken.
  Knob ok;
  ok.reply = CannedReply{200, "text/html", R"({"query":{"run_number":1},"book":{"book_id":"45","name":"另一个名字"}})"};
  answerCheck(std::move(ok));
  tap(page_->tiles()[1]->freeGetBookBtn());
  ASSERT_TRUE(runUntil([&] { return detailPage() != nullptr; }));
  EXPECT_EQ(detailPage()->str_tittle, "财经法规");
  EXPECT_EQ(detailPage()->str_questionID, "45");
  const auto sent = server_->requests().to(kBankCheckPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].field("book_id"), "45");
  EXPECT_EQ(sent[0].field("user_key"), "k-77");
  EXPECT_TRUE(sent[0].field("cv")) << "the common fields";
}

// A check reply of run_number 0 or non-JSON shows the detail-failure message, while a dropped
// connection shows the network message. In every case no detail page opens and the waiting view is
// gone.
TEST_F(TopicPageTest, ChecksThatFailShowTheirMessages) {
  openAndLoad(topic());
  struct Case {
    const char* name;
    std::optional<std::string> reply;  // nullopt: the connection drops
    const char* message;
  };
  const Case cases[] = {
      {"run_number 0", std::string(R"({"query":{"run_number":0}})"), "获取图书详情失败！请稍后再试！"},
      {"not JSON", std::string("<html>"), "获取图书详情失败！请稍后再试！"},
      {"dropped", std::nullopt, "网络连接失败！请检查网络设置！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Knob knob;
    if (c.reply) {
      knob.reply = CannedReply{200, "text/html", *c.reply};
    } else {
      // With times reset, the drop applies to every check until the knob is removed at the end of
      // the iteration.
      knob.dropAfterBytes = 0;
      knob.times.reset();
    }
    knob.pathPrefix = kBankCheckPath;
    if (c.reply) knob.times = 1;
    const int id = server_->knobs().add(std::move(knob));
    tap(page_->tiles()[0]->freeGetBookBtn());
    std::string message;
    ASSERT_TRUE(runUntil([&] { return !(message = takeMessage()).empty(); }));
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(detailPage());
    EXPECT_FALSE(platform::Application::sharedApplication()->keyWindow()->viewWithTag(2010)) << "the wait is over";
    server_->knobs().remove(id);
  }
  // Without the default, no "user_key" goes.
  ASSERT_FALSE(server_->requests().to(kBankCheckPath).empty());
  EXPECT_FALSE(server_->requests().to(kBankCheckPath).back().field("user_key"));
}

// A link to a file: address leaves the first page in place, while a web link loads the next page.
// The list is then rebuilt under the new page, the earlier tiles are detached, and exactly one
// 1-point line remains.
TEST_F(TopicPageTest, AFurtherLoadReplacesTheListAndOnlyWebLinksAreFollowed) {
  Knob next;
  next.pathPrefix = "/next.html";
  next.reply = CannedReply{200, "text/html; charset=utf-8",
                           "<html><body><p>第二页</p><p>更多</p><p>更多</p><p>更多</p></body></html>"};
  server_->knobs().add(std::move(next));
  Knob first;
  first.pathPrefix = "/first.html";
  first.reply = CannedReply{200, "text/html; charset=utf-8",
                            "<html><body><a href=\"file:///etc/hosts\">本地</a> <a href=\"/next.html\">下一页</a></body></html>"};
  server_->knobs().add(std::move(first));
  openAndLoad(topic("/first.html"));
  // The height and tiles after the first load, kept to compare with the second load.
  const double firstHeight = page_->bookViewAboveY();
  auto earlierTiles = page_->tiles();

  ASSERT_TRUE(page_->mywebView()->tapLinkWithText("本地"));
  runFor(2);
  EXPECT_EQ(page_->mywebView()->pageURL()->absoluteString(), server_->origin() + "/first.html");

  ASSERT_TRUE(page_->mywebView()->tapLinkWithText("下一页"));
  ASSERT_TRUE(waitForThePage([&] { return page_->mywebView()->pageText().find("第二页") != std::string::npos; }));
  settle();
  ASSERT_EQ(page_->tiles().size(), 3u);
  for (const auto& tile : earlierTiles) EXPECT_FALSE(tile->superview()) << "earlier tiles are gone";
  EXPECT_NE(page_->bookViewAboveY(), firstHeight);
  EXPECT_EQ(page_->tiles()[0]->frame().origin.y, page_->mywebView()->frame().height() + 1);
  std::size_t lines = 0;
  for (const auto& view : page_->bgScrollView()->subviews()) {
    if (std::dynamic_pointer_cast<platform::ImageView>(view) && view->frame().height() == 1) ++lines;
  }
  // A count of one shows that the first load's line was replaced rather than left beside the new
  // one.
  EXPECT_EQ(lines, 1u);
}

TEST_F(TopicPageTest, TheHomeTabOpensATopicFromItsBanner) {
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string(kChooserShownValue)),
                                                           kIsFirstLoadingDefaultsKey);
  auto home = std::make_shared<STMainViewController>();
  root_->addChildViewController(home);
  root_->view()->addSubview(home->view());
  auto header = home->myRecommecdView()->headerView();
  ASSERT_TRUE(runUntil([&] { return header->booksArray()->count() > 0; }));
  // The banner image tagged kTopicImageTagBase opens the topic at index 0 of the header's books,
  // which the next lines check by title.
  header->scrollImagesClicked(kTopicImageTagBase);
  std::shared_ptr<TopicViewController> opened;
  for (const auto& child : home->childViewControllers()) {
    if (auto found = std::dynamic_pointer_cast<TopicViewController>(child)) opened = found;
  }
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->contentDict()->stringForKey("Title"), header->booksArray()->objectAtIndex(0).asDictionary()->stringForKey("Title"));
  ASSERT_TRUE(waitForThePage([&] { return opened->tiles().size() == 3; }));
  home->view()->removeFromSuperview();
}

}  // namespace
}  // namespace talvenor::testing
