/*
 * Implements the datastore's pasteboard operations, fetching the named pasteboard from
 * PimPasteboardMgr on every call instead of keeping it. Writers answer kDone or kFailed. Readers
 * cast the stored value to the type they expect, so a record of another kind reads as none. The
 * registration values live in the single instance itself.
 */
#include "sdk/PimApi/PimApiDatastore.h"

#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimOpenApiUtility.h"
#include "sdk/PimApi/PimPasteboardMgr.h"
#include "sdk/PimApi/PimPluginMetadata.h"

namespace talvenor {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = -1;

std::shared_ptr<PimArrayPasteboard> arrayBoard(const char* name) {
  return PimPasteboardMgr::instance().getArrayPasteboardByName(name);
}

std::shared_ptr<PimObjectPasteboard> objectBoard(const char* name) {
  return PimPasteboardMgr::instance().getObjectPasteboardByName(name);
}

}  // namespace

PimApiDatastore& PimApiDatastore::instance() {
  // The store is allocated once and never deleted, so the reference stays valid even during static
  // destruction. Initialization of a function-local static is thread-safe.
  static PimApiDatastore* store = new PimApiDatastore();
  return *store;
}

int PimApiDatastore::registerWithMetadata(const std::shared_ptr<PimPluginMetadata>& metadata) {
  auto board = arrayBoard(kPluginRegistryPasteboard);
  if (!metadata || !board) return kFailed;
  // A missing array counts as empty, so the record is appended.
  if (platform::ArrayRef records = board->objectArray()) {
    for (std::size_t i = 0; i < records->count(); ++i) {
      // Entries that are not PimPluginMetadata are skipped, and only the first record with a
      // matching identifier is replaced.
      auto record = records->objectAtIndex(i).asObjectOf<PimPluginMetadata>();
      if (record && record->bundleIdentifier() == metadata->bundleIdentifier()) {
        board->replaceObjectAtIndex(static_cast<long long>(i), platform::Value(metadata));
        return kDone;
      }
    }
  }
  board->addObject(platform::Value(metadata));
  return kDone;
}

int PimApiDatastore::setAdItemArray(const platform::ArrayRef& items) {
  auto board = arrayBoard(kAdItemsPasteboard);
  if (!board) return kFailed;
  // Clearing first means new items replace the old ones and are never merged with them.
  board->clear();
  if (!items) return kDone;
  for (const platform::Value& item : *items) board->addObject(item);
  return kDone;
}

platform::ArrayRef PimApiDatastore::getAdItemArray() {
  auto board = arrayBoard(kAdItemsPasteboard);
  return board ? board->objectArray() : nullptr;
}

int PimApiDatastore::setApiMessage(const std::shared_ptr<PimApiMessage>& message) {
  auto board = objectBoard(kMessagePasteboard);
  if (!board) return kFailed;
  if (!message) {
    board->clear();
    return kDone;
  }
  // A refused store maps to kFailed.
  return board->setObject(platform::Value(message)) ? kDone : kFailed;
}

std::shared_ptr<PimApiMessage> PimApiDatastore::getApiMessage() {
  auto board = objectBoard(kMessagePasteboard);
  return board ? board->object().asObjectOf<PimApiMessage>() : nullptr;
}

void PimApiDatastore::clearApiMessage() {
  if (auto board = objectBoard(kMessagePasteboard)) board->clear();
}

int PimApiDatastore::setApiLargeData(const platform::DictionaryRef& largeData) {
  auto board = objectBoard(kLargeDataPasteboard);
  if (!board) return kFailed;
  if (!largeData) {
    board->clear();
    return kDone;
  }
  const platform::Value value(largeData);
  // The destination is chosen on each call by testing whether the V2 scheme opens, so it follows
  // whether that Pim version is installed at the time of the write.
  const bool stored = isPimSupportApiGeneralPastboard() ? board->setObjectByGeneralPastboard(value)
                                                        : board->setObject(value);
  return stored ? kDone : kFailed;
}

platform::DictionaryRef PimApiDatastore::getApiLargeData() {
  auto board = objectBoard(kLargeDataPasteboard);
  // This reads only the named pasteboard, even when the write went to the general one;
  // getApiLargeDataByGeneralPastboard reads the general one.
  return board ? board->object().asDictionary() : nullptr;
}

platform::DictionaryRef PimApiDatastore::getApiLargeDataByGeneralPastboard() {
  auto board = objectBoard(kLargeDataPasteboard);
  return board ? board->objectFromGeneralPastboard().asDictionary() : nullptr;
}

void PimApiDatastore::clearApiLargeData() {
  if (auto board = objectBoard(kLargeDataPasteboard)) board->clear();
}

bool PimApiDatastore::isPimSupportApiGeneralPastboard() const {
  // The answer is whether the scheme string, made into a URL, can be opened, as PimOpenApiUtility
  // reports it.
  return PimOpenApiUtility::canOpenURL(platform::URL::URLWithString(kGeneralPasteboardScheme));
}

}  // namespace talvenor
