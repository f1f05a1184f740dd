/*
 * Produces a device-wide identifier shared between applications. Each application keeps its own
 * record in its defaults and also writes a copy into one of kSlotCount named persistent
 * pasteboards. On the first read, the copies in all slots are counted, and the most common
 * identifier is used when the local record has none. The result is cached for the process;
 * valueWithError reports through `error` whether it came from the cache, matched the copies,
 * disagreed with them or was withheld because this application opted out. setOptOut rewrites the
 * record and its slot copy, then clears the cache so the next read recomputes.
 */
#include "sdk/MX/MX4PCDeviceUDID.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/digest.h"
#include "platform/security/random.h"
#include "platform/ui/pasteboard.h"

namespace talvenor {

namespace {

using platform::DictionaryRef;

// The process-wide cache of the identifier.
struct Cache {
  std::mutex mutex;
  // Set on the first read and kept until setOptOut resets it.
  std::optional<std::string> value;
};

Cache& cache() {
  static Cache shared;
  return shared;
}

// The text goes under "description" in the error's information dictionary.
platform::ErrorRef makeError(long code, const std::string& text) {
  return std::make_shared<platform::Error>(MX4PCDeviceUDID::kErrorDomain, code,
                                           platform::Dictionary::make({{"description", text}}));
}

// Slot names are kSlotPrefix followed by a number from 0 to kSlotCount - 1.
std::string slotName(int number) { return MX4PCDeviceUDID::kSlotPrefix + std::to_string(number); }

// Returns nothing when the record is null or the entry is not a string.
std::optional<std::string> textOf(const DictionaryRef& record, std::string_view key) {
  const std::string* text = record ? record->objectForKey(key).asString() : nullptr;
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// This application's UUID, stored on first use.
std::string appUIDOf(platform::UserDefaults& defaults) {
  // This same UUID is how valueFromDefaults recognises this application's slot on later runs.
  if (auto stored = defaults.stringForKey(MX4PCDeviceUDID::kAppUIDKey)) return *stored;
  std::string fresh = platform::globallyUniqueString();
  defaults.setObject(platform::Value(fresh), MX4PCDeviceUDID::kAppUIDKey);
  defaults.synchronize();
  return fresh;
}

std::string dateText(const platform::Value& date) { return date.description(); }

}  // namespace

std::string MX4PCDeviceUDID::value() { return valueWithError(nullptr); }

// The cache lock is held across the whole computation, so two first calls cannot both generate and
// write a record.
std::string MX4PCDeviceUDID::valueWithError(platform::ErrorRef* error) {
  Cache& shared = cache();
  std::lock_guard lock(shared.mutex);
  if (shared.value) {
    // A cache hit always reports kRetrieved, even if the first call found a discrepancy or an
    // opt-out.
    if (error) *error = makeError(kRetrieved, "DeviceUDID in cache from first call");
    return *shared.value;
  }
  // The opted-out string of zeros is cached like any other result.
  shared.value = valueFromDefaults(*platform::UserDefaults::standardUserDefaults(), error);
  return *shared.value;
}

void MX4PCDeviceUDID::setOptOut(bool optOut) {
  // Reading the value first makes sure a record and its slot name exist before the opt-out is
  // written into them.
  value();
  setOptOutInDefaults(*platform::UserDefaults::standardUserDefaults(), optOut);
  std::lock_guard lock(cache().mutex);
  // Clearing the cache makes the next value() run valueFromDefaults again and see the new opt-out.
  cache().value.reset();
}

void MX4PCDeviceUDID::setOptOutInDefaults(platform::UserDefaults& defaults, bool optOut) {
  const DictionaryRef stored = defaults.dictionaryForKey(kRecordKey);
  // Works on a mutable copy; with no stored record, the new record holds only the opt-out entry.
  const DictionaryRef record = stored ? stored->mutableCopy() : platform::Dictionary::make();
  if (optOut) {
    // The opt-out is marked with the current date, which a later read quotes in its error text.
    record->setObject(platform::Value(platform::Date::now()), kOptOutKey);
  } else {
    record->removeObjectForKey(kOptOutKey);
  }
  defaults.setObject(platform::Value(record), kRecordKey);
  defaults.synchronize();
  // The slot's copy says so too: a later run finds this application's
  // slot by its UUID and reads the opt-out from there.
  if (const auto name = textOf(record, kSlotKey)) {
    if (const auto board = platform::Pasteboard::pasteboardWithName(*name, false)) _setDictForPasteboard(record, board);
  }
}

std::string MX4PCDeviceUDID::valueFromDefaults(platform::UserDefaults& defaults, platform::ErrorRef* error) {
  const std::string appUID = appUIDOf(defaults);

  DictionaryRef record;
  std::optional<std::string> localValue;
  std::optional<std::string> mySlot;
  platform::Value optOutDate;
  bool optedOut = false;
  // In the stored record, the kRecordKey entry is the local identifier and kSlotKey names the slot
  // the record was copied to.
  if (const DictionaryRef stored = defaults.dictionaryForKey(kRecordKey)) {
    record = stored->mutableCopy();
    localValue = textOf(record, kRecordKey);
    mySlot = textOf(record, kSlotKey);
    optOutDate = record->objectForKey(kOptOutKey);
    optedOut = !optOutDate.isAbsent();
  }

  std::optional<std::string> availableSlot;
  std::map<std::string, int> counts;
  // Every slot is scanned: the first empty one is remembered for writing, and each filled slot's
  // identifier is counted.
  for (int number = 0; number < kSlotCount; ++number) {
    const std::string name = slotName(number);
    const auto board = platform::Pasteboard::pasteboardWithName(name, false);
    const DictionaryRef slot = board ? _getDictFromPasteboard(board) : nullptr;
    const auto slotValue = textOf(slot, kRecordKey);
    if (!slotValue) {
      if (!availableSlot) availableSlot = name;
      continue;
    }
    ++counts[*slotValue];
    if (textOf(slot, kAppUIDKey) == appUID) {
      mySlot = name;
      // A local opt-out survives only if this application's slot copy also carries it; with no
      // matching slot, the local flag stands.
      if (optedOut) optedOut = slot->containsKey(kOptOutKey);
    }
  }

  // The identifier most slots carry; of equal counts, the last of the sort.
  std::vector<std::pair<std::string, int>> byCount(counts.begin(), counts.end());
  // The map gives the pairs in identifier order and the stable sort orders them by ascending
  // count, so {"a":2, "b":2, "c":1} sorts as c, a, b and "b" wins.
  std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const std::optional<std::string> mostReliable =
      byCount.empty() ? std::nullopt : std::optional<std::string>(byCount.back().first);

  std::string result;
  bool discrepancy = false;
  bool save = false;
  // A local identifier always wins; disagreement with the copies is only reported.
  if (localValue) {
    result = *localValue;
    discrepancy = mostReliable && *mostReliable != *localValue;
  } else {
    // A record is made only when none is stored, holding the chosen identifier, this application's
    // UUID and the creation date.
    result = mostReliable ? *mostReliable : _generateFreshDeviceUDID();
    if (!record) {
      record = platform::Dictionary::make(
          {{kRecordKey, result}, {kAppUIDKey, appUID}, {kCreatedKey, platform::Value(platform::Date::now())}});
      save = true;
    }
  }

  // Writes to the first empty slot only when the application has no slot yet, or when its recorded
  // slot is that same, now empty, slot.
  if (availableSlot && (!mySlot || *availableSlot == *mySlot)) {
    const auto board = platform::Pasteboard::pasteboardWithName(*availableSlot, true);
    if (board) {
      board->setPersistent(true);
      if (record) {
        record->setObject(*availableSlot, kSlotKey);
        _setDictForPasteboard(record, board);
        save = true;
      }
    }
  }
  // Defaults are written only when the record is new or a slot copy was just written.
  if (save) {
    defaults.setObject(platform::Value(record), kRecordKey);
    defaults.synchronize();
  }

  // The opt-out check comes after saving, so the record and slot are still kept up to date.
  if (optedOut) {
    if (error) {
      *error = makeError(kOptedOut, "Application with unique id " + appUID + " is opted-out from DeviceUDID as of " +
                                        dateText(optOutDate));
    }
    // Forty zeros, the same length as a generated identifier.
    return std::string(40, '0');
  }
  if (error) {
    *error = discrepancy ? makeError(kDiscrepancy,
                                     "Found a discrepancy between stored DeviceUDID (reliable) and redundant copies; "
                                     "one of the apps on the device is most likely corrupting the DeviceUDID protocol")
                         : makeError(kRetrieved, "DeviceUDID succesfully retrieved");
  }
  return result;
}

// 16 MD5 bytes give 32 lowercase hex characters, and 8 more come from a random number, for 40 in
// all.
std::string MX4PCDeviceUDID::_generateFreshDeviceUDID() {
  const platform::Data md5 = platform::digest(platform::DigestAlgorithm::MD5, platform::globallyUniqueString());
  std::string text;
  char hex[9];
  for (std::uint8_t byte : md5) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    text += hex;
  }
  // `%08x` pads the random value to exactly 8 hex digits.
  std::snprintf(hex, sizeof hex, "%08x", platform::randomUniform(4294967295u));
  return text + hex;
}

platform::DictionaryRef MX4PCDeviceUDID::_getDictFromPasteboard(
    const std::shared_ptr<platform::Pasteboard>& pasteboard) {
  // No pasteboard, or no data of kPasteboardType, yields an empty record.
  const auto data = pasteboard ? pasteboard->dataForPasteboardType(kPasteboardType) : std::nullopt;
  const DictionaryRef record =
      data ? platform::KeyedUnarchiver::unarchiveObjectWithData(*data, platform::UnarchiveOptions{}).asDictionary()
           : nullptr;
  // Always returns a mutable dictionary; an empty one makes textOf find nothing, so the slot
  // counts as free.
  return record ? record->mutableCopy() : platform::Dictionary::make();
}

bool MX4PCDeviceUDID::_setDictForPasteboard(const platform::DictionaryRef& dictionary,
                                            const std::shared_ptr<platform::Pasteboard>& pasteboard) {
  const auto archive = platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(dictionary));
  // Returns false when archiving fails, the pasteboard is null or the write fails.
  return archive && pasteboard && pasteboard->setData(*archive, kPasteboardType);
}

}  // namespace talvenor
