#include "catalogue/STTabelViewHeaderView.h"

namespace talvenor {

void STTabelViewHeaderView::refreshTodayBooks(const platform::Value&) {}

void STTabelViewHeaderView::refreshTopic(const platform::Value&) {}

}  // namespace talvenor
