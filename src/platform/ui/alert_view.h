// Alerts and action sheets. Nothing is drawn: a shown alert or sheet is
// recorded in the application's PresentedAlerts, where tests and the runner
// read its title, message and buttons and press one; the press reaches the
// delegate (clickedButtonAtIndex, then willDismiss and didDismiss) and the
// prompt goes away. A shown prompt keeps itself alive until dismissed; its
// delegate is held weakly.
//
// Button indices follow the platform: an alert's cancel button comes
// first, then the others in order; a sheet lists its destructive button
// first, then the others, and its cancel button last.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/text_field.h"

namespace talvenor::platform {

class AlertView;
class ActionSheet;
class View;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView&, long buttonIndex) { (void)buttonIndex; }
  virtual void alertViewCancel(AlertView&) {}
  virtual void willPresentAlertView(AlertView&) {}
  virtual void didPresentAlertView(AlertView&) {}
  virtual void alertViewWillDismissWithButtonIndex(AlertView&, long buttonIndex) { (void)buttonIndex; }
  virtual void alertViewDidDismissWithButtonIndex(AlertView&, long buttonIndex) { (void)buttonIndex; }
  virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) { return true; }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView final : public Object, public PresentedPrompt {
 public:
  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  Value userInfo() const { return userInfo_; }
  void setUserInfo(Value v) { userInfo_ = std::move(v); }

  long addButtonWithTitle(const std::string& title);
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(long index) { cancelIndex_ = index; }
  long firstOtherButtonIndex() const;

  AlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(AlertViewStyle style);
  // The text fields of the input styles (0: text or login, 1: password);
  // nullptr for others.
  std::shared_ptr<TextField> textFieldAtIndex(long index) const;

  void show();
  bool isVisible() const { return visible_; }
  // Dismisses as if in code: no clickedButtonAtIndex.
  void dismissWithClickedButtonIndex(long index, bool animated);

  // PresentedPrompt
  std::string kind() const override { return "alert"; }
  std::string promptTitle() const override { return title_; }
  std::string promptMessage() const override { return message_; }
  std::vector<std::string> promptButtonTitles() const override { return buttons_; }
  void pressButtonAtIndex(long index) override;

  std::string className() const override { return "AlertView"; }

 private:
  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::vector<std::shared_ptr<TextField>> fields_;
  int tag_ = 0;
  Value userInfo_;
  bool visible_ = false;
};

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet&, long buttonIndex) { (void)buttonIndex; }
  virtual void actionSheetCancel(ActionSheet&) {}
  virtual void willPresentActionSheet(ActionSheet&) {}
  virtual void didPresentActionSheet(ActionSheet&) {}
  virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, long buttonIndex) { (void)buttonIndex; }
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, long buttonIndex) { (void)buttonIndex; }
};

class ActionSheet final : public Object, public PresentedPrompt {
 public:
  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  long addButtonWithTitle(const std::string& title);
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(long index) { cancelIndex_ = index; }
  long destructiveButtonIndex() const { return destructiveIndex_; }
  long firstOtherButtonIndex() const;

  // Shows the sheet over a view (which view does not matter headless).
  void showInView(const std::shared_ptr<View>& view);
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndex(long index, bool animated);

  // PresentedPrompt
  std::string kind() const override { return "action sheet"; }
  std::string promptTitle() const override { return title_; }
  std::string promptMessage() const override { return {}; }
  std::vector<std::string> promptButtonTitles() const override { return buttons_; }
  void pressButtonAtIndex(long index) override;

  std::string className() const override { return "ActionSheet"; }

 private:
  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
  long destructiveIndex_ = -1;
  int tag_ = 0;
  bool visible_ = false;
};

}  // namespace talvenor::platform
