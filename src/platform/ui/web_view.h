// The web view: shows a page and runs its scripts, without a browser
// engine. A page is read from a file URL, fetched from an http or https
// URL (web_page_fetch.h: main-frame redirects are asked of the delegate,
// type Other, and a refused one fails the load with WebKitErrorDomain
// 102), or given as bytes with a base URL; it is split into its own script
// elements and its body (page_markup.h), and its scripts run once in a
// fresh script context (script_context.h); the body's markup is data the
// scripts set and the screen dump reads — nothing in it ever runs. A link
// in it acts only when tapped: a "javascript:" link runs its text in the
// page, any other asks the delegate to navigate; a form's submit control
// (page_markup.h) asks to navigate to the form's action as a form
// submission.
//
// Loads follow the platform's order. loadRequest returns at once; on a
// later turn of the main loop the delegate is asked should-start (type
// Other): NO ends the load silently and leaves the page as it was; YES
// gives did-start, the page is read and its scripts run, and did-finish
// follows on a later turn — or did-fail when the page cannot be read. A
// load started while another is pending ends that one with did-fail
// (NSURLErrorDomain, NSURLErrorCancelled), as stopLoading does. A tapped
// link (type
// LinkClicked) or an assignment to location (type Other) is asked of the
// delegate on a later turn and, when allowed, loads at once.
//
// The body's height (document.body.offsetHeight) is its text as a reader
// sees it, laid out in the system font of kPageFontSize points within the
// view's width less the body's margins, plus those margins above and
// below; a whole number of points.
//
// The view holds a scroll view with the page's shadow image views, which
// screens may hide. Make it with create(): it is owned by a shared_ptr and
// schedules work on the run loop that finds it through a weak reference.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/net/url_request.h"
#include "platform/ui/page_markup.h"
#include "platform/ui/script_context.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

// The web view's own error domain, and its code for a main-frame load that
// was interrupted (a redirect the delegate refused).
inline constexpr std::string_view kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr long kWebKitErrorFrameLoadInterrupted = 102;

class ScrollView;
class WebPageFetch;
class WebView;

enum class WebViewNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

// All optional; should-start allows by default.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest& request,
                                                 WebViewNavigationType navigationType) {
    (void)request;
    (void)navigationType;
    return true;
  }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoadWithError(WebView&, const ErrorRef& error) { (void)error; }
};

class WebView : public View, private PageHost {
 public:
  static constexpr double kPageFontSize = 16;
  static constexpr double kPageBodyMargin = 8;  // points on each side
  // The largest body whose height a script can read: its markup, and the
  // text a reader sees in it, in bytes.
  static constexpr std::size_t kMaximumMeasuredMarkup = std::size_t{1} << 20;
  static constexpr std::size_t kMaximumMeasuredText = std::size_t{256} << 10;

  // The only way to make one: the view places its scroll view in itself,
  // which needs the view owned already.
  static std::shared_ptr<WebView> create(Rect frame = {});
  struct ConstructionToken {
   private:
    friend class WebView;
    ConstructionToken() = default;
  };
  WebView(ConstructionToken, Rect frame);
  ~WebView() override;

