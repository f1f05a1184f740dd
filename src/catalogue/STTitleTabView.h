// STTitleTabView: the home tab's title strip of five buttons (recommended,
// newest, popular, all categories, search; indices 0 to 4) with a marker
// view (tag 657) over the selected one. A tapped button selects itself and
// tells the delegate the tab number (index + 1); a selection sent with the
// index as text is silent, and one for the index already selected does
// nothing.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <variant>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr int kTitleTabMarkerTag = 657;
inline constexpr int kTitleTabCount = 5;

class STTitleTabViewDelegate {
 public:
  virtual ~STTitleTabViewDelegate() = default;
  // Tab number 1 to 5.
  virtual void titleTabSeleteIndex(int index) = 0;
  virtual void searchPressed() {}
};

class STTitleTabView final : public platform::View {
 public:
  // A button's sender: the tapped button, or the index as text (silent).
  using Sender = std::variant<platform::Button*, std::string>;

  static std::shared_ptr<STTitleTabView> create(platform::Rect frame);
  explicit STTitleTabView(platform::Rect frame) : View(frame) {}

  void recommendBtnPressed(const Sender& sender) { select(0, sender); }
  void newdateBtnPressed(const Sender& sender) { select(1, sender); }
  void humanBtnPressed(const Sender& sender) { select(2, sender); }
  void allClassifyBtnPressed(const Sender& sender) { select(3, sender); }
  void searchBtnPressed(const Sender& sender) { select(4, sender); }

  void setDelegate(std::shared_ptr<STTitleTabViewDelegate> delegate) { delegate_ = std::move(delegate); }
  int currIndex() const { return currIndex_; }
  const std::shared_ptr<platform::Button>& button(int index) const { return buttons_[index]; }
  std::shared_ptr<platform::Button> recommendBtn() const { return buttons_[0]; }
  std::shared_ptr<platform::Button> searchBtn() const { return buttons_[4]; }

 private:
  void build();
  void select(int index, const Sender& sender);
  void mark(int index);

  std::array<std::shared_ptr<platform::Button>, kTitleTabCount> buttons_;
  std::shared_ptr<platform::View> marker_;
  // Held weakly: the home tab owns the strip (a strong reference would
  // make a cycle).
  std::weak_ptr<STTitleTabViewDelegate> delegate_;
  int currIndex_ = 0;
};

}  // namespace talvenor
