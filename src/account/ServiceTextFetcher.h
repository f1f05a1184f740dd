// ServiceTextFetcher: what the about, help and terms pages share. It asks
// the administration service for one page text ("Question/serviceTerms"
// with the page's type) under the loading overlay with tag 11, keeps the
// text of a successful reply, loads the bundle page "space.html" into the
// page's web view, and, once the page has loaded, hands the text to the
// page's `creat` as a JSON string literal: the text is data, whatever
// quotes, backslashes, line breaks or markup it holds, and no script in it
// runs.
//
// A refusal shows the reply's "info"; a transport failure a fixed message.
// Either way the overlay goes and the post is detached. detach() drops a
// pending post (its late reply is ignored) and its overlay.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/MyPost.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class ServiceTextFetcher final : public getDataWithPostDelegate,
                                 public std::enable_shared_from_this<ServiceTextFetcher> {
 public:
  static constexpr int kOverlayTag = 11;
  static constexpr int kFlag = 1;

  // `templateFailed` runs when the bundle page cannot be found.
  static std::shared_ptr<ServiceTextFetcher> create(std::weak_ptr<platform::WebView> webView,
                                                    std::function<void()> templateFailed = {});

  // Posts the request for the text of `type` ("1" about, "2" help, "3" terms).
  void fetch(const std::string& type);
  // The text of the last successful reply (str_item).
  const std::string& text() const { return text_; }
  // Shows the text in the loaded page: "creat(<text as a string literal>);".
  void showText();
  bool isPending() const { return poster_ != nullptr; }
  void detach();

  void getDataWithPostFromServer(const std::optional<std::string>& reply, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;

 private:
  ServiceTextFetcher(std::weak_ptr<platform::WebView> webView, std::function<void()> templateFailed);
  void ended();

  std::weak_ptr<platform::WebView> webView_;
  std::function<void()> templateFailed_;
  std::shared_ptr<MyPost> poster_;
  std::string text_;
};

}  // namespace talvenor