  // Held weakly.
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadRequest(const URLRequest& request);
  // Loads the bytes as the page, in the platform's order, as if they came
  // from `baseURL` (relative links resolve against it; "about:blank" when
  // none). Text types only; `textEncodingName` "utf-8" or none (invalid
  // bytes become U+FFFD).
  void loadData(const Data& data, const std::string& MIMEType, const std::string& textEncodingName,
                const std::optional<URL>& baseURL);
  // Loads HTML text as loadData does ("text/html", UTF-8); without a base
  // URL the page is "about:blank".
  void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);
  // The request being loaded, else the one of the page shown.
  std::optional<URLRequest> request() const;
  bool isLoading() const { return pending_.has_value(); }
  // Ends a pending load; the delegate hears did-fail (NSURLErrorCancelled)
  // on a later turn.
  void stopLoading();
  std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }
  // Kept for the screens that set it; pages are shown whole either way.
  bool suppressesIncrementalRendering() const { return suppressesIncrementalRendering_; }
  void setSuppressesIncrementalRendering(bool on) { suppressesIncrementalRendering_ = on; }

  // Runs script text in the page, synchronously; the result as text, ""
  // for undefined, null or an error. A view that has shown no page yet
  // runs it in its initial empty document, "about:blank", as a new web
  // view does on the phone.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The same, telling a script that failed (a syntax error, a thrown
  // error, the limits) from one that answered nothing: nullopt then, with
  // the message in *error.
  std::optional<std::string> evaluateJavaScript(const std::string& script, std::string* error = nullptr);

  // What the pages' scripts wrote to their console, oldest first; kept in
  // memory only, the newest lines within the script limits' console bounds.
  const std::vector<std::string>& scriptConsole() const { return console_; }

  // The turns the page shown has begun (ScriptContext::turnsBegun); 0
  // without a page. A delegate that serves the page's calls bounds what one
  // turn may ask by it.
  std::uint64_t scriptTurnsBegun() const;

  // The limits of the script contexts of later loads.
  ScriptLimits scriptLimits() const { return limits_; }
  void setScriptLimits(ScriptLimits limits) { limits_ = limits; }

  // The page shown: its address, its body's markup as the scripts left it,
  // the text a reader sees and its links.
  std::optional<URL> pageURL() const { return page_ ? std::optional<URL>(page_->url) : std::nullopt; }
  std::string pageBodyHTML() const;
  std::string pageText() const { return platform::pageText(pageBodyHTML()); }
  std::vector<PageLink> pageLinks() const { return platform::pageLinks(pageBodyHTML()); }
  // Taps the first link of the page showing that text, as a finger would;
  // false when the page has none.
  bool tapLinkWithText(const std::string& text);

  void describeForDump(DumpAttributes& attributes) const override;
  void describeDetailsForDump(std::vector<std::string>& lines) const override;

 private:
  struct Page {
    URL url;
    URLRequest request;
    std::unique_ptr<ScriptContext> scripts;
  };
  struct PendingLoad {
    URLRequest request;
    std::uint64_t ticket = 0;
    std::optional<std::string> source;  // given bytes, instead of reading the request's URL
  };

  // PageHost
  void pageDidAlert(const std::string& message) override;
  void pageDidAssignLocation(const std::string& href) override;
  // Bodies past kMaximumMeasuredMarkup or kMaximumMeasuredText are not
  // measured: layout takes time in proportion to the text, more than a
  // script's budget allows for a text that long.
  std::optional<double> pageBodyHeight(const std::string& bodyHTML) override;
  // A frame's load is asked of the delegate at once (type Other), with the
  // page as the request's main document.
  bool pageFrameShouldLoad(const std::string& src) override;
  void pageDidLog(const std::string& line) override;

  // Runs `step` on a later turn of the main loop while this view lives.
  void later(std::function<void(WebView&)> step);
  // Asks the delegate about a navigation the page made (link or script).
  void navigate(const URL& url, WebViewNavigationType navigationType);
  void askToStart(const URLRequest& request, WebViewNavigationType navigationType, std::uint64_t ticket);
  void start(const URLRequest& request, std::uint64_t ticket);
  // Fetches an http or https page, then shows it or fails.
  void startRemote(const URLRequest& request, std::uint64_t ticket);
  // Shows the page and reports did-finish on a later turn.
  void show(const URLRequest& request, const std::string& source, std::uint64_t ticket);
  void fail(const ErrorRef& error);
  // Ends the pending load, if any, with did-fail (cancelled) on a later turn.
  void cancelPendingLoad();
  // Makes the page the one shown, then runs its scripts.
  void showPage(const URLRequest& request, const std::string& source);

  std::weak_ptr<WebViewDelegate> delegate_;
  bool suppressesIncrementalRendering_ = false;
  std::shared_ptr<ScrollView> scrollView_;
  ScriptLimits limits_;
  std::unique_ptr<Page> page_;
  std::optional<PendingLoad> pending_;
  std::shared_ptr<WebPageFetch> fetch_;  // of the pending remote load
  std::uint64_t ticket_ = 0;  // of the newest load; older steps find theirs stale
  std::vector<std::string> console_;
  std::size_t consoleBytes_ = 0;  // of the lines in console_
};

}  // namespace talvenor::platform
