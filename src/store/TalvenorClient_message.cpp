// TalvenorClient's message box.
#include <memory>

#include "platform/ui/alert_view.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {
constexpr const char* kParameterErrorText = "参数有误";
constexpr const char* kParameterErrorShownText = "加载失败，请先返回上一层后再进行加载";
constexpr const char* kConfirmTitle = "确定";
}  // namespace

void TalvenorClient::showTheMessage(const std::string& text) {
  // Only the exact parameter-error text is swapped for its longer shown message; any other text,
  // including an empty one, is shown unchanged.
  const std::string shown = text == kParameterErrorText ? std::string(kParameterErrorShownText) : text;
  // The alert gets an empty title and an empty weak delegate, so no object is told when its single
  // confirm button is tapped.
  auto alert = std::make_shared<platform::AlertView>("", shown, std::weak_ptr<platform::AlertViewDelegate>(),
                                                     std::string(kConfirmTitle));
  alert->show();
}

}  // namespace talvenor
