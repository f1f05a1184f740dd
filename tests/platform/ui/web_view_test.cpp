/*
 * Tests of the web view that drive the main loop by hand, so each delegate call is logged with the
 * turn it arrived on and ordering can be checked exactly. Most tests share the fixture's view and
 * recording delegate; table tests build a fresh view and delegate per case so no log or loading
 * state carries over. Remote tests use a local HTTP server with gates that hold a response open,
 * and real time where connections must time out. Later tests cover script evaluation, script
 * limits, layout measurement, the bounded console, malformed pages, the view tree the driver
 * dumps, and a delegate that answers hidden frames synchronously.
 */
#include "platform/ui/web_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "platform/foundation/clock.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_script_cache.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/local_storage.h"
#include "platform/ui/web_page_source.h"
#include "support/http_server/gate.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "web_view_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Copies the bytes unchanged with no encoding check, so an invalid byte such as \xff reaches
// loadData as it is.
Data bytesOfText(const std::string& text) { return Data(text.begin(), text.end()); }

// A small page with a title, an entity-encoded paragraph and one link, used wherever the page text
// itself does not matter.
constexpr const char* kPlainPage =
    "<html><head><title>Plain</title></head><body><p>Hello &amp; welcome</p>"
    "<a href=\"da://A\">A.one</a></body></html>";

// One row of the ordering table; each "<url>" in expected is replaced by the address actually
// loaded before the logs are compared.
struct OrderCase {
  const char* name;
  bool refuse;
  const char* page;  // nullptr: no such file
  const char* scheme;  // "file" or another
  Log expected;       // with "<url>" for the page address
};

