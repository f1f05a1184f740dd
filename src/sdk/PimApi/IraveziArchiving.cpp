/*
 * Registers the envelope and message classes with the platform archive registry and wraps keyed
 * archiving of one root object. archive and unarchive each call registerClasses first, so
 * registration happens once, lazily, before any coding. Decoding is limited to the listed class
 * names, and an unknown class name is resolved to the first registered name in its chain.
 */
#include "sdk/PimApi/IraveziArchiving.h"

#include <mutex>

#include "platform/foundation/error.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziMessageObj.h"

namespace talvenor::iravezi_archiving {

namespace {

template <typename T>
void registerKind(std::vector<std::string> superclasses) {
  platform::ArchiveClassRegistry::shared().registerArchivable<T>(T::kClassName, std::move(superclasses));
}

}  // namespace

void registerClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The message classes list the base message class before "NSObject". An unregistered message
    // subclass whose chain names the base class therefore resolves to the base class.
    const std::vector<std::string> kMessageChain = {IraveziBaseMessageObj::kClassName, "NSObject"};
    registerKind<IraveziApiReq>({"NSObject"});
    registerKind<IraveziApiResp>({"NSObject"});
    registerKind<IraveziBaseMessageObj>({"NSObject"});
    registerKind<IraveziTextMessageObjV1>(kMessageChain);
    registerKind<IraveziImageMessageObjV1>(kMessageChain);
    registerKind<IraveziAudioMessageObjV1>(kMessageChain);
    registerKind<IraveziVideoMessageV1>(kMessageChain);
    registerKind<IraveziImageAndVideoMessageObjV1>(kMessageChain);
  });
}

platform::UnarchiveOptions unarchiveOptions() {
  platform::UnarchiveOptions options;
  // These eight names are the classes decoding accepts, matching the ones registered above.
  options.allowedClasses = {IraveziApiReq::kClassName,           IraveziApiResp::kClassName,
                            IraveziBaseMessageObj::kClassName,   IraveziTextMessageObjV1::kClassName,
                            IraveziImageMessageObjV1::kClassName, IraveziAudioMessageObjV1::kClassName,
                            IraveziVideoMessageV1::kClassName,   IraveziImageAndVideoMessageObjV1::kClassName};
  return options;
}

// The first parameter is ignored. For a chain {"X", IraveziBaseMessageObj, "NSObject"} with X
// unregistered, the result is the base message class; when no name in the chain is registered the
// result is none.
std::optional<std::string> nearestKnownClass(const std::string&, const std::vector<std::string>& classes) {
  for (const std::string& name : classes) {
    if (platform::ArchiveClassRegistry::shared().find(name)) return name;
  }
  return std::nullopt;
}

std::optional<platform::Data> archive(const platform::Value& root) {
  registerClasses();
  platform::KeyedArchiver archiver;
  archiver.encodeObject(root, kRootKey);
  return archiver.finishEncoding();
}

platform::Value unarchive(std::span<const std::uint8_t> bytes) {
  registerClasses();
  auto unarchiver = platform::KeyedUnarchiver::make(bytes, unarchiveOptions());
  // Bytes that do not open as an archive give an absent Value.
  if (!unarchiver) return {};
  unarchiver->setUnknownClassResolver(nearestKnownClass);
  platform::Value root;
  // A throw during decoding and an error recorded by the unarchiver both end as an absent Value,
  // so callers only have one failure form to test.
  try {
    root = unarchiver->decodeObjectForKey(kRootKey);
  } catch (const std::exception&) {
    return {};
  }
  return unarchiver->error() ? platform::Value() : root;
}

std::int32_t decodeInt32(platform::KeyedUnarchiver& coder, std::string_view key) {
  // The cast keeps only the low 32 bits of a stored value outside the int32 range (modular under
  // C++20).
  return static_cast<std::int32_t>(coder.decodeIntegerForKey(key));
}

}  // namespace talvenor::iravezi_archiving
