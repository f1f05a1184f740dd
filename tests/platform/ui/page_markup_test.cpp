/*
 * Checks the page markup helpers against literal markup. parsePageFile splits a whole page into
 * its decoded title, its scripts in document order and the inner markup of its body. pageText
 * turns markup into the text a reader sees. pageLinks lists anchors that have an href, and form
 * submit controls, in document order. Most tests use case tables under SCOPED_TRACE, so a failure
 * names its input.
 */
#include "platform/ui/page_markup.h"

#include <gtest/gtest.h>

#include <tuple>

namespace talvenor::platform {
namespace {

TEST(PageMarkupTest, SplitsAPageFile) {
  // The page has an external script, an upper-case SCRIPT tag whose text holds "</b>", and a
  // script and a style inside the body. Tag names therefore match in any case, and script text
  // runs to its own closing tag rather than the first tag-like text. Body scripts and styles are
  // left out of bodyHTML but still counted.
  PageFile page = parsePageFile(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>A &amp; B</title>"
      "<script src=\"lib.js\"></script><SCRIPT type=\"text/javascript\">var a = '</b>';</SCRIPT></head>"
      "<body class=\"x\"><p>Text</p><script>var b = 1;</script><style>p {}</style></body></html>");
  // The title's entity is decoded, so &amp; reads as &.
  EXPECT_EQ(page.title, "A & B");
  ASSERT_EQ(page.scripts.size(), 3u);
  // An external script keeps its src in source; inline scripts keep their code in text.
  EXPECT_EQ(page.scripts[0].source, "lib.js");
  EXPECT_EQ(page.scripts[1].text, "var a = '</b>';");
  EXPECT_EQ(page.scripts[2].text, "var b = 1;");
  EXPECT_EQ(page.bodyHTML, "<p>Text</p>");
}

TEST(PageMarkupTest, ReadsMalformedPagesForgivingly) {
  struct Case {
    const char* html;
    const char* body;
    std::size_t scripts;
  };
  // Without a body tag, the body is what follows the head, or the whole input when there is no
  // head. A script after </body> still counts. An unclosed script counts once and leaves the body
  // empty. A stray "<" and an unterminated attribute stay as written, and empty input gives an
  // empty body and no scripts.
  const Case cases[] = {
      {"<p>no body at all", "<p>no body at all", 0},
      {"<head><title>t</title></head>after head", "after head", 0},
      {"<body>open body", "open body", 0},
      {"<body>a</body><script>late()</script>", "a", 1},
      {"<script>never closed", "", 1},
      {"<body>x < y <", "x < y <", 0},
      {"<body><a href=\"q>", "<a href=\"q>", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    PageFile page = parsePageFile(c.html);
    EXPECT_EQ(page.bodyHTML, c.body);
    EXPECT_EQ(page.scripts.size(), c.scripts);
  }
}

TEST(PageMarkupTest, TextAsAReaderSeesIt) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Block ends and br in either form become newlines. Whitespace runs collapse to one space and
  // the ends are trimmed. Known entities and numeric references decode, and &nbsp; collapses with
  // the space before it. An unknown name, a lone surrogate code, code zero and a bare & stay as
  // written. Inline tags vanish without adding a space; script and style contents and comments are
  // dropped.
  const Case cases[] = {
      {"<p>One</p><p>Two</p>", "One\nTwo"},
      {"a<br>b<br/>c", "a\nb\nc"},
      {"  spaced \n\t out  ", "spaced out"},
      {"&lt;b&gt; &amp; &quot;q&quot; &#39;s&#39; &#20013;&#x6587; &nbsp;x", "<b> & \"q\" 's' \u4e2d\u6587 x"},
      {"&unknown; &#xD800; &#0; & alone", "&unknown; &#xD800; &#0; & alone"},
      {"<b>bold</b><i>it</i>", "boldit"},
      {"<script>hidden()</script>shown<style>.x{}</style>", "shown"},
      {"1 < 2 > 0", "1 < 2 > 0"},
      {"<!-- note -->after", "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(pageText(c.html), c.text);
  }
}

TEST(PageMarkupTest, LinksInOrder) {
  // The text of nested markup joins the link text ("A.x"), and an anchor without href is skipped.
  // Attribute names match in any case, single-quoted and unquoted values both work, and entities
  // in an href decode. An anchor left open ends where the next anchor starts.
  std::vector<PageLink> links = pageLinks(
      "<a href=\"da://A\">A.<b>x</b></a> <a name=\"n\">no href</a> <A HREF='objc://p?a=1&amp;b=2'>pic</A>"
      "<a href=bare>unquoted</a><a href=\"open\">runs to the next <a href=\"next\">next</a>");
  std::vector<std::pair<std::string, std::string>> seen;
  for (const PageLink& link : links) seen.emplace_back(link.text, link.href);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"A.x", "da://A"},
                                                                   {"pic", "objc://p?a=1&b=2"},
                                                                   {"unquoted", "bare"},
                                                                   {"runs to the next", "open"},
                                                                   {"next", "next"}}));
}

TEST(PageMarkupTest, AFormsSubmitControlsAreLinksToItsAction) {
  // Inside a form, a button and an input of type submit become links to the form's decoded action,
  // with formSubmission set. Their text is the button's text or the input's value. A text input
  // and a button outside any form give no link, and an ordinary anchor has formSubmission false.
  std::vector<PageLink> links = pageLinks(
      "<form action=\"http://w/cb.html#access_token=t&amp;expires_in=60\"><button>授权 <b>lin</b></button>"
      "<input type=\"submit\" value=\"也授权\"><input type=\"text\" value=\"not a control\"></form>"
      "<button>outside a form</button><a href=\"c\">cancel</a>");
  std::vector<std::tuple<std::string, std::string, bool>> seen;
  for (const PageLink& link : links) seen.emplace_back(link.text, link.href, link.formSubmission);
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, bool>>{
                      {"授权 lin", "http://w/cb.html#access_token=t&expires_in=60", true},
                      {"也授权", "http://w/cb.html#access_token=t&expires_in=60", true},
                      {"cancel", "c", false}}));
}

}  // namespace
}  // namespace talvenor::platform