// Checks that loadRequest only queues the load: every delegate call comes on a later turn, and a
// successful load finishes one turn after it starts.
TEST_F(WebViewTest, DelegateHearsEachStepOnLaterTurns) {
  const OrderCase cases[] = {
      {"allowed", false, kPlainPage, "file",
       {"1 should-start other <url>", "1 did-start", "2 did-finish"}},
      {"refused", true, kPlainPage, "file", {"1 should-start other <url>"}},
      {"missing file", false, nullptr, "file",
       {"1 should-start other <url>", "1 did-start", "1 did-fail NSCocoaErrorDomain 260"}},
      {"other scheme", false, nullptr, "ftp",
       {"1 should-start other <url>", "1 did-start", "1 did-fail NSURLErrorDomain -1002"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view per case keeps one case's log and loading state out of the next; its delegate's
    // turn is set by the loop below, not by runTurns, which only advances the fixture's delegate.
    auto webView = WebView::create(Rect(0, 0, 320, 400));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    webView->setDelegate(delegate);
    delegate->refuseEverything = c.refuse;
    const std::string name = std::string(c.name) + ".html";
    // Three kinds of address: a written file, a sandbox path that is never written (failing with
    // 260), or an ftp URL (failing with -1002). The ftp row has a null page, so it also expects no
    // pageURL.
    URL url = std::string(c.scheme) == "file"
                  ? (c.page ? writePage(name, c.page) : URL::fileURLWithPath(sandbox_.temporary() + "/none.html"))
                  : *URL::URLWithString("ftp://127.0.0.1:9/page.html");
    webView->loadRequest(URLRequest(url));
    // loadRequest returns before anything is asked.
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_TRUE(webView->isLoading());
    // Four turns is more than the two the slowest case needs, so the exact logs also show nothing
    // arrives afterwards.
    for (int turn = 1; turn <= 4; ++turn) {
      delegate->turn = turn;
      RunLoop::main()->runOnce();
    }
    Log expected;
    // The line is copied by value so the case table stays untouched; 5 is the length of "<url>".
    for (std::string line : c.expected) {
      auto at = line.find("<url>");
      if (at != std::string::npos) line.replace(at, 5, url.absoluteString());
      expected.push_back(line);
    }
    EXPECT_EQ(delegate->log, expected);
    EXPECT_FALSE(webView->isLoading());
    // Only a page that exists and is not refused leaves a pageURL: true only for "allowed", since
    // the ftp row has no page.
    EXPECT_EQ(webView->pageURL().has_value(), c.page && !c.refuse);
  }
}

// A second load made while the first is queued or in progress cancels the first with -999 on the
// very turn the second is asked and started.
TEST_F(WebViewTest, SecondLoadCancelsThePendingOne) {
  const URL first = writePage("first.html", kPlainPage);
  const URL second = writePage("second.html", "<body>second</body>");
  // Before the first was asked, and after it started but before it finished.
  for (int turnsBeforeSecond : {0, 1}) {
    SCOPED_TRACE(turnsBeforeSecond);
    delegate_->log.clear();
    // runTurns increments before each turn, so resetting to 0 makes the first turn served number 1
    // in every pass.
    delegate_->turn = 0;
    load(first);
    runTurns(turnsBeforeSecond);
    load(second);
    // Both passes serve four turns in total, enough for the second load to finish.
    runTurns(4 - turnsBeforeSecond);
    Log expected;
    // With one turn first, turn 1 shows the first load asked and started; the next turn holds its
    // -999 failure, the second's ask and start, and the turn after that holds did-finish. With
    // zero turns, the first load is never asked but its cancellation is still reported, on turn 1.
    if (turnsBeforeSecond == 1) expected = {"1 should-start other " + first.absoluteString(), "1 did-start"};
    const std::string t = std::to_string(turnsBeforeSecond + 1);
    expected.push_back(t + " did-fail NSURLErrorDomain -999");
    expected.push_back(t + " should-start other " + second.absoluteString());
    expected.push_back(t + " did-start");
    expected.push_back(std::to_string(turnsBeforeSecond + 2) + " did-finish");
    EXPECT_EQ(delegate_->log, expected);
    EXPECT_EQ(webView_->pageText(), "second");
    EXPECT_EQ(webView_->request()->url()->absoluteString(), second.absoluteString());
  }
}

// Stopping before the loop runs reports only a cancellation: the delegate is never asked about the
// page and no page is shown.
TEST_F(WebViewTest, StopLoadingFailsTheLoadAsCancelled) {
  load(writePage("page.html", kPlainPage));
  webView_->stopLoading();
  runTurns();
  EXPECT_EQ(delegate_->log, Log{"1 did-fail NSURLErrorDomain -999"});
  EXPECT_FALSE(webView_->isLoading());
  EXPECT_FALSE(webView_->pageURL());
  // A second stop with nothing loading must add no callback, so the log stays at one line.
  webView_->stopLoading();
  runTurns();
  EXPECT_EQ(delegate_->log.size(), 1u) << "nothing to stop";
}

// A redirect is asked of the delegate like a new navigation. The log for /moved should hold four
// lines: ask, start, the ask for the redirect target, finish.
TEST_F(WebViewTest, RemotePagesLoadAndTheirRedirectsAreAskedOfTheDelegate) {
  Clock::setVirtual(false);  // real connections time out in real time
  test::TestHttpServer server;
  test::TestResponse page;
  page.body = "<body><p>remote</p><a href=\"next.html\">n</a></body>";
  server.route("GET", "/page.html", page);
  auto redirect = [](const std::string& location) {
    test::TestResponse response;
    response.status = 302;
    response.headers = {{"Location", location}};
    return response;
  };
  server.route("GET", "/moved", redirect("/page.html"));
  server.route("GET", "/elsewhere", redirect("/refused.html"));

  loadAndWait(*URL::URLWithString(server.url("/moved")));
  // The paragraph and the link are on separate lines of the page text, which gives "remote\nn".
  EXPECT_EQ(webView_->pageText(), "remote\nn");
  EXPECT_EQ(webView_->pageURL()->absoluteString(), server.url("/page.html"));
  // Asserted first so that the indexing below stays within the log.
  ASSERT_EQ(delegate_->log.size(), 4u);
  EXPECT_NE(delegate_->log[2].find("should-start other " + server.url("/page.html")), std::string::npos);
  EXPECT_NE(delegate_->log[3].find("did-finish"), std::string::npos);

  // A refused redirect interrupts the frame's load.
  delegate_->refusedURLs = {server.url("/refused.html")};
  // The refused redirect fails with WebKitErrorDomain 102 and the previous page remains; only
  // /moved, /page.html and /elsewhere reach the server, three requests.
  delegate_->log.clear();
  loadAndWait(*URL::URLWithString(server.url("/elsewhere")));
  ASSERT_FALSE(delegate_->log.empty());
  EXPECT_NE(delegate_->log.back().find("did-fail WebKitErrorDomain 102"), std::string::npos);
  EXPECT_EQ(webView_->pageText(), "remote\nn") << "the page shown stays";
  EXPECT_EQ(server.requestCount(), 3u) << "the refused address is never asked for";

  // Nothing listening: the connection's error.
  delegate_->log.clear();
  // The address is read while the server still runs; after stop, nothing listens there, so the
  // load ends with the connection error -1004.
  const std::string gone = server.url("/page.html");
  server.stop();
  loadAndWait(*URL::URLWithString(gone));
  EXPECT_NE(delegate_->log.back().find("did-fail NSURLErrorDomain -1004"), std::string::npos);
}

// The request's own time-out and cache policy govern a remote load instead of any default.
TEST_F(WebViewTest, ARemotePageKeepsItsRequestsTimeOutAndCachePolicy) {
  Clock::setVirtual(false);  // real connections time out in real time
  test::TestHttpServer server;
  test::Gate stalled;
  // The handler blocks on the gate, so the 0.2-second request times out with -1001 before any
  // response is sent.
  server.route("GET", "/slow.html", [&stalled](const test::RecordedRequest&) {
    stalled.wait();
    return test::TestResponse{};
  });
  test::TestResponse page;
  page.body = "<body><p>fresh</p></body>";
  server.route("GET", "/fresh.html", page);

  // A page that does not answer within the request's time-out fails with it.
  URLRequest slow(URL::URLWithString(server.url("/slow.html")), URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                  0.2);
  webView_->loadRequest(slow);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  ASSERT_FALSE(delegate_->log.empty());
  EXPECT_NE(delegate_->log.back().find("did-fail NSURLErrorDomain -1001"), std::string::npos) << delegate_->log.back();
  EXPECT_FALSE(webView_->pageURL());
  // Releases the handler still waiting on the gate so its request can return.
  stalled.open();

  // "Cache only" for a page never fetched: no request goes out and the load fails.
  delegate_->log.clear();
  // A "cache only" policy for a page never fetched fails with -1008, and the unchanged request
  // count shows no request was made.
  URLRequest cachedOnly(URL::URLWithString(server.url("/fresh.html")),
                        URLRequestCachePolicy::ReturnCacheDataDontLoad);
  const auto before = server.requestCount();
  webView_->loadRequest(cachedOnly);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  EXPECT_NE(delegate_->log.back().find("did-fail NSURLErrorDomain -1008"), std::string::npos) << delegate_->log.back();
  EXPECT_EQ(server.requestCount(), before);
}

// With the virtual clock on by default, a request in flight counts as pending work, so idle turns
// must not advance virtual time to the one-second time-out.
TEST_F(WebViewTest, UnderAVirtualClockTimeWaitsForAPageOnItsWay) {
  ASSERT_TRUE(Clock::isVirtual());
  test::TestHttpServer server;
  test::Gate held;
  // Atomic because the handler sets it from the server's side while the test reads it on the main
  // thread.
  std::atomic<bool> asked{false};
  server.route("GET", "/held.html", [&](const test::RecordedRequest&) {
    asked = true;
    held.wait();
    test::TestResponse page;
    page.body = "<body><p>arrived</p></body>";
    return page;
  });
  URLRequest request(URL::URLWithString(server.url("/held.html")), URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                     1);
  const double start = Clock::now();
  webView_->loadRequest(request);
  // The test waits until the request has reached the server, or the load has already ended, before
  // serving idle turns; otherwise it would not be measuring waiting time.
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return asked.load() || !webView_->isLoading(); }));
  // Turns of an idle loop: each would move virtual time to the connection's
  // next status check if nothing counted the page as work in flight, and
  // forty of them run well past the one-second time-out.
  for (int turn = 0; turn < 40; ++turn) RunLoop::main()->runOnce(kDefaultRunLoopMode, 0.005);
  EXPECT_TRUE(webView_->isLoading());
  // Forty turns of 0.005 seconds each must leave virtual time below the time-out, confirming that
  // the clock did not jump to the connection's status checks.
  EXPECT_LT(Clock::now() - start, 1.0);
  held.open();
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  // Everything up to the first space is the turn number, so only the event name is compared.
  EXPECT_EQ(delegate_->log.back().substr(delegate_->log.back().find(' ') + 1), "did-finish");
  EXPECT_EQ(webView_->pageText(), "arrived");
}

