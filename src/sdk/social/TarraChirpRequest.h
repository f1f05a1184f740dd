// TarraChirpRequest: one request to the Tarra Chirp open API. The
// parameters other than images and byte data travel in the URL query (for
// POST as well); a POST's body is the parameters as multipart text, with
// a file part for each image (PNG) or byte-data value. The reply is read
// as strict JSON and handed to the delegate as a result (an error reply of
// the server included), or as error 200 when it does not parse. The HTTP
// status is not examined and nothing is retried. A request that cannot be
// sent (its address does not parse) fails with NSURLErrorBadURL on a later
// turn of the loop, and leaves its client like any finished request.
//
// The token exchange is the one request sent differently: its parameters
// (the app secret and the code among them) go as an
// "application/x-www-form-urlencoded" body with no query, so they are
// never written into an address that servers and proxies log.
//
// Lifetime: its client holds it from connect() until requestDidFinish; the
// connection holds it while loading. Destroying it cancels its connection.
// While it loads it counts as work in flight (platform::BackgroundWork), so
// a virtual clock does not run past it to its time-out.
//
// Thread safety: main thread only (the connection runs on the main loop).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/background_work.h"
#include "platform/foundation/collections.h"
#include "platform/net/url_connection.h"
#include "sdk/social/TarraChirpDelegates.h"

namespace talvenor {

class TarraChirpRequest final : public platform::URLConnectionDelegate,
                                public std::enable_shared_from_this<TarraChirpRequest> {
 public:
  static constexpr const char* kErrorDomain = "TarraChirpSDKErrorDomain";
  static constexpr long kErrorCodeParse = 200;
  static constexpr long kErrorCodeSSOParams = 202;
  // A token reply without "access_token" or "uid" (and no error code of
  // its own).
  static constexpr long kErrorCodeIncompleteTokenReply = 201;
  static constexpr const char* kIncompleteTokenReplyDescription = "The token reply lacks the token or the user id";
  static constexpr long kErrorCodeTokenExpired = 21315;
  static constexpr const char* kBoundary = "293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw";
  static constexpr double kTimeoutSeconds = 180;

  // The Chirp open API's base ("https://<host>/2/") and its OAuth base
  // ("https://<host>/2/oauth2/"), on the host of TALVENOR_CHIRP_API_HOST.
  static std::string apiBase();
  static std::string oauthBase();

  static std::shared_ptr<TarraChirpRequest> requestWithURL(std::string url, std::string httpMethod,
                                                          platform::DictionaryRef params,
                                                          std::weak_ptr<TarraChirpRequestDelegate> delegate);
  // The same with "access_token" added to a copy of the parameters.
  static std::shared_ptr<TarraChirpRequest> requestWithAccessToken(const std::string& accessToken, std::string url,
                                                                  std::string httpMethod,
                                                                  const platform::DictionaryRef& params,
                                                                  std::weak_ptr<TarraChirpRequestDelegate> delegate);

  // The URL, then "?" (no query yet) or "&", then "key=value" pairs of the
  // parameters that are neither images nor byte data, joined by "&", the
  // values percent-escaped as UTF-8 with "!*'();:@&=+$,/?%#[]" as well.
  static std::string serializeURL(const std::string& url, const platform::DictionaryRef& params,
                                  const std::string& httpMethod);
  // As TribUtility::getParamValueFromUrl.
  static std::optional<std::string> getParamValueFromUrl(std::string_view url, std::string name);

  ~TarraChirpRequest() override;

  // The client that owns it (held weakly; none for the token exchange).
  std::shared_ptr<TarraChirp> tarrachirp() const { return tarrachirp_.lock(); }
  void setTarrachirp(std::weak_ptr<TarraChirp> client) { tarrachirp_ = std::move(client); }
  const std::string& url() const { return url_; }
  const std::string& httpMethod() const { return httpMethod_; }
  const platform::DictionaryRef& params() const { return params_; }
  std::shared_ptr<TarraChirpRequestDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TarraChirpRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  // Sends the parameters as a URL-encoded form body and no query.
  void setSendsParamsAsForm(bool on) { sendsParamsAsForm_ = on; }

  // The URL request connect() sends.
  platform::URLRequest buildURLRequest() const;
  void connect();
  // Drops the received bytes and cancels the connection.
  void disconnect();

  static void appendUTF8Body(platform::Data& body, std::string_view text);
  // The multipart POST body; `hasRawData` tells whether it holds a file
  // part (and so needs its Content-Type).
  platform::Data postBodyHasRawData(bool* hasRawData) const;
  void handleResponseData(const platform::Data& data);
  // Strict JSON; error 200 when it does not parse.
  platform::Value parseJSONData(const platform::Data& data, platform::ErrorRef* error) const;
  static platform::ErrorRef errorWithCode(long code, platform::DictionaryRef userInfo);
  void failedWithError(const platform::ErrorRef& error);

  // ---- URL connection delegate ----
  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) override;
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override;
  platform::CachedURLResponseRef connectionWillCacheResponse(platform::URLConnection&,
                                                             const platform::CachedURLResponseRef&) override {
    return nullptr;
  }
  void connectionDidFinishLoading(platform::URLConnection&) override;
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) override;

 private:
  TarraChirpRequest(std::string url, std::string httpMethod, platform::DictionaryRef params,
                    std::weak_ptr<TarraChirpRequestDelegate> delegate);
  // Releases the connection and the bytes, then tells the owner.
  void finish();

  std::weak_ptr<TarraChirp> tarrachirp_;
  std::string url_;
  std::string httpMethod_;
  platform::DictionaryRef params_;
  std::weak_ptr<TarraChirpRequestDelegate> delegate_;
  bool sendsParamsAsForm_ = false;
  std::shared_ptr<platform::URLConnection> connection_;
  platform::Data responseData_;
  std::optional<platform::BackgroundWork::Scope> inFlight_;  // while connection_ loads
  bool unsendable_ = false;  // its failure is queued and not yet delivered
};

}  // namespace talvenor
