// The question page templates of the bundle, each through a web view
// alone, called as the question screen calls them.
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/property_list.h"
#include "platform/ui/application.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/web_view.h"
#include "support/text_repeat.h"
#include "web_view_fixture.h"

namespace talvenor::platform::testing {
namespace {

using talvenor::testing::repeated;

class QuestionTemplateTest : public WebViewTest {
 protected:
  void loadTemplate(const std::string& name) {
    std::optional<std::string> path = Bundle::mainBundle()->pathForResource(name, "html");
    ASSERT_TRUE(path) << name;
    loadAndWait(URL::fileURLWithPath(*path));
    ASSERT_EQ(delegate_->log.back().substr(delegate_->log.back().find(' ') + 1), "did-finish") << name;
  }

  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }

  void creat(const std::string& options, const std::string& stem, const std::string& answer,
             const std::string& analysis) {
    run("creat(" + jsonLiteral(options) + ", " + jsonLiteral(stem) + ", " + jsonLiteral(answer) + ", " +
        jsonLiteral(analysis) + ");");
  }

  std::vector<std::string> linkLines() const {
    std::vector<std::string> lines;
    for (const PageLink& link : webView_->pageLinks()) lines.push_back(link.text + " -> " + link.href);
    return lines;
  }

  bool noAlerts() const { return Application::sharedApplication()->presentedAlerts().history().empty(); }
};

TEST_F(QuestionTemplateTest, EveryTemplateLoadsAndTakesTheDisplaySettings) {
  for (const char* name : {"choose", "multablechoose", "judge", "fill", "tigan", "pageset"}) {
    SCOPED_TRACE(name);
    loadTemplate(name);
    run("textset('18px','#0b426b','#e7f5ff');");
    EXPECT_EQ(run("document.documentElement.style.webkitUserSelect='none';"), "none");
    EXPECT_EQ(run("document.documentElement.style.webkitTouchCallout='none';"), "none");
    DumpAttributes attributes;
    webView_->describeForDump(attributes);
    EXPECT_EQ(attributes, (DumpAttributes{{"page", std::string(name) + ".html"},
                                          {"style", "fontSize: 18px; color: #0b426b; backgroundColor: #e7f5ff"}}));
  }
  // The sample page shows sample text to preview the settings on.
  EXPECT_NE(webView_->pageText(), "");
}

struct HostileCase {
  const char* name;
  std::string content;
  std::string shown;  // "" when the content shows as written
};

TEST_F(QuestionTemplateTest, ContentShowsAsTextAndRunsNothing) {
  const HostileCase cases[] = {
      {"quotes and apostrophes", "say \"yes\" and 'no' \\ done", ""},
      {"end of script", "</script><script>alert('ran')</script>", ""},
      {"handlers", "<b onclick=\"alert(1)\">bold</b><img src=x onerror=\"alert(2)\">",
       "<b onclick=\"alert(1)\">bold</b>[图片]"},
      {"script link", "<a href=\"javascript:alert(3)\">click</a>", ""},
      {"non-ASCII", "\u4e2d\u6587\u9898\u5e72 \u2014 caf\u00e9", ""},
      {"entities", "&lt;tag&gt; &amp;amp; & &bogus", "<tag> &amp; & &bogus"},
  };
  loadTemplate("choose");
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    creat("A." + c.content + "|B.plain", "1." + c.content, c.content, c.content);
    run("showDA();");
    const std::string text = webView_->pageText();
    // The stem, the option, the answer and the analysis show the content
    // as written (a picture only as its link).
    for (const char* prefix : {"1.", "A.", "答案：", "解析："}) {
      const std::string shown = c.shown.empty() ? c.content : c.shown;
      EXPECT_NE(text.find(std::string(prefix) + shown), std::string::npos) << prefix << "\n" << text;
    }
    for (const PageLink& link : webView_->pageLinks()) {
      EXPECT_TRUE(link.href.rfind("da://", 0) == 0 || link.href.rfind("objc://", 0) == 0) << link.href;
    }
    // Tapping whatever the page shows runs nothing of the content.
    for (const PageLink& link : webView_->pageLinks()) webView_->tapLinkWithText(link.text);
    runTurns(2);
    EXPECT_TRUE(noAlerts());
  }
}

