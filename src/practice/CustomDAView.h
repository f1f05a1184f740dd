// CustomDAView: one section of the question screen's answer card — the
// section's card title ("<position>.<name>") over a grid of numbered
// buttons, six to a row, each coloured by its question's stored status in
// the per-user database. A tap on a button asks the delegate to open that
// question of the section.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/ui/view.h"

namespace talvenor {

namespace platform {
class Button;
}

// The receiver of a section's taps: the card title and the question's
// index in the section.
class customDAViewDelegate {
 public:
  virtual ~customDAViewDelegate() = default;
  virtual void selectQuestionWithType(const std::string& cardTitle, long index) = 0;
};

class CustomDAView final : public platform::View {
 public:
  static constexpr double kWidth = 310;
  static constexpr double kTitleHeight = 30;
  static constexpr double kCellPitch = 50;
  static constexpr double kButtonSide = 40;
  static constexpr int kButtonsPerRow = 6;

  CustomDAView();

  // Builds the section: the title, then one button per item ({"id": ...})
  // styled by the stored status of its question in the mode's table.
  void initWithDAViewWith(const std::string& cardTitle, const platform::ArrayRef& items, const std::string& mode);
  // Styles a button by a status: background picture and title colour, or
  // none of them (and no title) for a status outside 1 to 4.
  static void customButtonWithButton(platform::Button& button, const std::string& title, int status);
  void btn_questionClicked(platform::Button& button);

  const std::string& str_type() const { return str_type_; }
  // Not retained.
  void setDelegate(const std::shared_ptr<customDAViewDelegate>& delegate) { delegate_ = delegate; }
  // The height a section of `count` questions takes.
  static double heightFor(std::size_t count);

 private:
  std::string str_type_;
  std::weak_ptr<customDAViewDelegate> delegate_;
};

}  // namespace talvenor
