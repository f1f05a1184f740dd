// The about, help and terms pages against the stand-in: the request each
// sends, the service's text reaching the page template intact, the about
// page's height and its links, and the failures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "account/AboutViewController.h"
#include "account/VC_TextPages.h"
#include "account/account_fixture.h"
#include "platform/ui/driver.h"
#include "platform/foundation/lenient_number.h"
#include "Tools/share/POAEncoding.h"

namespace talvenor::testing {
namespace {

// Every help, terms and about page asks for its text at this one path, so the tests filter
// server_->requests() by it and ignore other traffic.
constexpr const char* kTextsPath = "/index.php/Admin/Question/serviceTerms";

// The page texts the stand-in serves, by type.
std::string serviceText(const std::string& type) {
  // Reads the data file that server_ answers from, so the expected text follows the data.
  // stringForKey(type) picks one page's text, where type is the "type" field the page sends, such
  // as "2" for the help page.
  std::ifstream in(standin::defaultDataDir() + "/admin/service_terms.json");
  std::stringstream text;
  text << in.rdbuf();
  return JSONCodecValue(text.str()).asDictionary()->stringForKey(type);
}

class InformationPagesTest : public AccountTest {
 protected:
  // Opens the page and waits until its web view shows the text.
  template <typename Page>
  std::shared_ptr<Page> openAndShow(std::shared_ptr<Page> page, const std::function<platform::WebView&(Page&)>& web) {
    // open() alone sends nothing; view() loads the page, which sends the request, and runUntil
    // waits for a non-empty body. EXPECT_TRUE is used because gtest's ASSERT macros need a void
    // function, so a timeout is reported and the page is still returned.
    open(page);
    page->view();
    EXPECT_TRUE(runUntil([&] { return !web(*page).pageBodyHTML().empty(); }));
    return page;
  }
  std::shared_ptr<AboutViewController> openAbout() {
    // The about page keeps its web view in mywebView, not web_show, so it gets its own accessor
    // lambda.
    return openAndShow<AboutViewController>(std::make_shared<AboutViewController>(),
                                            [](AboutViewController& page) -> platform::WebView& { return *page.mywebView; });
  }
};

TEST_F(InformationPagesTest, EachPageShowsItsTextIntact) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<WebTextPage>()> make;
    const char* type;
    platform::Color background;
  };
  // Each case ties a page class to the type it must send and to its view's background; only the
  // help page is red.
  const Case cases[] = {
      {"help", [] { return std::make_shared<VC_Help>(); }, "2", platform::Color::fromRGBA(1, 0, 0, 1)},
      {"terms", [] { return std::make_shared<VC_ServiceItem>(); }, "3", platform::Color::fromRGBA(0.949, 0.949, 0.949, 1)},
      {"second about page", [] { return std::make_shared<VC_AboutUS>(); }, "1",
       platform::Color::fromRGBA(0.949, 0.949, 0.949, 1)},
  };
  for (const Case& c : cases) {
    // Clearing first lets the size check below count only this case's request.
    server_->requests().clear();
    auto page = openAndShow<WebTextPage>(c.make(), [](WebTextPage& shown) -> platform::WebView& { return *shown.web_show; });
    const auto sent = server_->requests().to(kTextsPath);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    // Comparing the whole name list checks that "type" is the only form field, not just that it is
    // present.
    EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"type"})) << c.name;
    EXPECT_EQ(sent[0].field("type"), c.type) << c.name;
    EXPECT_EQ(page->str_item(), serviceText(c.type)) << c.name;
    // The body must equal the raw service text inside the space.html template, so the text is put
    // into the template rather than loaded as a page of its own.
    EXPECT_EQ(page->web_show->pageBodyHTML(), serviceText(c.type)) << c.name;
    EXPECT_EQ(page->web_show->pageURL()->lastPathComponent(), "space.html") << c.name;
    EXPECT_EQ(page->view()->backgroundColor(), c.background) << c.name;
    // The web view sits 68 points down and is 568 - 97 = 471 points tall.
    EXPECT_EQ(page->web_show->frame(), platform::Rect(0, 68, 320, 568 - 97)) << c.name;
    EXPECT_FALSE(anyOverlay()) << c.name;
    page->back();
  }
}

