// The strict decoder's key cache: 1024 buckets that map the bytes of a
// short string token read as an object key to the string made from them,
// its key hash and its copy in the document's key pool, so that a
// repeated key costs one probe. Buckets age; a pseudo-random walk (an LFSR)
// halves the age of other buckets so that unused entries make room.
//
// Thread safety: none; a cache belongs to one decoder, which serves one
// parse at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

// Equality of two byte runs of at most 16 bytes, in two overlapping word
// compares: a call to the library for a short key costs more than the
// compare itself.
inline bool jcEqualShortBytes(const void* a, const void* b, std::size_t length) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  auto word = [](const unsigned char* at, auto zero) {
    decltype(zero) w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  if (length >= 8) {
    return word(x, std::uint64_t{}) == word(y, std::uint64_t{}) &&
           word(x + length - 8, std::uint64_t{}) == word(y + length - 8, std::uint64_t{});
  }
  if (length >= 4) {
    return word(x, std::uint32_t{}) == word(y, std::uint32_t{}) &&
           word(x + length - 4, std::uint32_t{}) == word(y + length - 4, std::uint32_t{});
  }
  for (std::size_t i = 0; i < length; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// Equality of two texts, the short ones without a library call.
inline bool jcEqualText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.size() <= 16 ? jcEqualShortBytes(a.data(), b.data(), a.size()) : a == b;
}

// The value types of tokens; a string's number takes part in the probe
// sequence.
enum class JCValueType : std::uint8_t { None = 0, String = 5, LongLong = 7, UnsignedLongLong = 11, Double = 13 };

// A token's value as the scanner found it.
struct JCTokenValue {
  const std::uint8_t* bytes = nullptr;  // the unescaped string bytes
  std::size_t length = 0;
  JCValueType type = JCValueType::None;
  std::uint32_t hash = 0;  // of a string the cache keeps
  union {
    long long signedValue;
    unsigned long long unsignedValue;
    double doubleValue;
  } number{};
  int cacheItem = -1;  // the bucket that produced or stored the value, or -1
};

class JCValueCache final {
 public:
  static constexpr std::size_t kItemCount = 1024;
  // Strings longer than this are not cached: the key pool and the key
  // hash a bucket remembers pay off for the short keys of replies. It is
  // also the longest string a string value holds in its own small buffer.
  static constexpr std::size_t kLongestCachedString = 15;

  JCValueCache();
  JCValueCache(const JCValueCache&) = delete;
  JCValueCache& operator=(const JCValueCache&) = delete;

  // The cached string for a string token, stored now when it was missing
  // and a bucket could take it; sets token.cacheItem. Null for an empty or
  // long string, and when no bucket could take it.
  const platform::Value* cachedObject(JCTokenValue& token);

  // The key hash remembered in a bucket, 0 when not known yet.
  std::uint32_t keyHash(int item) const { return items_[static_cast<std::size_t>(item)].keyHash; }
  void setKeyHash(int item, std::uint32_t hash) { items_[static_cast<std::size_t>(item)].keyHash = hash; }

  // The copy of a cached key in the key pool of the document numbered
  // `document`, or null when the bucket has none for that document.
  const std::string* pooledKey(int item, std::uint64_t document) const {
    const Item& i = items_[static_cast<std::size_t>(item)];
    return i.pooledIn == document ? i.pooledKey : nullptr;
  }
  void setPooledKey(int item, std::uint64_t document, const std::string* key) {
    Item& i = items_[static_cast<std::size_t>(item)];
    i.pooledKey = key;
    i.pooledIn = document;
  }

  // Forgets every cached string.
  void clear();

 private:
  // What a probe compares, kept apart from the values in a small dense
  // array so that probing touches little memory.
  struct Probe {
    std::uint32_t hash = 0;
    std::uint8_t length = 0;
    JCValueType type = JCValueType::None;  // None: empty bucket
  };
  struct Item {
    platform::Value object;
    std::uint32_t keyHash = 0;  // 0 until a dictionary needs it
    // The value's copy in a document's key pool, valid while that
    // document is decoded; documents are numbered from 1.
    const std::string* pooledKey = nullptr;
    std::uint64_t pooledIn = 0;
  };

  bool matches(std::size_t bucket, const JCTokenValue& token) const;
  void age();

  std::array<Probe, kItemCount> probes_{};
  std::array<Item, kItemCount> items_;
  std::array<std::uint8_t, kItemCount> ages_{};
  std::uint32_t prngLfsr_ = 1;
};

}  // namespace talvenor
