/*
 * Simulates browsers that fetch an address and hand non-web redirects to the application. State is
 * a shared block holding the identifier, the fetched addresses, the URLs opened and the running
 * connections. The registry handler and each BrowserFetch reach that block through weak pointers,
 * so they do nothing once the browser is gone. Each connection is kept in running until its
 * delegate ends it, and idle reports when that list is empty.
 */
#include "peerapps/web_browser.h"

#include <algorithm>

#include "platform/foundation/text.h"
#include "platform/net/url_connection.h"
#include "platform/net/url_response.h"
#include "platform/ui/application.h"
#include "platform/ui/installed_applications.h"

namespace talvenor::peerapps {

namespace {

constexpr std::string_view kAddressMarker = "url=";

bool isWebScheme(const std::string& scheme) {
  // Matches "http" and "https" regardless of case.
  return platform::caseInsensitiveCompare(scheme, "http") == 0 ||
         platform::caseInsensitiveCompare(scheme, "https") == 0;
}

}  // namespace

// Shared with the handler left in the registry and with the fetches, which
// may outlive the browser object.
struct WebBrowser::State {
  std::string bundleIdentifier;
  std::vector<std::string> fetched;
  std::vector<platform::URL> opened;
  std::vector<std::shared_ptr<platform::URLConnection>> running;
};

namespace {

// One fetch: a redirect outside the web is opened into the application;
// any answer ends it.
class BrowserFetch final : public platform::URLConnectionDelegate {
 public:
  explicit BrowserFetch(std::weak_ptr<WebBrowser::State> state) : state_(std::move(state)) {}

  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) override {
    auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
    // Only a 3xx HTTP answer is considered; other answers, and a redirect to http or https, end up
    // ignored here.
    if (!http || http->statusCode() < 300 || http->statusCode() > 399) return;
    const auto location = http->valueForHTTPHeaderField("Location");
    const auto target = location ? platform::URL::URLWithString(*location) : std::nullopt;
    if (!target || !target->scheme() || isWebScheme(*target->scheme())) return;
    auto state = state_.lock();
    if (!state) return;
    state->opened.push_back(*target);
    platform::Application::sharedApplication()->openURLFromApplication(*target, state->bundleIdentifier);
  }
  void connectionDidFinishLoading(platform::URLConnection& connection) override { end(connection); }
  void connectionDidFailWithError(platform::URLConnection& connection, const platform::ErrorRef&) override {
    end(connection);
  }

 private:
  void end(platform::URLConnection& connection) {
    auto state = state_.lock();
    if (!state) return;
    // Drops this connection from running by identity, which is what makes idle() turn true.
    std::erase_if(state->running, [&](const auto& running) { return running.get() == &connection; });
  }

  std::weak_ptr<WebBrowser::State> state_;
};

void fetch(const std::shared_ptr<WebBrowser::State>& state, const std::string& address) {
  // Every address is recorded, even one that is not fetched because it does not parse or is not
  // http(s).
  state->fetched.push_back(address);
  const auto url = platform::URL::URLWithString(address);
  if (!url || !url->scheme() || !isWebScheme(*url->scheme())) return;
  auto connection = platform::URLConnection::create(platform::URLRequest(*url), std::make_shared<BrowserFetch>(state));
  if (connection) state->running.push_back(std::move(connection));
}

}  // namespace

WebBrowser::WebBrowser(Kind kind) : kind_(kind), state_(std::make_shared<State>()) {
  state_->bundleIdentifier = kind == Kind::kNewPimBrowser   ? kNewPimBrowserIdentifier
                             : kind == Kind::kOldPimBrowser ? kOldPimBrowserIdentifier
                                                            : kSystemBrowserIdentifier;
}

WebBrowser::~WebBrowser() {
  // Cancels the fetches still running.
  for (const auto& connection : state_->running) connection->cancel();
}

void WebBrowser::install() {
  std::vector<std::string> schemes;
  switch (kind_) {
    case Kind::kNewPimBrowser:
      schemes = {"mpimbrowser"};
      break;
    case Kind::kOldPimBrowser:
      schemes = {"mvzbrowser"};
      break;
    case Kind::kSystemBrowser:
      schemes = {"http", "https"};
      break;
  }
  const bool system = kind_ == Kind::kSystemBrowser;
  std::weak_ptr<State> weakState = state_;
  platform::Application::sharedApplication()->installedApplications().install(
      state_->bundleIdentifier, schemes, [weakState, system](const platform::URL& url) {
        auto state = weakState.lock();
        if (!state) return;
        const std::string& text = url.absoluteString();
        if (system) {
          fetch(state, text);
          return;
        }
        const std::size_t at = text.find(kAddressMarker);
        if (at != std::string::npos) fetch(state, text.substr(at + kAddressMarker.size()));
      });
}

void WebBrowser::remove() {
  auto& installed = platform::Application::sharedApplication()->installedApplications();
  if (kind_ == Kind::kSystemBrowser) {
    // The system browser is reinstalled with the web schemes and no handler given here, rather
    // than uninstalled.
    installed.install(state_->bundleIdentifier, {"http", "https"});
  } else {
    installed.uninstall(state_->bundleIdentifier);
  }
}

const std::vector<std::string>& WebBrowser::fetched() const { return state_->fetched; }
const std::vector<platform::URL>& WebBrowser::opened() const { return state_->opened; }
bool WebBrowser::idle() const { return state_->running.empty(); }

}  // namespace talvenor::peerapps
