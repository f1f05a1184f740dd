#include "catalogue/VC_ThridType.h"

#include "app/shell/Unity.h"
#include "platform/ui/label.h"
#include "store/TalvenorClient.h"

namespace talvenor {

void VC_ThridType::viewDidLoad() {
  view()->setBackgroundColor(Unity::getBackColor());
  auto title = platform::Label::create(platform::Rect(0, TalvenorClient::getIOS7OriginY(0), 320, 44));
  title->setTextAlignment(platform::TextAlignment::Center);
  title->setText(str_tittle);
  view()->addSubview(title);
}

}  // namespace talvenor