// Content that made the page's search for marks quadratic (a search to the
// end of the content for every "<", or for every web prefix in an address):
// each is found in one pass and shown, the stem, an option, the answer and
// the analysis alike, in one call each; then unclosed and odd tags. How
// long each takes is measured in bench/page_budget: here the page has time
// enough for the slowest machine, so that only what it shows is checked.
TEST_F(QuestionTemplateTest, MarksAreFoundInOnePassWhateverTheContent) {
  const HostileCase cases[] = {
      {"unclosed links", repeated("<a>", 7000) + "END", ""},
      {"pictures without an end", repeated("<img", 5000) + "END", ""},
      {"audio links never closed", repeated("<a href='voide://x.mp3'>", 2500) + "END", ""},
      {"a picture address of many web prefixes", "<img src=\"" + repeated("http://", 3000) + "\n\">END",
       "[图片]END"},
      {"a run of less-than signs", repeated("<", 20000) + "END", ""},
      {"closing tags before an open one", repeated("</a", 7000) + "<a>x" + "END", ""},
      {"many closed links in any case", repeated("<A>x</A >", 2000) + "END", ""},
      {"a picture address of 60 KB", "<img src=\"" + std::string(60 << 10, 'x') + "\">END", "[图片]END"},
      // Past the length the page looks for marks in, everything is text.
      {"content past the marked length", repeated("<br><img src=p.png>", 4000) + "END", ""},
  };
  ScriptLimits limits = webView_->scriptLimits();
  limits.seconds = 120;
  webView_->setScriptLimits(limits);
  loadTemplate("choose");
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run("creat(" + jsonLiteral("A." + c.content + "|B.plain") + ", " + jsonLiteral("1." + c.content) +
                  ", " + jsonLiteral(c.content) + ", " + jsonLiteral(c.content) + "); 'shown'"),
              "shown");
    EXPECT_EQ(run("showDA(); 'shown'"), "shown");
    const std::string text = webView_->pageText();
    const std::string shown = c.shown.empty() ? c.content : c.shown;
    for (const char* prefix : {"1.", "A.", "答案：", "解析："}) {
      EXPECT_NE(text.find(std::string(prefix) + shown), std::string::npos) << prefix;
    }
  }
}

// The marks the page knows, as the one-pass search must find them: names
// in any case, spaces where the tags allow them, the first closing tag of
// a link, and every "<" that starts none of them left as text.
TEST_F(QuestionTemplateTest, TheOnePassSearchFindsTheMarksAsWritten) {
  struct Case {
    const char* content;
    const char* text;
    std::vector<std::string> links;
  } cases[] = {
      {"a<BR>b<br/>c<br  />d<p>e</P >f", "a\nb\nc\nd\ne\nf", {}},
      {"<brx>x<pre>y</a>", "<brx>x<pre>y</a>", {}},
      {"<IMG SRC='p.png'>and<imgx src=q.png>", "[图片]and<imgx src=q.png>", {"[图片] -> objc://p.png"}},
      {"<a href=\"voide://a.mp3\">one</a>two</a>", "[音频]two</a>", {"[音频] -> voide://a.mp3"}},
      {"<a\thref=voide://b.mp3 >x</A\n>", "[音频]", {"[音频] -> voide://b.mp3"}},
      {"<ab>c</ab>", "<ab>c</ab>", {}},
      {"<a>open <img src=r.png> </a  x> still", "<a>open [图片] </a x> still", {"[图片] -> objc://r.png"}},
      {"<img src=\"HTTPS://h.example/p q.png\">", "[图片]", {"[图片] -> objc://HTTPS//h.example/p%20q.png"}},
      {"<img src=\"file:///bank/7/x.png\">", "[图片]", {"[图片] -> objc:///bank/7/x.png"}},
  };
  loadTemplate("choose");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    run(std::string("creat('', ") + jsonLiteral(c.content).c_str() + ", '', '');");
    EXPECT_EQ(webView_->pageText(), c.text);
    EXPECT_EQ(linkLines(), c.links);
  }
  // A picture whose address cannot be written into a link shows nothing.
  EXPECT_EQ(run("creat('', '<img src=\"' + String.fromCharCode(0xD800) + '.png\">lone', '', ''); 'shown'"), "shown");
  EXPECT_EQ(webView_->pageText(), "lone");
  EXPECT_TRUE(linkLines().empty());
}

TEST_F(QuestionTemplateTest, ChooseLettersItsOptionsAndShowsTheAnswerOnRequest) {
  loadTemplate("choose");
  creat("A.x|B.y|C.z", "1.Which?", "B", "<br />Because.");
  EXPECT_EQ(linkLines(), (std::vector<std::string>{"A.x -> da://A", "B.y -> da://B", "C.z -> da://C"}));
  EXPECT_EQ(webView_->pageText(), "1.Which?\nA.x\nB.y\nC.z");
  run("showDA();");
  EXPECT_EQ(webView_->pageText(), "1.Which?\nA.x\nB.y\nC.z\n答案：B\n解析：\nBecause.");
  // An earlier choice is marked.
  run("setStorage('B');");
  EXPECT_EQ(webView_->pageText(), "1.Which?\nA.x\nB.y \u2713\nC.z\n答案：B\n解析：\nBecause.");
  // A tapped option asks the delegate to navigate to its choice.
  delegate_->refusedSchemes = {"da"};
  delegate_->log.clear();
  ASSERT_TRUE(webView_->tapLinkWithText("C.z"));
  runTurns(1);
  EXPECT_EQ(delegate_->log.size(), 1u);
  EXPECT_NE(delegate_->log[0].find("should-start link da://C"), std::string::npos);
}

