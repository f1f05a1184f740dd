#include "platform/foundation/url.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

using Text = std::optional<std::string>;

TEST(URLTest, ComponentsTable) {
  struct Case {
    const char* text;
    Text scheme, host;
    std::optional<int> port;
    const char* path;
    Text query, fragment, user, password, parameters;
  };
  const Case cases[] = {
      {"http://example.com", "http", "example.com", {}, "", {}, {}, {}, {}, {}},
      {"http://example.com/", "http", "example.com", {}, "/", {}, {}, {}, {}, {}},
      {"HTTP://Example.COM:8080/a/b/?x=1&y=2#top", "HTTP", "Example.COM", 8080, "/a/b", "x=1&y=2", "top", {}, {},
       {}},
      {"http://u%40x:p%3Aw@host:0/", "http", "host", 0, "/", {}, {}, "u@x", "p:w", {}},
      {"ftp://anon@host/file", "ftp", "host", {}, "/file", {}, {}, "anon", {}, {}},
      {"http://h/p;a=1?q", "http", "h", {}, "/p", "q", {}, {}, {}, "a=1"},
      {"http://h/a%20b", "http", "h", {}, "/a b", {}, {}, {}, {}, {}},
      {"http://h:/x", "http", "h", {}, "/x", {}, {}, {}, {}, {}},
      {"http://[::1]:80/", "http", "::1", 80, "/", {}, {}, {}, {}, {}},
      {"http://h/?", "http", "h", {}, "/", "", {}, {}, {}, {}},
      {"http://h/#", "http", "h", {}, "/", {}, "", {}, {}, {}},
      {"http://h/?a[]=1", "http", "h", {}, "/", "a[]=1", {}, {}, {}, {}},
      {"mailto:someone@example.com", "mailto", {}, {}, "someone@example.com", {}, {}, {}, {}, {}},
      {"iravezi123://SendStory/success?code=0", "iravezi123", "SendStory", {}, "/success", "code=0", {}, {}, {},
       {}},
      {"/relative/path?q", {}, {}, {}, "/relative/path", "q", {}, {}, {}, {}},
      {"file:///tmp/a%20b.txt", "file", "", {}, "/tmp/a b.txt", {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = URL::URLWithString(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->user(), c.user);
    EXPECT_EQ(url->password(), c.password);
    EXPECT_EQ(url->parameterString(), c.parameters);
  }
}

TEST(URLTest, MalformedTextGivesNoURL) {
  const char* bad[] = {
      "",
      "http://exa mple.com/",
      "http://example.com/a b",
      "http://example.com/\xE4\xB8\xAD",
      "http://example.com/<tag>",
      "http://example.com/{id}",
      "http://example.com/a|b",
      "http://example.com/%zz",
      "http://example.com/%4",
      "http://example.com/%",
      "http://example.com/#a#b",
      "http://example.com:80a/",
      "http://example.com:65536/",
      "http://example.com:999999999999/",
      "http://[::1/",
      "http://[::1]x/",
      "1http://example.com",
      ":no-scheme",
      "a\"b",
      "a\tb",
      "http://example.com/a\\b",
      "http://example.com/a^b",
      "http://example.com/a`b",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(URL::URLWithString(text));
  }
  EXPECT_FALSE(URL::URLWithString(std::string_view("http://a/\0b", 11)));
}

// RFC 3986, section 5.4, against the base "http://a/b/c/d;p?q".
TEST(URLTest, ResolutionTable) {
  const auto base = URL::URLWithString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  struct Case {
    const char* reference;
    const char* resolved;
  };
  const Case cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"http:g", "http:g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    auto url = URL::URLWithString(c.reference, *base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), c.resolved);
    EXPECT_EQ(url->relativeString(), c.reference);
    EXPECT_EQ(url->baseURL(), base);
  }
  EXPECT_FALSE(URL::URLWithString("a b", *base));
  auto hostOnly = URL::URLWithString("http://host");
  EXPECT_EQ(URL::URLWithString("page.html", *hostOnly)->absoluteString(), "http://host/page.html");
  auto withPort = URL::URLWithString("http://host:81/x/y");
  auto moved = URL::URLWithString("../z?k=v", *withPort);
  EXPECT_EQ(moved->absoluteString(), "http://host:81/z?k=v");
  EXPECT_EQ(moved->port(), 81);
  EXPECT_EQ(moved->host(), "host");
}

TEST(URLTest, FileURLs) {
  const URL file = URL::fileURLWithPath("/tmp/a b/c#1.txt");
  EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/c%231.txt");
  EXPECT_TRUE(file.isFileURL());
  EXPECT_EQ(file.path(), "/tmp/a b/c#1.txt");
  EXPECT_EQ(file.lastPathComponent(), "c#1.txt");
  EXPECT_EQ(file.pathExtension(), "txt");
  const URL folder = URL::fileURLWithPath("/tmp/dir", true);
  EXPECT_EQ(folder.absoluteString(), "file:///tmp/dir/");
  EXPECT_EQ(folder.path(), "/tmp/dir");
  EXPECT_EQ(URL::fileURLWithPath("/x/\xE4\xB8\xAD{1}").path(), "/x/\xE4\xB8\xAD{1}");
  const URL relative = URL::fileURLWithPath("rel.txt");
  EXPECT_TRUE(relative.path().starts_with("/"));
  EXPECT_TRUE(relative.path().ends_with("/rel.txt"));
  EXPECT_FALSE(URL::URLWithString("http://h/")->isFileURL());
}

TEST(URLTest, StandardizingAndAppending) {
  EXPECT_EQ(URL::URLWithString("http://h/a/./b/../c")->standardizedURL().absoluteString(), "http://h/a/c");
  const auto base = URL::URLWithString("http://h/api");
  EXPECT_EQ(base->URLByAppendingPathComponent("").absoluteString(), "http://h/api/");
  EXPECT_EQ(base->URLByAppendingPathComponent("x y").absoluteString(), "http://h/api/x%20y");
  EXPECT_EQ(URL::URLWithString("http://h/api/")->URLByAppendingPathComponent("").absoluteString(), "http://h/api/");
  EXPECT_EQ(URL::URLWithString("http://h")->URLByAppendingPathComponent("v1").absoluteString(), "http://h/v1");
  EXPECT_EQ(URL::URLWithString("http://h/a?q=1")->URLByAppendingPathComponent("b").absoluteString(),
            "http://h/a/b?q=1");
}

}  // namespace
}  // namespace talvenor::platform
