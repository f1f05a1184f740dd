/*
 * Drives a web view's loads: each load takes a ticket and is asked of the delegate on a later
 * run-loop turn. It then gets its text from inline data, a remote fetch or a page file, and is
 * shown by parsing the page and running its scripts in a fresh ScriptContext. Bumping ticket_
 * voids every deferred step of an older load, so a replaced or stopped load never shows or
 * finishes. pending_ holds the load under way and page_ the page shown; scripts call back through
 * the PageHost methods for alerts, navigations, frames and console lines.
 */
#include "platform/ui/web_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/percent_escape.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/foundation/utf8.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/net/network_errors.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_script_cache.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/web_page_fetch.h"
#include "platform/ui/web_page_source.h"

namespace talvenor::platform {

namespace {

// The initial empty document, and a page loaded without a base URL.
constexpr std::string_view kBlankPage = "about:blank";

// The page's shadows at the scroll view's edges, as the platform has them.
constexpr int kShadowImageViews = 4;

// startsWithNoCase lowers only the text, so this prefix must stay lowercase.
constexpr std::string_view kJavaScriptScheme = "javascript:";

// The localStorage partition of an address: scheme, host and port.
std::string originOf(const URL& url) {
  std::string origin = url.scheme().value_or("") + "://";
  if (url.host()) origin += *url.host();
  if (url.port()) origin += ":" + std::to_string(*url.port());
  return origin;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Joins the pairs in order as declarations: {{color, red}, {margin, 0}} gives "color: red; margin:
// 0". Empty input gives an empty string, which describeForDump then omits.
std::string styleText(const std::vector<std::pair<std::string, std::string>>& style) {
  std::string out;
  for (const auto& [property, value] : style) {
    if (!out.empty()) out += "; ";
    out += property + ": " + value;
  }
  return out;
}

}  // namespace

// The scroll view is added here, after make_shared, so addSubview sees a view already owned by a
// shared_ptr.
std::shared_ptr<WebView> WebView::create(Rect frame) {
  auto webView = std::make_shared<WebView>(ConstructionToken(), frame);
  webView->addSubview(webView->scrollView_);
  return webView;
}

// The scroll view fills the bounds and resizes with them; the image views inside it are the edge
// shadows.
WebView::WebView(ConstructionToken, Rect frame)
    : View(frame), scrollView_(std::make_shared<ScrollView>(Rect{{0, 0}, frame.size})) {
  scrollView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  for (int i = 0; i < kShadowImageViews; ++i) scrollView_->addSubview(std::make_shared<ImageView>());
}

// Cancelling drops the fetch's done callback, so nothing of this load runs later.
WebView::~WebView() {
  if (fetch_) fetch_->cancel();
}

// A load under way wins over the page shown, so the new address is reported as soon as a load is
// asked for.
std::optional<URLRequest> WebView::request() const {
  if (pending_) return pending_->request;
  if (page_) return page_->request;
  return std::nullopt;
}

// The step runs on a later main-loop turn. The weak pointer lets the view be destroyed meanwhile,
// and the step is then dropped.
void WebView::later(std::function<void(WebView&)> step) {
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  RunLoop::main()->perform([weak, step = std::move(step)] {
    if (auto self = weak.lock()) step(*self);
  });
}

// cancelPendingLoad reports any replaced load as cancelled. The new ticket makes the deferred
// askToStart do nothing if another load or a stop comes before the next turn.
void WebView::loadRequest(const URLRequest& request) {
  cancelPendingLoad();
  const std::uint64_t ticket = ++ticket_;
  pending_ = PendingLoad{request, ticket, std::nullopt};
  later([request, ticket](WebView& view) {
    if (view.ticket_ == ticket) view.askToStart(request, WebViewNavigationType::Other, ticket);
  });
}

void WebView::loadData(const Data& data, const std::string& MIMEType, const std::string& textEncodingName,
                       const std::optional<URL>& baseURL) {
  (void)MIMEType, (void)textEncodingName;  // text, read as UTF-8
  cancelPendingLoad();
  const std::uint64_t ticket = ++ticket_;
  // Without a base URL the page is treated as about:blank. The sanitized text goes into
  // pending_->source, so start shows it without reading a file or the network.
  const URLRequest request(baseURL ? baseURL : URL::URLWithString(kBlankPage));
  pending_ = PendingLoad{request, ticket, utf8::sanitized(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                                          data.size()))};
  later([request, ticket](WebView& view) {
    if (view.ticket_ == ticket) view.askToStart(request, WebViewNavigationType::Other, ticket);
  });
}

void WebView::stopLoading() { cancelPendingLoad(); }

// The fetch is cancelled even with nothing pending. A pending load is dropped and the ticket
// bumped to stop its later steps; the delegate hears NSURLErrorCancelled with its address (empty
// when it had no URL) on a later turn.
void WebView::cancelPendingLoad() {
  if (fetch_) fetch_->cancel();
  fetch_ = nullptr;
  if (!pending_) return;
  const std::string failingURL = pending_->request.url() ? pending_->request.url()->absoluteString() : "";
  pending_.reset();
  ++ticket_;
  later([failingURL](WebView& view) {
    if (auto delegate = view.delegate()) {
      delegate->webViewDidFailLoadWithError(view, makeURLError(NSURLErrorCancelled, failingURL));
    }
  });
}

// Navigations from the page or a tapped link use ticket 0: they are asked of the delegate on a
// later turn and replace the current load only if allowed.
void WebView::navigate(const URL& url, WebViewNavigationType navigationType) {
  URLRequest request(url);
  later([request, navigationType](WebView& view) { view.askToStart(request, navigationType, 0); });
}

// ticket 0: a navigation of the page, which becomes a load only when allowed.
void WebView::askToStart(const URLRequest& request, WebViewNavigationType navigationType, std::uint64_t ticket) {
  bool allowed = true;
  if (auto delegate = this->delegate()) {
    allowed = delegate->webViewShouldStartLoadWithRequest(*this, request, navigationType);
  }
  // The delegate's answer may itself start or stop a load; a ticketed load that is no longer
  // current is then abandoned without touching pending_.
  if (ticket != 0 && ticket != ticket_) return;  // the delegate replaced this load meanwhile
  if (!allowed) {
    // A refused navigation leaves the current load and page as they are; a refused load is dropped
    // without any failure call.
    if (ticket != 0) pending_.reset();
    return;
  }
  if (ticket == 0) {
    // Any load this navigation replaces is reported as cancelled before the new ticket is taken.
    cancelPendingLoad();
    ticket = ++ticket_;
    pending_ = PendingLoad{request, ticket, std::nullopt};
  }
  start(request, ticket);
}

void WebView::start(const URLRequest& request, std::uint64_t ticket) {
  if (auto delegate = this->delegate()) delegate->webViewDidStartLoad(*this);
  // webViewDidStartLoad may replace the load, so the ticket is checked again.
  if (ticket != ticket_) return;

  // Data from loadData is shown directly, whatever the request's scheme.
  if (pending_ && pending_->source) {
    show(request, *pending_->source, ticket);
    return;
  }
  const std::string scheme = request.url() ? lowercaseString(request.url()->scheme().value_or("")) : "";
  if (scheme == "http" || scheme == "https") {
    startRemote(request, ticket);
    return;
  }
  ErrorRef error;
  std::optional<std::string> source =
      request.url() ? readPageSource(*request.url(), &error) : std::nullopt;
  if (!source) {
    // A request without a URL gets no error from readPageSource, so NSURLErrorUnsupportedURL is
    // reported without an address.
    fail(error ? error : makeURLError(NSURLErrorUnsupportedURL));
    return;
  }
  show(request, *source, ticket);
}

void WebView::startRemote(const URLRequest& request, std::uint64_t ticket) {
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  // A redirect is allowed when the view is gone or has no delegate; otherwise the delegate
  // decides, as for any navigation.
  auto allowRedirect = [weak](const URLRequest& redirected) {
    auto self = weak.lock();
    auto delegate = self ? self->delegate() : nullptr;
    return !delegate || delegate->webViewShouldStartLoadWithRequest(*self, redirected, WebViewNavigationType::Other);
  };
  // A result for an older ticket or a destroyed view is ignored. On success the page is shown
  // under the address reached after redirects, keeping the rest of the original request.
  auto done = [weak, request, ticket](std::optional<std::string> text, const URL& finalURL, const ErrorRef& error) {
    auto self = weak.lock();
    if (!self || self->ticket_ != ticket) return;
    self->fetch_ = nullptr;
    if (!text) {
      self->fail(error ? error : makeURLError(NSURLErrorUnknown));
      return;
    }
    URLRequest shown = request;
    shown.setURL(finalURL);
    self->show(shown, *text, ticket);
  };
  fetch_ = WebPageFetch::start(request, std::move(allowRedirect), std::move(done));
  // A null fetch means the request cannot be loaded; the failure is reported at once, in this
  // turn.
  if (!fetch_) fail(makeURLError(NSURLErrorUnsupportedURL, request.url() ? request.url()->absoluteString() : ""));
}

// pending_ is cleared before the delegate hears of the failure, so a load started from that
// callback is not cleared afterwards.
void WebView::fail(const ErrorRef& error) {
  pending_.reset();
  if (auto delegate = this->delegate()) delegate->webViewDidFailLoadWithError(*this, error);
}

// The page is live at once, but webViewDidFinishLoad comes a turn later, and only if no other load
// took the ticket and a load is still pending.
void WebView::show(const URLRequest& request, const std::string& source, std::uint64_t ticket) {
  showPage(request, source);
  later([ticket](WebView& view) {
    if (view.ticket_ != ticket || !view.pending_) return;
    view.pending_.reset();
    if (auto delegate = view.delegate()) delegate->webViewDidFinishLoad(view);
  });
}

// Dereferences the request's URL, so the request must have one. Replacing page_ discards the
// previous page and its script context.
void WebView::showPage(const URLRequest& request, const std::string& source) {
  const URL& url = *request.url();
  PageFile file = parsePageFile(source);
  page_ = std::make_unique<Page>(Page{url, request, nullptr});
  page_->scripts = std::make_unique<ScriptContext>(
      static_cast<PageHost&>(*this), PageStart{url.absoluteString(), originOf(url), file.title, file.bodyHTML}, limits_);
  // The page's own scripts run in order, as the page shown (a navigation
  // they make is the page's); one that fails does not stop the others, as
  // in a browser.
  // Their compiled code is kept for the next load of a page with the same
  // scripts.
  // They share one time budget: a page cannot take more by having more
  // scripts.
  ScriptContext& scripts = *page_->scripts;
  // One Turn around all the scripts is what makes them share one time budget.
  ScriptContext::Turn turn(scripts);
  PageScriptCache& compiled = PageScriptCache::shared();
  for (const PageScript& script : file.scripts) {
    // An inline script (no src) runs its own text; one whose src is not a plain name or cannot be
    // read is skipped without an error.
    if (script.source.empty()) {
      compiled.run(scripts, script.text);
    } else if (std::optional<std::string> text = readPageScript(url, script.source)) {
      compiled.run(scripts, *text);
    }
  }
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  return evaluateJavaScript(script).value_or("");
}

// Before any page is shown, an empty about:blank page is made so the script has a context; no
// delegate call is made for it.
std::optional<std::string> WebView::evaluateJavaScript(const std::string& script, std::string* error) {
  if (!page_) showPage(URLRequest(URL::URLWithString(kBlankPage)), "");
  return page_->scripts->evaluate(script, error);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
  loadData(Data(html.begin(), html.end()), "text/html", "utf-8", baseURL);
}

// The frame's src is resolved against the page address and asked of the delegate with the page as
// main document; a src that does not parse is refused.
bool WebView::pageFrameShouldLoad(const std::string& src) {
  if (!page_) return false;
  std::optional<URL> url = URL::URLWithString(src, page_->url);
  if (!url) return false;
  URLRequest request(url->absoluteURL());
  request.setMainDocumentURL(page_->url);
  auto delegate = this->delegate();
  return !delegate || delegate->webViewShouldStartLoadWithRequest(*this, request, WebViewNavigationType::Other);
}

std::string WebView::pageBodyHTML() const { return page_ ? page_->scripts->bodyHTML() : std::string(); }

// Only the first link whose text matches exactly is used. A javascript: href runs its code in the
// current page, percent-unescaped when that decodes; any other href is resolved against the page
// and navigated as a link click or a form submission. A match that does not parse returns false
// without trying later links.
bool WebView::tapLinkWithText(const std::string& text) {
  if (!page_) return false;
  for (const PageLink& link : pageLinks()) {
    if (link.text != text) continue;
    if (startsWithNoCase(link.href, kJavaScriptScheme)) {
      std::string code = link.href.substr(kJavaScriptScheme.size());
      stringByEvaluatingJavaScriptFromString(removingPercentEscapes(code).value_or(code));
      return true;
    }
    std::optional<URL> url = URL::URLWithString(link.href, page_->url);
    if (!url) return false;
    navigate(url->absoluteURL(),
             link.formSubmission ? WebViewNavigationType::FormSubmitted : WebViewNavigationType::LinkClicked);
    return true;
  }
  return false;
}

void WebView::pageDidAlert(const std::string& message) {
  // The alert is titled with the page's file name and has one OK button and no delegate.
  std::string title = page_ ? lastPathComponent(page_->url.path()) : std::string();
  auto alert = std::make_shared<AlertView>(title, message, std::weak_ptr<AlertViewDelegate>(), "OK");
  alert->show();
}

// Assigning location is a navigation of type Other, asked of the delegate on a later turn; an href
// that does not resolve is ignored.
void WebView::pageDidAssignLocation(const std::string& href) {
  if (!page_) return;
  if (std::optional<URL> url = URL::URLWithString(href, page_->url)) {
    navigate(url->absoluteURL(), WebViewNavigationType::Other);
  }
}

void WebView::pageDidLog(const std::string& line) {
  console_.push_back(line);
  consoleBytes_ += line.size();
  // The oldest lines are dropped until both the line count and the byte total are within limits_:
  // with a limit of 3 lines, a fourth line drops the first.
  while (console_.size() > limits_.consoleLines || consoleBytes_ > limits_.consoleBytes) {
    consoleBytes_ -= console_.front().size();
    console_.erase(console_.begin());
  }
}

std::uint64_t WebView::scriptTurnsBegun() const { return page_ ? page_->scripts->turnsBegun() : 0; }

// Gives nullopt when the markup or its text is over the measuring bounds. The text is laid out at
// the view width less both margins (never below 0) and the margins added back: text 40.2 high with
// a margin of 8 gives ceil(56.2) = 57.
std::optional<double> WebView::pageBodyHeight(const std::string& bodyHTML) {
  if (bodyHTML.size() > kMaximumMeasuredMarkup) return std::nullopt;
  TextLayoutOptions options;
  options.width = std::max(0.0, bounds().size.width - 2 * kPageBodyMargin);
  const std::string text = platform::pageText(bodyHTML);
  if (text.size() > kMaximumMeasuredText) return std::nullopt;
  const double textHeight = TextLayout::layout(text, Font::systemFontOfSize(kPageFontSize), options).size().height;
  return std::ceil(textHeight + 2 * kPageBodyMargin);
}

// The page attributes come before the base view's; "loading" shows while a load is pending, even
// with an older page still shown.
void WebView::describeForDump(DumpAttributes& attributes) const {
  if (page_) {
    attributes.emplace_back("page", lastPathComponent(page_->url.path()));
    std::string style = styleText(page_->scripts->bodyStyle());
    if (!style.empty()) attributes.emplace_back("style", style);
  }
  if (pending_) attributes.emplace_back("loading", "YES");
  View::describeForDump(attributes);
}

void WebView::describeDetailsForDump(std::vector<std::string>& lines) const {
  if (!page_) return;
  const std::string html = pageBodyHTML();
  const std::string text = platform::pageText(html);
  // Each newline-separated line of the page text becomes one "text" line: "a\n\nb" gives "a", ""
  // and "b", while a trailing newline adds no empty line.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back("text " + ScreenDump::quoted(text.substr(start, end - start)));
    start = end + 1;
  }
  // Links follow the text, each with its text and its href as written.
  for (const PageLink& link : platform::pageLinks(html)) {
    lines.push_back("link " + ScreenDump::quoted(link.text) + " -> " + link.href);
  }
}

}  // namespace talvenor::platform