// A redirect to a non-HTTP scheme is always asked of the delegate; refused, it fails with 102;
// allowed, it fails with -1002 because that scheme cannot be loaded. Either way the redirect's
// body is never shown.
TEST_F(WebViewTest, ARedirectToAnotherSchemeIsAskedOfTheDelegateAndNeverLoaded) {
  Clock::setVirtual(false);  // real connections time out in real time
  test::TestHttpServer server;
  test::TestResponse moved;
  moved.status = 302;
  moved.headers = {{"Location", "app://done/#token=1"}};
  moved.body = "moved";
  server.route("GET", "/signed-in", moved);
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse);
    delegate_->log.clear();
    delegate_->refusedSchemes.clear();
    if (refuse) delegate_->refusedSchemes = {"app"};
    loadAndWait(*URL::URLWithString(server.url("/signed-in")));
    // loadAndWait only waits for loading to end; this also waits until the log's last line is the
    // failure before checking it.
    ASSERT_TRUE(talvenor::testing::runUntil(
        [&] { return !delegate_->log.empty() && delegate_->log.back().find("did-fail") != std::string::npos; }));
    const bool asked = std::any_of(delegate_->log.begin(), delegate_->log.end(), [](const std::string& line) {
      return line.find("should-start other app://done/#token=1") != std::string::npos;
    });
    EXPECT_TRUE(asked);
    EXPECT_NE(delegate_->log.back().find(refuse ? "did-fail WebKitErrorDomain 102" : "did-fail NSURLErrorDomain -1002"),
              std::string::npos)
        << delegate_->log.back();
    EXPECT_FALSE(webView_->pageURL()) << "the redirect's body is no page";
  }
}

// When the delegate itself stops the load while refusing a redirect, the delegate hears exactly
// one failure, the cancellation -999, rather than a second failure with 102.
TEST_F(WebViewTest, ADelegateThatStopsTheLoadWhileRefusingARedirectEndsItOnce) {
  Clock::setVirtual(false);  // real connections time out in real time
  test::TestHttpServer server;
  test::TestResponse moved;
  moved.status = 302;
  moved.headers = {{"Location", "/refused.html"}};
  server.route("GET", "/elsewhere", moved);
  delegate_->refusedURLs = {server.url("/refused.html")};
  delegate_->stopsOnRefusal = true;
  loadAndWait(*URL::URLWithString(server.url("/elsewhere")));
  ASSERT_TRUE(talvenor::testing::runUntil(
      [&] { return !delegate_->log.empty() && delegate_->log.back().find("did-fail") != std::string::npos; }));
  EXPECT_NE(delegate_->log.back().find("did-fail NSURLErrorDomain -999"), std::string::npos) << delegate_->log.back();
  int failures = 0;
  for (const auto& line : delegate_->log) failures += line.find("did-fail") != std::string::npos;
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(webView_->isLoading());
  // Only /elsewhere was requested; the refused target never reaches the server.
  EXPECT_EQ(server.requestCount(), 1u);
}

