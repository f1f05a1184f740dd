// Fetches a remote (http or https) page's text for a web view with a URL
// connection on the main loop. Each redirect of the main frame is put to
// `allowRedirect`; a refused one ends the fetch with the web-view error
// domain's code 102 ("Frame load interrupted"), as the phone's web view
// reports it. The text is read up to kMaximumPageBytes and made valid
// UTF-8; a longer page fails with NSURLErrorDataLengthExceedsMaximum.
//
// While the connection loads the fetch counts as work in flight
// (BackgroundWork), so under a virtual clock the idle main loop does not
// run time on past the request's time-out while the page is on its way.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/background_work.h"
#include "platform/foundation/error.h"
#include "platform/net/url_connection.h"
#include "platform/ui/web_view.h"

namespace talvenor::platform {

class WebPageFetch final : public URLConnectionDelegate, public std::enable_shared_from_this<WebPageFetch> {
 public:
  // Whether the main frame may go on to the redirected request.
  using AllowRedirect = std::function<bool(const URLRequest& request)>;
  // The text and the final address, or the error.
  using Done = std::function<void(std::optional<std::string> text, const URL& finalURL, const ErrorRef& error)>;

  // Starts fetching; nullptr when the request cannot be loaded. `done` is
  // called once, on a later turn, unless the fetch is cancelled first.
  static std::shared_ptr<WebPageFetch> start(const URLRequest& request, AllowRedirect allowRedirect, Done done);
  // Stops without calling `done`.
  void cancel();

  std::optional<URLRequest> connectionWillSendRequest(URLConnection& connection, const URLRequest& request,
                                                      const URLResponseRef& redirectResponse) override;
  void connectionDidReceiveResponse(URLConnection&, const URLResponseRef& response) override;
  void connectionDidReceiveData(URLConnection& connection, const Data& data) override;
  void connectionDidFinishLoading(URLConnection&) override;
  void connectionDidFailWithError(URLConnection&, const ErrorRef& error) override;

  WebPageFetch(AllowRedirect allowRedirect, Done done, URL url)
      : allowRedirect_(std::move(allowRedirect)), done_(std::move(done)), url_(std::move(url)) {}

 private:
  void finish(std::optional<std::string> text, const ErrorRef& error);

  AllowRedirect allowRedirect_;
  Done done_;
  URL url_;  // the address the page comes from, after redirects
  std::string body_;
  std::shared_ptr<URLConnection> connection_;
  std::optional<BackgroundWork::Scope> loading_;  // while connection_ loads
};

}  // namespace talvenor::platform
