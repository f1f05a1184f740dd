// TarraChirpAuthorizeView: the web authorize dialog for Tarra Chirp
// (authorization-code grant). It shows the Chirp open API's authorize page
// over https and watches the application's redirect address (and the same
// text under the Chirp OAuth base); a success redirect hands the code to
// its delegate, an error redirect the error info, the close button a
// cancel. On a tablet it covers 0.6 of the application frame. The common
// design and its lifetime: WebAuthorizeDialog.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "sdk/social/TarraChirpDelegates.h"
#include "sdk/social/WebAuthorizeDialog.h"

namespace talvenor {

class TarraChirpAuthorizeView final : public WebAuthorizeDialog {
 public:
  static constexpr const char* kCloseImage = "TarraChirp.bundle/images/close.png";

  // `authParams`: "client_id", "response_type", "redirect_uri", "display".
  static std::shared_ptr<TarraChirpAuthorizeView> create(TribQuery authParams,
                                                         std::weak_ptr<TarraChirpAuthorizeViewDelegate> delegate);

  // Held weakly.
  std::shared_ptr<TarraChirpAuthorizeViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TarraChirpAuthorizeViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  TarraChirpAuthorizeView(TribQuery authParams, std::weak_ptr<TarraChirpAuthorizeViewDelegate> delegate);

  std::string authorizePageURL() const override;
  std::vector<std::string> watchedAddresses() const override;
  void reportSuccess(const std::string& url) override;
  void reportFailure(const platform::DictionaryRef& errorInfo) override;
  void reportCancel() override;

  std::weak_ptr<TarraChirpAuthorizeViewDelegate> delegate_;
};

}  // namespace talvenor