// A script that sets location while the first page loads still asks the delegate; refused, it
// leaves the first page in place.
TEST_F(WebViewTest, APagesScriptMayNavigateWhileTheFirstPageLoads) {
  const URL page = writePage("first.html", "<script>location = 'da://at-load';</script><body>first</body>");
  delegate_->refusedSchemes = {"da"};
  loadAndWait(page);
  // Extra turns after loading, because a script navigation is asked on a later turn than the one
  // that set it.
  runTurns();
  const bool asked = std::any_of(delegate_->log.begin(), delegate_->log.end(), [](const std::string& line) {
    return line.find("should-start other da://at-load") != std::string::npos;
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(webView_->pageText(), "first");
}

// Bytes load as a page at the given base URL: the first ask names that base, a byte that is not
// UTF-8 becomes U+FFFD (EF BF BD), and relative links resolve against the base.
TEST_F(WebViewTest, BytesLoadAsAPageOfTheirBaseURL) {
  const URL base = *URL::URLWithString("http://pages.example/?from=kit");
  webView_->loadData(bytesOfText("<body><a href=\"share.html?x=1\">go</a> \xff</body>"), "text/html", "utf-8", base);
  EXPECT_TRUE(webView_->isLoading());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  EXPECT_NE(delegate_->log.front().find("should-start other http://pages.example/?from=kit"), std::string::npos);
  EXPECT_EQ(webView_->pageURL()->absoluteString(), base.absoluteString());
  EXPECT_EQ(webView_->pageText(), "go \xef\xbf\xbd");
  delegate_->refuseEverything = true;
  delegate_->log.clear();
  ASSERT_TRUE(webView_->tapLinkWithText("go"));
  runTurns();
  EXPECT_NE(delegate_->log.front().find("should-start link http://pages.example/share.html?x=1"), std::string::npos);

  webView_->loadData(bytesOfText("<body>blank</body>"), "text/html", "", std::nullopt);
  // Set after loadData but before any turn runs; this works because the delegate is asked only
  // once the loop turns.
  delegate_->refuseEverything = false;
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  // With no base URL, the page reports about:blank.
  EXPECT_EQ(webView_->pageURL()->absoluteString(), "about:blank");
}

// A tapped form button is asked with the form type, using the action resolved against the page's
// address, and the load then goes through.
TEST_F(WebViewTest, ASubmittedFormAsksTheDelegateAsAFormSubmission) {
  const URL page = writePage("form.html", "<body><form action=\"done.html?flag=success\"><button>完成</button></form></body>");
  writePage("done.html", "<body>done</body>");
  loadAndWait(page);
  delegate_->log.clear();
  delegate_->turn = 0;
  ASSERT_TRUE(webView_->tapLinkWithText("完成"));
  runTurns(3);
  ASSERT_FALSE(delegate_->log.empty());
  EXPECT_EQ(delegate_->log.front(), "1 should-start form " + URL::URLWithString("done.html?flag=success", page)->absoluteURL().absoluteString());
  EXPECT_EQ(webView_->pageText(), "done");
}

// Both a script's location change and a tapped link are queued; neither is asked until the next
// turn, where they are asked in the order they were made.
TEST_F(WebViewTest, ScriptNavigationsAndTappedLinksAskTheDelegate) {
  const URL page = writePage("page.html",
                             "<body><a href=\"da://B\">B.two</a> <a href=\"other.html\">relative</a></body>");
  writePage("other.html", "<body>other page</body>");
  loadAndWait(page);
  delegate_->refusedSchemes = {"da"};
  delegate_->log.clear();
  delegate_->turn = 0;

  // A script's navigation and a tapped link are asked on a later turn.
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("location.href = 'da://A'; 'set'"), "set");
  ASSERT_TRUE(webView_->tapLinkWithText("B.two"));
  EXPECT_TRUE(delegate_->log.empty());
  runTurns(2);
  EXPECT_EQ(delegate_->log, (Log{"1 should-start other da://A", "1 should-start link da://B"}));
  // NO leaves the page as it was.
  EXPECT_FALSE(webView_->isLoading());
  EXPECT_EQ(webView_->pageURL()->absoluteString(), page.absoluteString());
  // The refused navigations leave the original page and text, and nothing is loading.
  EXPECT_EQ(webView_->pageText(), "B.two relative");

  // A link without a scheme is a page beside this one; allowed, it loads.
  delegate_->log.clear();
  delegate_->turn = 0;
  ASSERT_TRUE(webView_->tapLinkWithText("relative"));
  runTurns(3);
  const std::string other = URL::fileURLWithPath(sandbox_.temporary() + "/other.html").absoluteString();
  // The scheme-less link resolves to the sibling file in the sandbox; allowed, it starts on turn 1
  // and finishes on turn 2.
  EXPECT_EQ(delegate_->log, (Log{"1 should-start link " + other, "1 did-start", "2 did-finish"}));
  EXPECT_EQ(webView_->pageText(), "other page");
  // Text that matches no link returns false rather than tapping anything.
  EXPECT_FALSE(webView_->tapLinkWithText("no such link"));
}

// Each evaluation returns text. Undefined, null, thrown errors, syntax errors and calls to missing
// functions all give "", objects and arrays take their string forms, setTimeout and XMLHttpRequest
// are absent, and an assignment returns the assigned value.
TEST_F(WebViewTest, EvaluationAnswersText) {
  loadAndWait(writePage("page.html", "<body></body><script>var kept = 'from the page';</script>"));
  struct Case {
    const char* script;
    const char* result;
  };
  const Case cases[] = {
      {"1 + 1", "2"},
      {"'text'", "text"},
      {"kept", "from the page"},
      {"undefined", ""},
      {"null", ""},
      {"({})", "[object Object]"},
      {"[1, 2]", "1,2"},
      {"throw new Error('no')", ""},
      {"this is not script (", ""},
      {"missingFunction()", ""},
      {"'\u4e2d\u6587'", "\u4e2d\u6587"},
      {"typeof setTimeout + ' ' + typeof XMLHttpRequest", "undefined undefined"},
      {"document.documentElement.style.webkitUserSelect='none';", "none"},
      {"document.documentElement.style.webkitTouchCallout='none';", "none"},
      {"document.documentElement.style.webkitUserSelect + document.documentElement.style.webkitTouchCallout",
       "nonenone"},
      {"window === this && window.document === document", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(c.script), c.result);
  }
}

// Each load starts a new script state and document, so globals and DOM edits from the last page
// are gone.
TEST_F(WebViewTest, NewLoadDropsTheScriptState) {
  const URL page = writePage("page.html", "<body>x</body>");
  loadAndWait(page);
  webView_->stringByEvaluatingJavaScriptFromString("var mine = 7; document.body.innerHTML = 'changed';");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("mine"), "7");
  EXPECT_EQ(webView_->pageText(), "changed");
  loadAndWait(page);
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof mine"), "undefined");
  EXPECT_EQ(webView_->pageText(), "x");
  // A view that has shown no page evaluates in its initial empty document.
  auto fresh = WebView::create();
  EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("var kept = 1; location.href"), "about:blank");
  EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("kept"), "1");
  EXPECT_EQ(fresh->pageText(), "");
}

