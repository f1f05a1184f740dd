/*
 * Implements alerts and action sheets with nothing drawn. Button titles sit in one vector whose
 * order is fixed at construction, and the cancel and destructive positions are stored as indices,
 * -1 meaning none. Showing a prompt records it in the application's PresentedAlerts, which holds
 * the strong reference. Pressing a button calls the delegate's clicked method, then dismisses
 * through will-dismiss and did-dismiss, and the prompt leaves the record. The delegate is weak and
 * locked again before each callback, so a delegate that goes away partway through only silences
 * the later callbacks. The visible flag makes repeated show or dismiss calls do nothing.
 */
#include "platform/ui/alert_view.h"

#include "platform/ui/application.h"

namespace talvenor::platform {

namespace {
// Goes through sharedApplication, which creates the Application when none exists yet, so a prompt
// shown before launch is still recorded.
PresentedAlerts& record() { return Application::sharedApplication()->presentedAlerts(); }
}  // namespace

// ---- Alert view ----

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  // A cancel title takes index 0 and the others follow it: cancel "No" with others {"Yes","Later"}
  // gives No=0, Yes=1, Later=2. Without a cancel title, cancelIndex_ stays -1 and the others start
  // at 0.
  if (cancelButtonTitle) {
    cancelIndex_ = 0;
    buttons_.push_back(*cancelButtonTitle);
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

long AlertView::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  // Returns the new button's index, which is always the last one, after any cancel button.
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(long index) const {
  // An index out of range gives an empty title instead of failing.
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<std::size_t>(index)];
}

long AlertView::firstOtherButtonIndex() const {
  // Scans for the first index that is not the cancel index, so a later setCancelButtonIndex is
  // honoured. With cancel at 0 and three buttons the answer is 1; with a cancel button alone it is
  // -1.
  for (long i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) return i;
  }
  return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
  style_ = style;
  // Each call builds new fields, so text typed into the previous ones is lost.
  fields_.clear();
  auto field = [](bool secure) {
    auto f = std::make_shared<TextField>(Rect(0, 0, 260, 29));
    f->setSecureTextEntry(secure);
    return f;
  };
  switch (style) {
    case AlertViewStyle::PlainTextInput:
      fields_.push_back(field(false));
      break;
    case AlertViewStyle::SecureTextInput:
      fields_.push_back(field(true));
      break;
    case AlertViewStyle::LoginAndPasswordInput:
      fields_.push_back(field(false));
      // The login field comes first and the password field second, matching the indices
      // textFieldAtIndex documents.
      fields_.push_back(field(true));
      break;
    case AlertViewStyle::Default:
      break;
  }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) const {
  if (index < 0 || index >= static_cast<long>(fields_.size())) return nullptr;
  return fields_[static_cast<std::size_t>(index)];
}

void AlertView::show() {
  if (visible_) return;
  // Holds a strong reference while the delegate runs, so the prompt survives callbacks that drop
  // their own reference.
  auto keep = std::static_pointer_cast<AlertView>(shared_from_this());
  if (auto d = delegate_.lock()) d->willPresentAlertView(*this);
  // Set between the two callbacks: willPresent sees isVisible() false and didPresent sees it true.
  visible_ = true;
  record().add(keep);
  if (auto d = delegate_.lock()) d->didPresentAlertView(*this);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
  visible_ = false;
  // Removing the prompt from the record can release its last outside owner; keep holds it until
  // didDismiss has run.
  record().remove(this);
  if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

void AlertView::pressButtonAtIndex(long index) {
  // Presses on a hidden prompt or on a nonexistent button are ignored, so the delegate only ever
  // hears of real buttons.
  if (!visible_ || index < 0 || index >= numberOfButtons()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
  // Runs after the clicked callback, which gives the order clicked, willDismiss, didDismiss with
  // the same index.
  dismissWithClickedButtonIndex(index, true);
}

// ---- Action sheet ----

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
  // A destructive button takes index 0. Destructive "Delete", others {"Copy"} and cancel "Cancel"
  // give Delete=0, Copy=1, Cancel=2.
  if (destructiveButtonTitle) {
    destructiveIndex_ = 0;
    buttons_.push_back(*destructiveButtonTitle);
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
  if (cancelButtonTitle) {
    // Read before the push, so it is the index the cancel button is about to occupy, which is the
    // last one.
    cancelIndex_ = numberOfButtons();
    buttons_.push_back(*cancelButtonTitle);
  }
}

long ActionSheet::addButtonWithTitle(const std::string& title) {
  // A button added later lands after the cancel button; cancelIndex_ does not move.
  buttons_.push_back(title);
  return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<std::size_t>(index)];
}

long ActionSheet::firstOtherButtonIndex() const {
  for (long i = 0; i < numberOfButtons(); ++i) {
    // Skips both the cancel and the destructive index. For Delete/Copy/Cancel the result is 1.
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  }
  return -1;
}

void ActionSheet::showInView(const std::shared_ptr<View>&) {
  if (visible_) return;
  auto keep = std::static_pointer_cast<ActionSheet>(shared_from_this());
  if (auto d = delegate_.lock()) d->willPresentActionSheet(*this);
  visible_ = true;
  record().add(keep);
  if (auto d = delegate_.lock()) d->didPresentActionSheet(*this);
}

void ActionSheet::dismissWithClickedButtonIndex(long index, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
  visible_ = false;
  record().remove(this);
  if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

void ActionSheet::pressButtonAtIndex(long index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

}  // namespace talvenor::platform
