// Opening the question screen on a paper or chapter as the practice menus
// do: the screen's values from the menu row, the current menu, paper and
// paper name in MangerCache, the tab bar hidden, and the screen presented
// over the application without animation (or pushed on a navigation
// controller).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_Question;

struct PaperToOpen {
  std::string questionId;
  std::string questionsType;
  std::string title;       // the menu name: str_menuType and str_fromWhere
  std::string moduleName;
  std::string issend;      // "NO" or "YES"
  std::string paperName;
};

// "NO" for the bank menus' practice modules (no hand-in), "YES" for the others.
std::string sendStateForModule(const std::string& moduleName);

// The screen with the paper's values and MangerCache set; `mode` is the
// data mode ("talvenor" online).
std::shared_ptr<VC_Question> questionScreenFor(const PaperToOpen& paper, const std::string& mode);
// Hides the tab bar and presents the screen over `host`.
void openPaperScreen(platform::ViewController& host, const PaperToOpen& paper, const std::string& mode);

}  // namespace talvenor
