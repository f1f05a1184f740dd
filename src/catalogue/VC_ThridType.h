// VC_ThridType: a bank's detail page, opened with the bank's id and name.
// For now it shows the name only.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_ThridType final : public platform::ViewController {
 public:
  void viewDidLoad() override;

  std::string str_questionID;  // the bank's id
  std::string str_tittle;      // the bank's name
};

}  // namespace talvenor