// Loaded scripts go into a shared cache looked up by their source text, so a reload runs the kept
// code; an edited file on disk has new text, and the edited version is what runs.
TEST_F(WebViewTest, APageLoadedAgainRunsItsScriptsFromKeptCodeAndAnEditedScriptRunsAsEdited) {
  const std::string first = "var shown = 'first'; function show() { document.body.innerHTML = shown; }";
  std::ofstream(sandbox_.temporary() + "/kept.js", std::ios::binary) << first;
  const URL page = writePage("kept.html", "<script src=\"kept.js\"></script><script>show();</script><body></body>");
  loadAndWait(page);
  EXPECT_EQ(webView_->pageText(), "first");
  EXPECT_TRUE(PageScriptCache::shared().contains(first));
  EXPECT_TRUE(PageScriptCache::shared().contains("show();"));
  loadAndWait(page);
  EXPECT_EQ(webView_->pageText(), "first");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof show"), "function");

  // The same script file is overwritten, so only its contents change, not the page or its address.
  std::ofstream(sandbox_.temporary() + "/kept.js", std::ios::binary)
      << "var shown = 'edited'; function show() { document.body.innerHTML = shown; }";
  loadAndWait(page);
  EXPECT_EQ(webView_->pageText(), "edited");
}

// Page environment: location, decoded title, alert and localStorage, which is kept per origin
// across loads.
TEST_F(WebViewTest, PageEnvironment) {
  // Shared storage is reset at the start and again at the end, so a "seen" value cannot leak
  // between tests.
  LocalStorage::shared().reset();
  const URL page = writePage("env.html",
                             "<head><title>Env &amp; more</title></head><body>b</body>"
                             "<script>localStorage.setItem('seen', (localStorage.getItem('seen') || '') + 'x');"
                             "alert('hello ' + document.title);</script>");
  loadAndWait(page);
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("location.href"), page.absoluteString());
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.title"), "Env & more");
  auto& alerts = Application::sharedApplication()->presentedAlerts();
  // The load-time alert is presented through the application with a single OK button, and the
  // title entity is decoded in its message.
  ASSERT_EQ(alerts.prompts().size(), 1u);
  EXPECT_EQ(alerts.front()->promptMessage(), "hello Env & more");
  EXPECT_EQ(alerts.front()->promptButtonTitles(), (std::vector<std::string>{"OK"}));
  // The storage outlives the page: a second load of the same origin sees it.
  loadAndWait(page);
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("localStorage.getItem('seen')"), "xx");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("localStorage.getItem('absent') === null"), "true");
  webView_->stringByEvaluatingJavaScriptFromString("localStorage.removeItem('seen')");
  EXPECT_EQ(LocalStorage::shared().getItem("file://", "seen"), std::nullopt);
  LocalStorage::shared().reset();
}

// Worked heights: the empty body is 16 (two 8-point margins); one line gives 16+20=36; two
// paragraphs give 16+40=56; forty characters at 19 a line take 3 lines, giving 16+60=76. At 160
// wide, 144/16 gives 9 characters a line, so 5 lines give 16+100=116.
TEST_F(WebViewTest, BodyHeightFollowsTheTextTheBodyShows) {
  // A line of the 16-point page font is 20 points; the body has 8-point
  // margins; CJK characters are 16 points wide, 19 of them fit in 304.
  const URL page = writePage("height.html", "<body></body>");
  loadAndWait(page);
  const std::string read = "document.body.offsetHeight";
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(read), "16");
  struct Case {
    const char* name;
    std::string markup;
    const char* height;
  };
  std::string fortyCharacters;
  for (int i = 0; i < 40; ++i) fortyCharacters += "字";
  const Case cases[] = {
      {"one line", "Hello", "36"},
      {"two paragraphs", "<p>a</p><p>b</p>", "56"},
      {"wrapped to three lines", fortyCharacters, "76"},
  };
  for (const Case& c : cases) {
    // The markup is wrapped in single quotes without escaping, so no case may contain a single
    // quote.
    webView_->stringByEvaluatingJavaScriptFromString("document.body.innerHTML = " + std::string("'") + c.markup + "'");
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(read), c.height) << c.name;
  }
  webView_->setFrame(Rect(0, 0, 160, 400));  // 144 wide: 9 characters a line
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(read), "116") << "narrower view";
}

