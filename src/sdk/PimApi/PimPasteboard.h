// The named pasteboards the application shares with the Pim application.
// Each works on the platform's pasteboard of its name, made on demand and
// marked persistent, with the item type equal to the name.
// PimObjectPasteboard keeps one archived object (on its pasteboard or on
// the general one); PimArrayPasteboard keeps one archived PimDataArray.
//
// What lies on these pasteboards comes from other applications: it is
// decoded with the Pim SDK's allow-list and limits (PimArchiving.h), and
// an archive that is refused or damaged reads as none.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor::platform {
class Pasteboard;
}

namespace talvenor {

class PimDataArray;

class PimPasteboard {
 public:
  explicit PimPasteboard(std::string name);
  virtual ~PimPasteboard() = default;
  PimPasteboard(const PimPasteboard&) = delete;
  PimPasteboard& operator=(const PimPasteboard&) = delete;

  const std::string& name() const { return name_; }
  // Clears the item of this name on the named and on the general pasteboard.
  void clear();

 protected:
  // The platform's pasteboard of this name, made persistent; nullptr when
  // it cannot be had.
  std::shared_ptr<platform::Pasteboard> namedPasteboard() const;
  // The bytes under the item type; nullopt when absent or out of reach.
  std::optional<platform::Data> storedData() const;
  // Stores the bytes (nullopt clears); false when out of reach.
  bool store(const std::optional<platform::Data>& data);

 private:
  const std::string name_;
};

class PimObjectPasteboard final : public PimPasteboard {
 public:
  using PimPasteboard::PimPasteboard;

  // Stores the archive of `object` (none clears the item). False, with
  // nothing changed, when the object cannot be archived or the pasteboard
  // cannot be written.
  bool setObject(const platform::Value& object);
  bool setObjectByGeneralPastboard(const platform::Value& object);
  // The unarchived object; absent when the item is missing or refused.
  platform::Value object() const;
  platform::Value objectFromGeneralPastboard() const;
};

class PimArrayPasteboard final : public PimPasteboard {
 public:
  using PimPasteboard::PimPasteboard;

  // Appends the object to the stored array (a new array when none is
  // stored or it cannot be read). Ignored for none.
  void addObject(const platform::Value& object);
  // YES when an array was stored and the index was valid.
  bool removeObjectAtIndex(long long index);
  // Ignored for none, a missing or empty stored array, an invalid index.
  void replaceObjectAtIndex(long long index, const platform::Value& object);
  // The stored array's decoded objects; nullptr when nothing is stored or
  // it cannot be read.
  platform::ArrayRef objectArray() const;

 private:
  std::shared_ptr<PimDataArray> storedArray() const;
  void storeArray(const PimDataArray& array);
};

}  // namespace talvenor
