/*
 * Hands out one pasteboard object per name, creating it on the first request and keeping it in a
 * list for the rest of the process.
 */
#include "sdk/PimApi/PimPasteboardMgr.h"

namespace talvenor {

PimPasteboardMgr& PimPasteboardMgr::instance() {
  static PimPasteboardMgr* manager = new PimPasteboardMgr();  // kept until the process ends
  return *manager;
}

template <typename Kind>
std::shared_ptr<Kind> PimPasteboardMgr::boardByName(const std::string& name) {
  if (name.empty()) return nullptr;
  for (const auto& board : boards_) {
    // Names are unique in the list, so the first match decides; dynamic_pointer_cast yields
    // nullptr when the name is held by the other kind.
    if (board->name() == name) return std::dynamic_pointer_cast<Kind>(board);
  }
  auto board = std::make_shared<Kind>(name);
  boards_.push_back(board);
  return board;
}

std::shared_ptr<PimObjectPasteboard> PimPasteboardMgr::getObjectPasteboardByName(const std::string& name) {
  return boardByName<PimObjectPasteboard>(name);
}

std::shared_ptr<PimArrayPasteboard> PimPasteboardMgr::getArrayPasteboardByName(const std::string& name) {
  return boardByName<PimArrayPasteboard>(name);
}

}  // namespace talvenor
