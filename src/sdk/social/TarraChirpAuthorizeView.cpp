/*
 * Specializes the web authorize dialog for Tarra Chirp's code grant. It builds the authorize page
 * address from the query parameters on the OAuth base, names the redirect addresses the dialog
 * watches, and turns the dialog's success, failure and cancel reports into calls on the weakly
 * held delegate. Each report is dropped silently if the delegate is gone.
 */
#include "sdk/social/TarraChirpAuthorizeView.h"

#include "sdk/social/TarraChirpRequest.h"

namespace talvenor {

TarraChirpAuthorizeView::TarraChirpAuthorizeView(TribQuery authParams,
                                                 std::weak_ptr<TarraChirpAuthorizeViewDelegate> delegate)
    : WebAuthorizeDialog(Design{kCloseImage, "code", true}, std::move(authParams)), delegate_(std::move(delegate)) {}

std::shared_ptr<TarraChirpAuthorizeView> TarraChirpAuthorizeView::create(
    TribQuery authParams, std::weak_ptr<TarraChirpAuthorizeViewDelegate> delegate) {
  std::shared_ptr<TarraChirpAuthorizeView> view(
      new TarraChirpAuthorizeView(std::move(authParams), std::move(delegate)));
  // create is the only way in, because the constructor is private, so init() always runs on a view
  // that a shared_ptr already owns.
  view->init();
  return view;
}

std::string TarraChirpAuthorizeView::authorizePageURL() const {
  auto params = platform::Dictionary::make();
  for (const auto& [key, value] : authParams()) params->setObject(value, key);
  return TarraChirpRequest::serializeURL(TarraChirpRequest::oauthBase() + "authorize", params, "GET");
}

std::vector<std::string> TarraChirpAuthorizeView::watchedAddresses() const {
  // Without a redirect address there is nothing to watch (the second
  // address would be the OAuth base itself).
  if (appRedirectURI().empty()) return {};
  return {appRedirectURI(), TarraChirpRequest::oauthBase() + appRedirectURI()};
}

void TarraChirpAuthorizeView::reportSuccess(const std::string& url) {
  const auto code = TarraChirpRequest::getParamValueFromUrl(url, "code");
  // A redirect without a "code" parameter still reports success, with an empty code.
  if (const auto target = delegate()) target->authorizeViewDidRecieveAuthorizationCode(*this, code.value_or(""));
}

void TarraChirpAuthorizeView::reportFailure(const platform::DictionaryRef& errorInfo) {
  if (const auto target = delegate()) target->authorizeViewDidFailWithErrorInfo(*this, errorInfo);
}

void TarraChirpAuthorizeView::reportCancel() {
  if (const auto target = delegate()) target->authorizeViewDidCancel(*this);
}

}  // namespace talvenor
