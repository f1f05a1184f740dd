// The Pim scripts' keyed store of native objects: large data that a script
// refers to by key (the binary parts of a share) and later has put on the
// general pasteboard for the Pim application. Objects are grouped by class
// name; a key is the class name, "_" and a number from a per-class counter
// that never goes back ("PimApiMessage_0", "PimApiMessage_1", ...), so a
// key freed by a removal is never handed out again to replace another
// object.
//
// Offered to the scripts as the object "IraveziDataMgr" (the target's
// selectors are the operations below with one ":" per argument).
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor {

class IraveziDataMgr final : public IraveziScriptTarget {
 public:
  static constexpr const char* kPasteboardTypePrefix = "ziz.iravezi.pimapi.data";

  // The single store, made on first use and never destroyed.
  static const std::shared_ptr<IraveziDataMgr>& getInstance();

  // The object's new key; none when it cannot be archived.
  std::optional<std::string> addObjectInDataMgr(const platform::Value& object);
  // None when the key has no "_" (or only a leading one) or holds nothing.
  platform::Value objByKey(const std::string& key) const;
  // Removes the entry; YES whenever the key parses.
  bool removeKeyFromDataMgr(const std::string& key);
  // Do nothing and answer YES.
  bool removeObjectFromDataMgr(const std::string& key);
  bool removeAllObject();
  // The length of the entry's keyed archive; 0 when missing.
  std::uint64_t objSize(const std::string& key) const;
  // Puts the entry's archive on the general pasteboard under
  // kPasteboardTypePrefix followed by the key; that type, or none when the
  // entry is missing.
  std::optional<std::string> addObjectInPastboard(const std::string& key) const;

  bool respondsToSelector(std::string_view selector) const override;
  platform::Value performSelector(std::string_view selector, const std::vector<platform::Value>& arguments) override;
  std::string className() const override { return "IraveziDataMgr"; }

  IraveziDataMgr() = default;

 private:
  struct Group {
    std::map<std::string, platform::Value> entries;
    std::uint64_t nextNumber = 0;
  };
  std::map<std::string, Group, std::less<>> dataDic_;
};

}  // namespace talvenor
