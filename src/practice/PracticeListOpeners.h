// Opening the practice lists as the bank menus' pop-up entries do: the
// wrong-question or favourites list of a menu row, the results list and
// the display settings.
// Each sets the current menu name in MangerCache and slides the list in
// over the screen that opens it.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_Performance;
class VC_WrongQuestions;

// A menu row's identity as the lists keep it.
struct PracticeListRow {
  std::string title;       // "错题重做" or "我的收藏"
  std::string flag;        // the row's flag, as text
  std::string menuId;      // the row's menu id, as text
  std::string moduleName;  // the row's module name
};

// `mode` is the data mode ("talvenor" online, else a downloaded bank).
std::shared_ptr<VC_WrongQuestions> pushWrongQuestions(const std::shared_ptr<platform::ViewController>& host,
                                                      const std::string& mode, const PracticeListRow& row);
// The display settings with a swipe back, the tab bar hidden, slid in
// without the push's own swipe.
void openDisplaySettings(const std::shared_ptr<platform::ViewController>& host);
std::shared_ptr<VC_Performance> pushPerformance(const std::shared_ptr<platform::ViewController>& host,
                                                const std::string& mode, const std::string& moduleName);

}  // namespace talvenor