// Runaway scripts end with an empty result instead of hanging, and the page keeps answering later
// calls.
TEST_F(WebViewTest, RunawayScriptsEndInAnErrorAndTheLoopGoesOn) {
  // Short enough to end the runaways at once, long enough for the calls
  // that must answer, even on a busy machine.
  webView_->setScriptLimits(ScriptLimits{std::size_t{2} << 20, 0.5});
  // A page whose own script never ends still loads and finishes; its later
  // scripts share the spent budget and do not run. Each later call into the
  // page has a budget of its own.
  loadAndWait(writePage("loop.html", "<body>still here</body><script>while (true) {}</script>"
                                     "<script>var after = 'ran';</script>"));
  // substr(2) skips a one-digit turn and its space, which assumes the load ended by turn 9.
  EXPECT_EQ(delegate_->log.back().substr(2), "did-finish");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof after"), "undefined");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("var after = 'ran'; after"), "ran");
  // An endless loop, a string that doubles without end, and unbounded recursion: each has to end
  // within the limits set above.
  const char* runaways[] = {
      "for (;;) {}",
      "var s = 'x'; while (true) s = s + s;",
      "function deep(n) { return deep(n + 1) + 1; } deep(0)",
  };
  for (const char* script : runaways) {
    SCOPED_TRACE(script);
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(script), "");
    // The page still answers.
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("after + 1"), "ran1");
  }
  EXPECT_EQ(webView_->pageText(), "still here");
}

// The page's scripts share one budget: the first endless script spends it, so ran0 is defined but
// ran1 and later never run.
TEST_F(WebViewTest, APageTurnIsBoundedWhateverItCalls) {
  // Each endless script spends its turn's budget whatever the machine; the
  // first starts well within it even on a busy one.
  webView_->setScriptLimits(ScriptLimits{std::size_t{32} << 20, 2});
  // Five endless scripts share the page's one budget.
  std::string page = "<body>five</body>";
  for (int i = 0; i < 5; ++i) page += "<script>var ran" + std::to_string(i) + " = 1; for (;;) {}</script>";
  loadAndWait(writePage("five.html", page));
  EXPECT_EQ(delegate_->log.back().substr(2), "did-finish");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof ran0 + ' ' + typeof ran1"), "number undefined");
  // Layout in a loop ends with the budget too; the page still answers, with
  // the body a turn before set.
  ASSERT_EQ(webView_->stringByEvaluatingJavaScriptFromString(
                "document.body.innerHTML = new Array(2000).join('word '); 'set'"),
            "set");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("var h = 0; for (;;) h = document.body.offsetHeight;"),
            "")
      << "measuring in a loop ends with the budget";
  // new Array(2000).join('word ') gives 1999 copies of five characters, which is 9995; the body
  // set before the runaway measuring loop remains.
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.body.innerHTML.length"), "9995");
}

// Layout's bounds: a body past them throws instead of being laid out, and
// one within them is measured. The answer, not the time taken, tells the
// bound is there, so the budget is one no machine spends here, and each body
// is built in a turn of its own before the turn that measures it.
TEST_F(WebViewTest, ABodyPastTheMeasuredBoundsThrowsAndOneWithinIsMeasured) {
  // A 60-second budget is never reached here, so only the size bounds can decide the answer, not
  // timing.
  webView_->setScriptLimits(ScriptLimits{std::size_t{32} << 20, 60});
  loadAndWait(writePage("measure.html", "<body></body>"));
  struct Case {
    const char* name;
    std::string body;     // an expression for the body's markup
    const char* measure;  // an expression reading the body's height
    const char* answer;
  };
  // Each text is one unit longer than its bound, the smallest size that has to be refused.
  const std::string textPast = std::to_string(WebView::kMaximumMeasuredText + 1);
  const std::string markupPast = std::to_string(WebView::kMaximumMeasuredMarkup + 1);
  // A text of n bytes made by doubling a seed.
  auto doubled = [](const char* seed, const std::string& n) {
    return "(function () { var t = '" + std::string(seed) + "'; while (t.length < " + n +
           ") t += t; return t.substring(0, " + n + "); })()";
  };
  const Case cases[] = {
      {"text past the bound", doubled("w", textPast), "document.body.offsetHeight", "the body is too large to measure"},
      {"markup past the bound", doubled("<i>", markupPast), "document.body.offsetHeight",
       "the body is too large to measure"},
      {"a long text within the bounds", "new Array(2000).join('word ')", "document.body.offsetHeight > 100", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Building the body in its own call means the measuring call below starts with a budget of its
    // own.
    ASSERT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.body.innerHTML = " + c.body + "; 'built'"),
              "built");
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(std::string("try { ") + c.measure +
                                                               "; } catch (e) { e.message }"),
              c.answer);
  }
}

