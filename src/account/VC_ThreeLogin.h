// VC_ThreeLogin: signing in with a social-platform account. The login
// screen embeds one (made with plain construction, its view never loaded)
// for its Pim and Tarra Chirp buttons, and pushes a full one as a screen
// of its own. For now it holds the entry points and tells its delegate
// nothing: the platform flows are not built yet.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

namespace talvenor {

// Told when a social-platform login has finished.
class VC_ThreeLoginDelegate {
 public:
  virtual ~VC_ThreeLoginDelegate() = default;
  virtual void otherLoginFinish() = 0;
};

class VC_ThreeLogin : public platform::ViewController {
 public:
  // The screen's layout name; empty for the embedded object.
  explicit VC_ThreeLogin(std::string nibName = "");

  const std::string& nibName() const { return nibName_; }

  // Not retained.
  std::shared_ptr<VC_ThreeLoginDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<VC_ThreeLoginDelegate>& delegate) { delegate_ = delegate; }

  // The Pim and Tarra Chirp sign-in buttons.
  virtual void btn_PimLogin();
  virtual void btn_tarraLogin();

 private:
  std::string nibName_;
  std::weak_ptr<VC_ThreeLoginDelegate> delegate_;
};

}  // namespace talvenor
