// The web dialog controllers the older Tribu client opens for its
// authorisation and widget pages: ROWebDialogViewController (a box over
// the window) and ROWebNavigationViewController (a full page). This is
// their minimal form: what their creator sets (the page URL without
// parameters, the parameters, the delegate) and the result they hand to
// the delegate; showing one makes it own itself until it closes.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/ui/view_controller.h"
#include "sdk/tribuold/ROResponse.h"
#include "sdk/tribuold/TribuDelegate.h"

namespace talvenor {

// What both web controllers carry.
class ROWebPage {
 public:
  virtual ~ROWebPage() = default;
  const std::string& serverURL() const { return serverURL_; }
  void setServerURL(std::string url) { serverURL_ = std::move(url); }
  const platform::DictionaryRef& params() const { return params_; }
  void setParams(platform::DictionaryRef params) { params_ = std::move(params); }
  std::shared_ptr<RODialogDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RODialogDelegate> delegate) { delegate_ = std::move(delegate); }
  const ROResponseRef& response() const { return response_; }
  void setResponse(ROResponseRef response) { response_ = std::move(response); }

 private:
  std::string serverURL_;
  platform::DictionaryRef params_;
  std::weak_ptr<RODialogDelegate> delegate_;
  ROResponseRef response_;
};

// A controller that owns itself from show() to close().
template <typename Self>
class ROSelfOwned {
 public:
  // The controllers of this kind shown now, oldest first.
  static std::vector<std::shared_ptr<Self>>& shownControllers() {
    static std::vector<std::shared_ptr<Self>> shown;
    return shown;
  }
  static std::shared_ptr<Self> lastShown() {
    return shownControllers().empty() ? nullptr : shownControllers().back();
  }

 protected:
  void holdSelf(std::shared_ptr<Self> self) { shownControllers().push_back(std::move(self)); }
  void releaseSelf(const Self* self) {
    auto& shown = shownControllers();
    std::erase_if(shown, [self](const std::shared_ptr<Self>& each) { return each.get() == self; });
  }
};

class ROWebDialogViewController final : public platform::ViewController,
                                        public ROWebPage,
                                        public ROSelfOwned<ROWebDialogViewController> {
 public:
  void show() { holdSelf(std::static_pointer_cast<ROWebDialogViewController>(shared_from_this())); }
  void close() { releaseSelf(this); }
};

class ROWebNavigationViewController final : public platform::ViewController,
                                            public ROWebPage,
                                            public ROSelfOwned<ROWebNavigationViewController> {
 public:
  void show() { holdSelf(std::static_pointer_cast<ROWebNavigationViewController>(shared_from_this())); }
  void close() { releaseSelf(this); }
};

}  // namespace talvenor