TEST_F(InformationPagesTest, AboutTextKeepsQuotesBackslashesAndLineBreaks) {
  auto page = openAbout();
  const std::string expected = serviceText("1");
  // These guards make sure the data holds a backslash path, a double quote and a line break, which
  // need escaping inside HTML or a script; without them the equality checks could pass on plain
  // text.
  ASSERT_NE(expected.find("\\talvenor\\data"), std::string::npos);
  ASSERT_NE(expected.find('"'), std::string::npos);
  ASSERT_NE(expected.find('\n'), std::string::npos);
  EXPECT_EQ(page->str_item(), expected);
  EXPECT_EQ(page->mywebView->pageBodyHTML(), expected);
  EXPECT_EQ(page->scrollView->tag(), AboutViewController::kScrollViewTag);
  // The web view does not scroll, so the outer scroll view, tagged kScrollViewTag, moves the text
  // and the icon together.
  EXPECT_FALSE(page->mywebView->scrollView()->isScrollEnabled());
}

TEST_F(InformationPagesTest, AboutScrollsTheWholeTextWithTheIcon) {
  auto page = openAbout();
  const auto height = [&] {
    // The script returns the height as a string, which lenientDouble turns into a number.
    return platform::lenientDouble(page->mywebView->stringByEvaluatingJavaScriptFromString("document.body.offsetHeight"));
  };
  // A height above 100 proves that real text is shown, so the size checks cannot pass on an empty
  // body.
  ASSERT_GT(height(), 100);
  // The content size is set only after loading, hence the wait. It is the body height plus 174, so
  // a 400-point body gives 574, with the web view 110 points down at full body height.
  ASSERT_TRUE(runUntil([&] { return page->scrollView->contentSize().height == height() + 174; }));
  EXPECT_EQ(page->mywebView->frame(), platform::Rect(0, 110, 320, height()));
  EXPECT_EQ(page->scrollView->contentSize().width, 320);
}

TEST_F(InformationPagesTest, TappedWebAndMailLinksAskFirst) {
  struct Case {
    const char* link;
    const char* url;
    bool yes;
  };
  const Case cases[] = {
      {"support@talvenor.local", "mailto:support@talvenor.local", true},
      {"http://www.talvenor.local/", "http://www.talvenor.local/", false},
      {"https://www.talvenor.local/about", "https://www.talvenor.local/about", true},
  };
  auto page = openAbout();
  auto application = platform::Application::sharedApplication();
  for (const Case& c : cases) {
    const std::size_t openedBefore = application->openedURLs().size();
    ASSERT_TRUE(page->mywebView->tapLinkWithText(c.link)) << c.link;
    ASSERT_TRUE(runUntil([&] { return dialog() != nullptr; })) << c.link;
    EXPECT_EQ(dialog()->titleLabel()->text().value_or(""), "提示");
    EXPECT_EQ(dialog()->myLabel()->text().value_or(""), "是否跳转到Safari浏览器打开链接？");
    // requestURL holds the tapped link only while the question is open, and it is cleared once the
    // question is answered.
    ASSERT_TRUE(page->requestURL());
    EXPECT_EQ(page->requestURL()->absoluteString(), c.url);
    ASSERT_TRUE(platform::Driver().tapText(c.yes ? "是" : "否")) << c.link;
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(page->requestURL());
    if (c.yes) {
      ASSERT_EQ(application->openedURLs().size(), openedBefore + 1) << c.link;
      EXPECT_EQ(application->openedURLs().back().absoluteString(), c.url);
    } else {
      EXPECT_EQ(application->openedURLs().size(), openedBefore) << c.link;
    }
    // Whatever the answer, the web view stays on its template and is not loading, so the link
    // never opens inside the page.
    EXPECT_EQ(page->mywebView->pageURL()->lastPathComponent(), "space.html");
    EXPECT_FALSE(page->mywebView->isLoading());
  }
}

