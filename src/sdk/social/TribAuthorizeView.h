// TribAuthorizeView: the web dialog in which a user authorizes the
// application at the Tribu OAuth pages. For now it holds what it was made
// with (the authorize parameters and the login delegate) and whether it
// is shown; the page itself comes with the web authorize dialog.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "sdk/social/TribDelegates.h"
#include "sdk/social/TribUtility.h"

namespace talvenor {

class TribAuthorizeView final {
 public:
  TribAuthorizeView(TribQuery params, std::weak_ptr<TribLoginDelegate> delegate)
      : params_(std::move(params)), delegate_(std::move(delegate)) {}

  const TribQuery& params() const { return params_; }
  std::shared_ptr<TribLoginDelegate> delegate() const { return delegate_.lock(); }
  void show() { shown_ = true; }
  bool isShown() const { return shown_; }

 private:
  TribQuery params_;
  std::weak_ptr<TribLoginDelegate> delegate_;
  bool shown_ = false;
};

}  // namespace talvenor
