/*
 * Fetches one page of service text from the administration service and shows it in a web view.
 * fetch posts the request through a new MyPost whose delegate is this object, under the loading
 * overlay. The reply callback keeps the text and loads the bundled space.html. showText later
 * passes the kept text to the page's creat function as a JSON string literal. ended removes the
 * overlay and unhooks the poster after success, refusal and failure alike; detach calls it only
 * while a post is pending. The web view is held weakly, so if the view has gone, loading or
 * showing is simply skipped.
 */
#include "account/ServiceTextFetcher.h"

#include "account/AccountForms.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "codec/json/json_codec_serializing.h"
#include "platform/foundation/bundle.h"
#include "platform/net/url_request.h"
#include "store/TalvenorClient.h"
#include "Tools/share/POAEncoding.h"

namespace talvenor {

std::shared_ptr<ServiceTextFetcher> ServiceTextFetcher::create(std::weak_ptr<platform::WebView> webView,
                                                               std::function<void()> templateFailed) {
  return std::shared_ptr<ServiceTextFetcher>(new ServiceTextFetcher(std::move(webView), std::move(templateFailed)));
}

ServiceTextFetcher::ServiceTextFetcher(std::weak_ptr<platform::WebView> webView, std::function<void()> templateFailed)
    : webView_(std::move(webView)), templateFailed_(std::move(templateFailed)) {}

void ServiceTextFetcher::fetch(const std::string& type) {
  TalvenorClientOverlays::addLoadingView(nullptr, kOverlayTag);
  // Unhooks any earlier post so its late reply no longer reaches this object; only the newest post
  // answers.
  if (poster_) poster_->setDelegate(nullptr);
  poster_ = MyPost::create();
  // shared_from_this needs the object to be owned by a shared_ptr, which create provides because
  // the constructor is private.
  poster_->setDelegate(shared_from_this());
  poster_->postByValueToServerWithRequestURL(adminURL("Question/serviceTerms"),
                                             platform::Dictionary::make({{"type", platform::Value(type)}}), kFlag);
}

void ServiceTextFetcher::getDataWithPostFromServer(const std::optional<std::string>& reply, int) {
  // A missing reply parses as an empty Value, so the field lookups below find nothing and the
  // refusal branch runs.
  const platform::Value parsed = reply ? JSONCodecValue(*reply) : platform::Value();
  const platform::Value content = replyField(replyField(parsed, "data"), "content");
  // A status of one is not enough on its own: data.content must also be a string.
  if (replyStatusIsOne(parsed) && content.asString()) {
    text_ = *content.asString();
    auto page = platform::Bundle::mainBundle()->pathForResource("space", "html");
    auto webView = webView_.lock();
    if (page && webView) {
      webView->loadRequest(platform::URLRequest(platform::URL::fileURLWithPath(*page)));
    } else if (templateFailed_) {
      templateFailed_();
    }
  } else {
    TalvenorClient::showTheMessage(replyInfo(parsed));
  }
  // Runs on success and on refusal, so the overlay goes and isPending turns false either way.
  ended();
}

void ServiceTextFetcher::getDataWithPostFromServerFailed(int) {
  ended();
  TalvenorClient::showTheMessage("网络请求超时，请检查网络....");
}

void ServiceTextFetcher::showText() {
  auto webView = webView_.lock();
  // If the text cannot be encoded as a literal, no script is evaluated.
  const std::optional<std::string> literal = JSONString(text_);
  if (webView && literal) webView->stringByEvaluatingJavaScriptFromString("creat(" + *literal + ");");
}

void ServiceTextFetcher::ended() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kOverlayTag);
  if (poster_) poster_->setDelegate(nullptr);
  poster_.reset();
}

void ServiceTextFetcher::detach() {
  if (poster_) ended();
}

}  // namespace talvenor
