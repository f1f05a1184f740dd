// SearchResultViewNew: the home tab's search page. For now an empty page
// that keeps the home tab as its delegate.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace talvenor {

class STBookTableViewDelegate;

class SearchResultViewNew final : public platform::View {
 public:
  explicit SearchResultViewNew(platform::Rect frame) : View(frame) {}
  void setDelegate(std::weak_ptr<STBookTableViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  std::weak_ptr<STBookTableViewDelegate> delegate_;
};

}  // namespace talvenor
