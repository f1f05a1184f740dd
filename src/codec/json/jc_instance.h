// The two name sets under which the strict JSON codec (decoder, encoder and
// parsed collections) is linked: the application's "JC" set and the
// analytics SDK's "IZJC" set. They share one implementation and differ only
// in class names, error domain, user-info keys, the hash step of the value
// cache and whether internal consistency checks are active.
//
// Thread safety: the two instances are immutable constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvenor {

struct JCInstance {
  std::string_view arrayClassName;
  std::string_view dictionaryClassName;
  std::string_view enumeratorClassName;
  std::string_view errorDomain;
  std::string_view atIndexKey;
  std::string_view lineNumberKey;
  // Active checks raise NSInternalInconsistencyException "Invalid parameter
  // not satisfying: <condition>" when an internal invariant is broken.
  bool consistencyChecks;
  // Selects the second hash step of the key cache (see jcHashStep).
  bool alternateHashStep;

  // The application's codec: JCArray, JCDictionary, "JCErrorDomain".
  static const JCInstance& first();
  // The analytics SDK's codec: IZJCArray, IZJCDictionary, "IZJCErrorDomain".
  static const JCInstance& second();

  // Raises the consistency-check exception naming the condition when the
  // checks are active and the condition does not hold.
  void check(bool condition, const char* conditionText) const;
};

// The hash of the decoder's key cache starts here.
inline constexpr std::uint32_t kJCHashSeed = 1402737925u;

// One step of the key cache's hash over byte b: hash x 33 + b for the first
// instance; ((hash x 33) + b - 29) XOR (previous hash >> 19) for the second.
inline std::uint32_t jcHashStep(bool alternate, std::uint32_t hash, std::uint8_t b) {
  if (!alternate) return hash * 33u + b;
  return ((hash * 33u) + b - 29u) ^ (hash >> 19);
}

}  // namespace talvenor
