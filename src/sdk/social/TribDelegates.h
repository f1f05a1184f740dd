// The Tribu client's delegate protocols. Every method is optional: the
// defaults do nothing, which is what a delegate that does not answer a
// message sees. The spellings are the SDK's own.
//
// Thread safety: messages arrive on the main thread.
#pragma once

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

class TribService;

class TribLoginDelegate {
 public:
  virtual ~TribLoginDelegate() = default;
  // A login completed, or a valid token was already saved.
  virtual void tribLoginSuccess() {}
  // The saved token was deleted.
  virtual void tribLogoutSuccess() {}
  // The user closed the web authorize dialog.
  virtual void tribLoginCancelded() {}
  // The web authorize dialog received an error redirect.
  virtual void tribLoginDidFailWithError(const platform::ErrorRef&) {}
  // Declared for completeness; nothing sends it.
  virtual void tribLoginAccessTokenInvalidOrExpired(const platform::ErrorRef&) {}
};

class TribServiveDelegate {
 public:
  virtual ~TribServiveDelegate() = default;
  // The reply's "response" value: a dictionary or an array.
  virtual void tribServiceRequestSuccessWithResponse(TribService&, const platform::Value&) {}
  virtual void tribServiceRequestFailWithError(TribService&, const platform::ErrorRef&) {}
};

}  // namespace talvenor
