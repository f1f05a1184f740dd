// The Tarra Chirp client's protocols: what the authorize dialog tells its
// opener (every method required), what the client tells the application
// and what a request tells its delegate (every method optional: the
// defaults do nothing, which is what a delegate that does not answer a
// message sees). The spellings are the SDK's own.
//
// Thread safety: messages arrive on the main thread.
#pragma once

#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/url_response.h"

namespace talvenor {

class TarraChirp;
class TarraChirpAuthorizeView;
class TarraChirpRequest;

class TarraChirpAuthorizeViewDelegate {
 public:
  virtual ~TarraChirpAuthorizeViewDelegate() = default;
  virtual void authorizeViewDidRecieveAuthorizationCode(TarraChirpAuthorizeView& view, const std::string& code) = 0;
  virtual void authorizeViewDidFailWithErrorInfo(TarraChirpAuthorizeView& view,
                                                 const platform::DictionaryRef& errorInfo) = 0;
  virtual void authorizeViewDidCancel(TarraChirpAuthorizeView& view) = 0;
};

class TarraChirpDelegate {
 public:
  virtual ~TarraChirpDelegate() = default;
  // A token was received, or a valid one was already held.
  virtual void tarrachirpDidLogIn(TarraChirp&) {}
  virtual void tarrachirpDidLogOut(TarraChirp&) {}
  // The user closed the dialog, or the platform answered "21330".
  virtual void tarrachirpLogInDidCancel(TarraChirp&) {}
  virtual void tarrachirpLogInDidFailWithError(TarraChirp&, const platform::ErrorRef&) {}
  // An API request was refused here for want of a valid token.
  virtual void tarrachirpAccessTokenInvalidOrExpired(TarraChirp&, const platform::ErrorRef&) {}
};

class TarraChirpRequestDelegate {
 public:
  virtual ~TarraChirpRequestDelegate() = default;
  virtual void requestDidReceiveResponse(TarraChirpRequest&, const platform::URLResponseRef&) {}
  virtual void requestDidReceiveRawData(TarraChirpRequest&, const platform::Data&) {}
  // `request` is null for a request refused before it was made (no token).
  virtual void requestDidFailWithError(TarraChirpRequest* request, const platform::ErrorRef& error) {
    (void)request;
    (void)error;
  }
  // The parsed reply, or its raw bytes when the parse gave nothing.
  virtual void requestDidFinishLoadingWithResult(TarraChirpRequest&, const platform::Value&) {}
};

}  // namespace talvenor