TEST_F(InformationPagesTest, OtherLinksLoadWithoutAQuestion) {
  auto page = openAbout();
  // A link into the template itself loads it again, and the text with it.
  ASSERT_TRUE(page->mywebView->tapLinkWithText("说明"));
  ASSERT_TRUE(runUntil([&] { return page->mywebView->pageURL()->fragment() == "notes" && !page->mywebView->isLoading(); }));
  EXPECT_FALSE(dialog());
  EXPECT_EQ(page->mywebView->pageBodyHTML(), serviceText("1"));
  // A page that cannot be loaded says so.
  ASSERT_TRUE(page->mywebView->tapLinkWithText("附注"));
  // A link that fails to load shows its own dialog and never sets requestURL.
  ASSERT_TRUE(runUntil([&] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->titleLabel()->text().value_or(""), "友情提示");
  EXPECT_EQ(dialog()->myLabel()->text().value_or(""), "加载失败！");
  EXPECT_FALSE(page->requestURL());
  EXPECT_TRUE(platform::Driver().tapText("我知道了"));
  EXPECT_FALSE(dialog());
}

TEST_F(InformationPagesTest, RefusalsAndFailuresAreShownAndThePageStaysEmpty) {
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection drops
    const char* message;
  };
  // A refusal shows the service's "info". A "1abc" status with empty data, or a body that is not
  // JSON, gives an empty message, and a dropped connection gives the timeout message.
  const Case cases[] = {
      {"status 0", R"({"status":0,"info":"暂无内容"})", "暂无内容"},
      {"status \"1abc\" without content", R"({"status":"1abc","data":{}})", ""},
      {"not JSON", "<html>502</html>", ""},
      {"dropped", nullptr, "网络请求超时，请检查网络...."},
  };
  for (const Case& c : cases) {
    answerWith(kTextsPath, c.body);
    auto page = open(std::make_shared<VC_Help>());
    page->view();
    // Exactly one overlay with tag 11 is up while the request is out; dismissing the alert must
    // remove it.
    EXPECT_EQ(overlaysWithTag(11), 1) << c.name;
    ASSERT_TRUE(runUntil([&] { return alerts().hasAlert(); })) << c.name;
    EXPECT_EQ(alertMessage(), c.message) << c.name;
    alerts().front()->pressButtonAtIndex(0);
    EXPECT_FALSE(anyOverlay()) << c.name;
    EXPECT_FALSE(page->web_show->pageURL()) << c.name;
    server_->knobs().clear();
    page->back();
  }
}

TEST_F(InformationPagesTest, LeavingWithTheTextPendingDropsItsReply) {
  // With answers stalled, both pages keep waiting and each adds one overlay with tag 11.
  stallAnswers();
  auto about = open(std::make_shared<AboutViewController>());
  about->view();
  auto terms = open(std::make_shared<VC_ServiceItem>());
  terms->view();
  EXPECT_EQ(overlaysWithTag(11), 2);
  terms->back();
  about->leftBtnPressed(*std::make_shared<platform::Button>());
  EXPECT_FALSE(anyOverlay());
  // Once server_ may answer again, runFor(0.5) gives late replies time to arrive. Neither page
  // then loads its template and no alert appears, so replies for pages already left are ignored.
  server_->knobs().clear();
  runFor(0.5);
  EXPECT_FALSE(about->mywebView->pageURL());
  EXPECT_FALSE(terms->web_show->pageURL());
  EXPECT_FALSE(alerts().hasAlert());
}

}  // namespace
}  // namespace talvenor::testing
