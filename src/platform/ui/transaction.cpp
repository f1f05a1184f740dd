/*
 * Keeps a stack of open transactions whose settings may each be unset, so nested begin and commit
 * pairs scope the animation duration and the disable-actions flag. Getters search from the
 * innermost transaction outward and fall back to the defaults. Setters write only the innermost
 * transaction and do nothing when none is open.
 */
#include "platform/ui/transaction.h"

#include <optional>
#include <vector>

namespace talvenor::platform {

namespace {

struct Settings {
  std::optional<double> duration;
  std::optional<bool> disableActions;
};

// Open transactions, innermost last. Main thread only.
std::vector<Settings>& openTransactions() {
  static std::vector<Settings> open;
  return open;
}

}  // namespace

void Transaction::begin() { openTransactions().emplace_back(); }

void Transaction::commit() {
  if (!openTransactions().empty()) openTransactions().pop_back();
}

double Transaction::animationDuration() {
  auto& open = openTransactions();
  // If the outer transaction sets 1.0 and the inner one sets nothing, the inner one reads 1.0.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (it->duration) return *it->duration;
  }
  return kDefaultTransactionDuration;
}

void Transaction::setAnimationDuration(double seconds) {
  if (!openTransactions().empty()) openTransactions().back().duration = seconds;
}

bool Transaction::disableActions() {
  auto& open = openTransactions();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (it->disableActions) return *it->disableActions;
  }
  return false;
}

void Transaction::setDisableActions(bool disable) {
  if (!openTransactions().empty()) openTransactions().back().disableActions = disable;
}

}  // namespace talvenor::platform