// Of the 32 lines logged (8 at load, then 8 in each of three calls), only the newest 10 remain:
// "t1 6", "t1 7" and all eight from t2. At about 4 bytes each they total around 40, so the 10-line
// limit applies before the 100-byte one.
TEST_F(WebViewTest, TheConsoleKeepsTheNewestLinesWithinItsBounds) {
  ScriptLimits limits;
  limits.consoleLines = 10;
  limits.consoleBytes = 100;
  webView_->setScriptLimits(limits);
  loadAndWait(writePage("log.html", "<script>for (var i = 0; i < 8; ++i) console.log('first ' + i);</script>"));
  for (int turn = 0; turn < 3; ++turn) {
    webView_->stringByEvaluatingJavaScriptFromString("for (var i = 0; i < 8; ++i) console.log('t" +
                                                     std::to_string(turn) + " ' + i);");
  }
  const std::vector<std::string>& console = webView_->scriptConsole();
  ASSERT_EQ(console.size(), 10u);
  EXPECT_EQ(console.front(), "t1 6");
  EXPECT_EQ(console.back(), "t2 7");
}

// One malformed page: loads says whether did-finish or a failure is expected, and text is the page
// text when it loads.
struct BadPageCase {
  const char* name;
  std::string content;
  bool loads;
  const char* text;
};

// Malformed markup and scripts still load with best-effort text; only a page over
// kMaximumPageBytes fails, with 263.
TEST_F(WebViewTest, BadPagesLoadOrFailClearly) {
  const BadPageCase cases[] = {
      {"unclosed tags", "<html><body><p>one<div>two<b>three", true, "one\ntwothree"},
      {"no body", "<p>bare text</p><a href='x.html'>link", true, "bare text\nlink"},
      {"stray less-than", "<body>1 < 2 and 3 <> 4 <</body>", true, "1 < 2 and 3 <> 4 <"},
      {"script that does not parse", "<body>ok</body><script>function (</script><script>var v = 1;</script>",
       true, "ok"},
      {"script that throws", "<body>ok</body><script>throw new Error('x')</script>", true, "ok"},
      {"unclosed script", "<body>ok</body><script>var v = 1;", true, "ok"},
      {"not UTF-8", std::string("<body>caf\xE9 \xFF\xFE ok</body>"), true, "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD ok"},
      {"empty file", "", true, ""},
      {"too large", "<body>" + std::string(kMaximumPageBytes, 'x') + "</body>", false, ""},
  };
  for (const BadPageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This delegate's turn stays at 0 because runTurns advances only the fixture's delegate, so
    // every line starts with "0 " and substr(2) removes it.
    auto webView = WebView::create(Rect(0, 0, 320, 400));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    webView->setDelegate(delegate);
    // Each case overwrites the same bad.html before loading it.
    webView->loadRequest(URLRequest(writePage("bad.html", c.content)));
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView->isLoading(); }));
    // Two extra turns after loading ends show that no callback arrives after the third.
    runTurns(2);
    ASSERT_EQ(delegate->log.size(), 3u);
    EXPECT_EQ(delegate->log[1].substr(2), "did-start");
    if (c.loads) {
      EXPECT_EQ(delegate->log[2].substr(2), "did-finish");
      EXPECT_EQ(webView->pageText(), c.text);
    } else {
      EXPECT_EQ(delegate->log[2].substr(2), "did-fail NSCocoaErrorDomain 263");
      EXPECT_FALSE(webView->pageURL());
    }
  }
}

// The scroll view fills the web view's bounds and holds at least one image view among its
// subviews.
TEST_F(WebViewTest, ScrollViewHoldsTheShadowImageViews) {
  auto scroll = webView_->scrollView();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->superview().get(), webView_.get());
  EXPECT_EQ(scroll->frame(), webView_->bounds());
  int imageViews = 0;
  for (const auto& view : scroll->subviews()) imageViews += std::dynamic_pointer_cast<ImageView>(view) != nullptr;
  EXPECT_GT(imageViews, 0);
}

// A screen holding a web view under a button, as the question screen does.
class PageScreen final : public ViewController {
 public:
  // Positioned 60 points down, leaving room above it for a button.
  std::shared_ptr<WebView> webView = WebView::create(Rect(0, 60, 320, 300));
  void viewDidLoad() override {
    // Every subview of the scroll view is hidden, not only image views, before the web view is
    // added to the screen.
    for (const auto& shadow : webView->scrollView()->subviews()) shadow->setHidden(true);
    view()->addSubview(webView);
  }
};

