/*
 * Keeps shown prompts oldest first, with the last one in front, plus a history that only grows;
 * add and remove notify the change handler, and pressButton matches a title on the front prompt.
 */
#include "platform/ui/presented_alerts.h"

#include <algorithm>

namespace talvenor::platform {

bool PresentedAlerts::pressButton(const std::string& title) {
  auto prompt = front();
  if (!prompt) return false;
  auto titles = prompt->promptButtonTitles();
  auto it = std::find(titles.begin(), titles.end(), title);
  if (it == titles.end()) return false;
  // When titles repeat, the first match gives the index.
  prompt->pressButtonAtIndex(it - titles.begin());
  return true;
}

bool PresentedAlerts::hasAlert() const {
  return std::any_of(prompts_.begin(), prompts_.end(), [](auto& p) { return p->kind() == "alert"; });
}

void PresentedAlerts::add(const std::shared_ptr<PresentedPrompt>& prompt) {
  // Adding a prompt again moves it to the front rather than listing it twice; history records it a
  // second time.
  erase(prompt.get());
  prompts_.push_back(prompt);
  history_.push_back(prompt);
  if (changed_) changed_();
}

void PresentedAlerts::remove(const PresentedPrompt* prompt) {
  erase(prompt);
  if (changed_) changed_();
}

void PresentedAlerts::erase(const PresentedPrompt* prompt) {
  prompts_.erase(std::remove_if(prompts_.begin(), prompts_.end(), [&](auto& p) { return p.get() == prompt; }),
                 prompts_.end());
}

}  // namespace talvenor::platform
