// The single keeper of the Pim pasteboards made so far. A name is held by
// one kind of pasteboard: asking for it as the other kind gives none.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/PimApi/PimPasteboard.h"

namespace talvenor {

class PimPasteboardMgr final {
 public:
  // The single manager, made on first use and never destroyed.
  static PimPasteboardMgr& instance();

  // None for an empty name and for a name held by the other kind; else the
  // kept pasteboard of that name, or a new one, kept from now on.
  std::shared_ptr<PimObjectPasteboard> getObjectPasteboardByName(const std::string& name);
  std::shared_ptr<PimArrayPasteboard> getArrayPasteboardByName(const std::string& name);

 private:
  PimPasteboardMgr() { boards_.reserve(2); }
  template <typename Kind>
  std::shared_ptr<Kind> boardByName(const std::string& name);

  std::vector<std::shared_ptr<PimPasteboard>> boards_;
};

}  // namespace talvenor