// The driver's dump lists the web view's page file, decoded text lines and links; the ScrollView
// line shows no children, since the shadow views were hidden.
TEST_F(WebViewTest, DumpShowsThePageAndTheDriverTapsItsLinks) {
  auto screen = std::make_shared<PageScreen>();
  showInWindow(screen);
  screen->webView->setDelegate(delegate_);
  delegate_->refusedSchemes = {"da"};
  const URL page = writePage(
      "shown.html",
      "<html><head><title>T</title></head><body><p>Question &quot;one&quot;&nbsp;&#x4e2d;</p>"
      "<a href=\"da://A\">A.first</a><br><a href=\"javascript:document.body.innerHTML%20=%20'ran'\">run</a>"
      "</body></html>");
  screen->webView->loadRequest(URLRequest(page));
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !screen->webView->isLoading(); }));
  Driver driver;
  EXPECT_EQ(driver.dump(),
            "Window frame={{0, 0}, {320, 568}}\n"
            "  View frame={{0, 0}, {320, 568}}\n"
            "    WebView frame={{0, 60}, {320, 300}} page=\"shown.html\"\n"
            "      text \"Question \\\"one\\\" \u4e2d\"\n"
            "      text \"A.first\"\n"
            "      text \"run\"\n"
            "      link \"A.first\" -> da://A\n"
            "      link \"run\" -> javascript:document.body.innerHTML%20=%20'ran'\n"
            "      ScrollView frame={{0, 0}, {320, 300}} offset=\"{0, 0}\" contentSize=\"{0, 0}\"\n");

  // The runner's tap by text reaches a link; the delegate hears it.
  delegate_->log.clear();
  delegate_->turn = 0;
  // A driver tap by text is routed to the link like a view tap, so the delegate is asked on the
  // next turn.
  ASSERT_TRUE(driver.tapText("A.first"));
  runTurns(1);
  EXPECT_EQ(delegate_->log, (Log{"1 should-start link da://A"}));
  // A "javascript:" link runs in the page, asking nobody.
  ASSERT_TRUE(driver.tapText("run"));
  runTurns(1);
  // The javascript: link runs in the page without asking the delegate, so the log still has one
  // line and the body becomes "ran".
  EXPECT_EQ(delegate_->log.size(), 1u);
  EXPECT_EQ(screen->webView->pageText(), "ran");
  // The body was replaced, so A.first no longer exists to tap.
  EXPECT_FALSE(driver.tapText("A.first"));
  // A hidden web view's links cannot be tapped.
  screen->webView->stringByEvaluatingJavaScriptFromString("document.body.innerHTML = '<a href=\"da://B\">B</a>'");
  screen->webView->setHidden(true);
  // Hiding the view makes its links untappable even though the page still has them.
  EXPECT_FALSE(driver.tapText("B"));
}

}  // namespace
}  // namespace talvenor::platform::testing

namespace talvenor::platform::testing {
namespace {

// Answers frame loads of the scheme "native" at once, writing the answer
// into the same page before the frame's appendChild returns.
class FrameAnsweringDelegate final : public WebViewDelegate {
 public:
  // Logs each request with its main document and whether the type is Other. For the "native"
  // scheme, it writes the host into window.answer in the same page before returning true; any
  // other request is allowed unless refuse is set.
  bool webViewShouldStartLoadWithRequest(WebView& webView, const URLRequest& request,
                                         WebViewNavigationType type) override {
    const std::string url = request.url() ? request.url()->absoluteString() : "";
    asked.push_back(url + " from " + (request.mainDocumentURL() ? request.mainDocumentURL()->absoluteString() : "-") +
                    (type == WebViewNavigationType::Other ? " other" : " ?"));
    if (request.url() && request.url()->scheme() == "native") {
      webView.stringByEvaluatingJavaScriptFromString("window.answer = 'answered " + request.url()->host().value_or("") +
                                                     "';");
      return true;
    }
    return !refuse;
  }
  std::vector<std::string> asked;
  bool refuse = false;
};

// A hidden frame's load is decided by the delegate synchronously within appendChild, so the script
// sees the answer right after that call and the frame's onload has fired once.
TEST_F(WebViewTest, HiddenFramesAreDecidedByTheDelegateInsideTheScriptsCall) {
  auto delegate = std::make_shared<FrameAnsweringDelegate>();
  webView_->setDelegate(delegate);
  // With no base URL the HTML page reports about:blank, which is then the main document in each
  // request.
  webView_->loadHTMLString("<body>bridge</body>", std::nullopt);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  ASSERT_EQ(webView_->pageURL()->absoluteString(), "about:blank");
  const std::string call = R"JS(
    (function () {
      var frame = document.createElement('iframe');
      frame.style.display = 'none';
      var loaded = 0;
      frame.onload = function () { loaded += 1; };
      frame.setAttribute('src', 'native://call?p0=' + encodeURIComponent('a b&c'));
      document.body.appendChild(frame);
      var seen = window.answer;
      document.body.removeChild(frame);
      console.log('[API]', frame.src);
      return seen + '/' + loaded + '/' + document.body.childNodes.length;
    })())JS";
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(call), "answered call/1/0");
  ASSERT_FALSE(delegate->asked.empty());
  // encodeURIComponent('a b&c') gives "a%20b%26c", and that is the URL the delegate saw.
  EXPECT_EQ(delegate->asked.back(), "native://call?p0=a%20b%26c from about:blank other");
  EXPECT_EQ(webView_->scriptConsole(), (std::vector<std::string>{"[API] native://call?p0=a%20b%26c"}));

  // A refused frame does not load; removing a node that is no child throws.
  delegate->refuse = true;
  // A refused frame never loads, so its onload never runs and n stays 0.
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(
                "var f = document.createElement('iframe'); var n = 0; f.onload = function () { n++; };"
                "f.src = 'http://elsewhere.test/'; document.documentElement.appendChild(f); n"),
            "0");
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(
                "try { document.body.removeChild(document.createElement('div')); 'kept' } catch (e) { 'thrown' }"),
            "thrown");
}

}  // namespace
}  // namespace talvenor::platform::testing