TEST_F(QuestionTemplateTest, JudgeAndCorrectAndTheExplanationLink) {
  loadTemplate("judge");
  creat("A.正确|B.错误", "1.Right?", "错误。更改:B", "");
  run("da_all_alll();");
  run("jiangjie();");
  EXPECT_EQ(linkLines(), (std::vector<std::string>{"A.正确 -> da://A", "B.错误 -> da://B",
                                                   "讲解视频 -> objc://playVideo"}));
  EXPECT_EQ(webView_->pageText().find("错误。更改:B"), std::string::npos);
  run("showDA();");
  EXPECT_NE(webView_->pageText().find("答案：错误。更改:B"), std::string::npos);
}

TEST_F(QuestionTemplateTest, MultipleChoiceTogglesAndAnswersTheChosenLetters) {
  loadTemplate("multablechoose");
  creat("A.x|B.y|C.z", "1.Which ones?", "AC", "");
  EXPECT_EQ(run("getAnswers();"), ",");
  // Through the driver-facing tap, as a finger would.
  for (const char* option : {"C.z", "B.y", "A.x", "B.y"}) ASSERT_TRUE(webView_->tapLinkWithText(option)) << option;
  EXPECT_EQ(run("getAnswers();"), "AC,");
  EXPECT_EQ(webView_->pageText(), "1.Which ones?\nA.x \u2713\nB.y\nC.z \u2713");
  // An earlier answer restores the choice.
  run("setStorage('BC');");
  EXPECT_EQ(run("getAnswers();"), "BC,");
}

TEST_F(QuestionTemplateTest, FillShowsNoOptionsAndTheEarlierAnswer) {
  loadTemplate("fill");
  creat("A.", "1.Fill ___ in.", "it", "");
  EXPECT_TRUE(webView_->pageLinks().empty());
  run("setStorage('<b>mine</b>');");
  EXPECT_EQ(webView_->pageText(), "1.Fill ___ in.\n你的答案：<b>mine</b>");
}

TEST_F(QuestionTemplateTest, StemPaneUndoesTheExtraEncoding) {
  loadTemplate("tigan");
  // The shared stem: a JSON literal, its quotes stripped, encoded again.
  const std::string stem = "Read: \"the text\" \u4e2d\u6587\nline two";
  std::string once = jsonLiteral(stem);
  once = once.substr(1, once.size() - 2);
  run("creat(" + jsonLiteral(once) + ");");
  EXPECT_EQ(webView_->pageText(), "Read: \"the text\" \u4e2d\u6587 line two");
  // A compose question's page gets four empty literals and shows nothing.
  loadTemplate("choose");
  creat("", "", "", "");
  EXPECT_EQ(webView_->pageText(), "");
}

TEST_F(QuestionTemplateTest, PictureAndAudioMarksBecomeLinks) {
  // The bank rewrite with the bundle's own snippets, as the store applies them.
  std::optional<std::string> plist = Bundle::mainBundle()->pathForResource("onclick", "plist");
  ASSERT_TRUE(plist);
  DictionaryRef snippets = dictionaryWithContentsOfFile(*plist);
  ASSERT_NE(snippets, nullptr);
  const std::string folder = "/home/u/Library/Caches/downloaded/41";
  std::string picture = "<img " + snippets->stringForKey("replaceA") + "/pic 1.png\"/>";
  const std::string replaced = snippets->stringForKey("replaceB") + " " + snippets->stringForKey("replaceC") + folder;
  picture.replace(picture.find(snippets->stringForKey("replaceA")), snippets->stringForKey("replaceA").size(),
                  replaced);
  const std::string audio = snippets->stringForKey("funBA") + folder + "/a.mp3" + snippets->stringForKey("funBB");

  loadTemplate("choose");
  creat("A.see " + picture + "|B.none",
        "1.Look " + picture + " and listen " + audio +
            " or online <img src=\"http://img.example.com/p.png\"/> <img src='https://s.example.com/q.png'>",
        "", "");
  EXPECT_EQ(linkLines(),
            (std::vector<std::string>{
                "[图片] -> objc://" + folder + "/pic%201.png",
                "[音频] -> voide://" + folder + "/a.mp3",
                "[图片] -> objc://http//img.example.com/p.png",
                "[图片] -> objc://https//s.example.com/q.png",
                "A.see [图片] -> da://A",
                "[图片] -> objc://" + folder + "/pic%201.png",
                "B.none -> da://B",
            }));
}

}  // namespace
}  // namespace talvenor::platform::testing
