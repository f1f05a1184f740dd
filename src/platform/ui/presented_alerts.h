// The record of alerts and action sheets on screen, where tests and the
// runner read them and press their buttons, as a user would.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvenor::platform {

// What the record knows of a shown alert or action sheet.
class PresentedPrompt {
 public:
  virtual ~PresentedPrompt() = default;
  virtual std::string kind() const = 0;  // "alert" or "action sheet"
  virtual std::string promptTitle() const = 0;
  virtual std::string promptMessage() const = 0;
  // Button titles in index order.
  virtual std::vector<std::string> promptButtonTitles() const = 0;
  // Presses a button: the delegate hears of it and the prompt goes away.
  virtual void pressButtonAtIndex(long index) = 0;
};

class PresentedAlerts final {
 public:
  // Shown prompts, oldest first; the last one is in front.
  const std::vector<std::shared_ptr<PresentedPrompt>>& prompts() const { return prompts_; }
  std::shared_ptr<PresentedPrompt> front() const { return prompts_.empty() ? nullptr : prompts_.back(); }
  // Presses the button with that title on the front prompt; false when there
  // is no prompt or no such button.
  bool pressButton(const std::string& title);
  // Every prompt ever shown, in order (for tests that check what was said).
  const std::vector<std::shared_ptr<PresentedPrompt>>& history() const { return history_; }

  // Whether an alert (not an action sheet) is on screen.
  bool hasAlert() const;

  // Called by the prompts as they show and go.
  void add(const std::shared_ptr<PresentedPrompt>& prompt);
  void remove(const PresentedPrompt* prompt);
  // Called after every add and remove (the application shows its alert
  // overlay window from here).
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void erase(const PresentedPrompt* prompt);

  std::function<void()> changed_;
  std::vector<std::shared_ptr<PresentedPrompt>> prompts_;
  std::vector<std::shared_ptr<PresentedPrompt>> history_;
};

}  // namespace talvenor::platform
