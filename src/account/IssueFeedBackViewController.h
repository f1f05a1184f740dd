// IssueFeedBackViewController: the feedback form the settings tab opens
// when no reply waits. For now it holds its layout name and shows an empty
// screen; the feedback form fills it.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "app/shell/BaseViewController.h"

namespace talvenor {

class IssueFeedBackViewController : public BaseViewController {
 public:
  // "IssueFeedBackViewController" on a 640 x 1136 pixel screen,
  // "IssueFeedBackViewController-4" on any other.
  explicit IssueFeedBackViewController(std::string nibName) : nibName_(std::move(nibName)) {}
  const std::string& nibName() const { return nibName_; }

 private:
  std::string nibName_;
};

}  // namespace talvenor
