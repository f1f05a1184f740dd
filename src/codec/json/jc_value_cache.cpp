/*
 * Probes the key cache. cachedObject looks at up to four buckets on a stride taken from the token,
 * and either returns a match or stores a new string in the first empty or zero-age bucket it saw.
 * Each hit shifts a 1 into a bucket's age. Passing over a busy bucket halves its age and, through
 * age(), the ages of two pseudo-random buckets, so unused entries fall to zero and can be
 * replaced.
 */
#include "codec/json/jc_value_cache.h"

namespace talvenor {

using platform::Value;

namespace {

static_assert(JCValueCache::kLongestCachedString <= 16, "cached strings are compared as short byte runs");

}  // namespace

JCValueCache::JCValueCache() = default;

// Hash, length and type come from the small probe array; the stored bytes are read only when all
// three agree.
bool JCValueCache::matches(std::size_t bucket, const JCTokenValue& token) const {
  const Probe& probe = probes_[bucket];
  if (probe.hash != token.hash || probe.length != token.length || probe.type != token.type) return false;
  const std::string& text = *items_[bucket].object.asString();
  return jcEqualShortBytes(text.data(), token.bytes, token.length);
}

void JCValueCache::age() {
  // One LFSR step; its low ten bits pick which of the 1024 buckets has its age halved.
  prngLfsr_ = (prngLfsr_ >> 1) ^ ((prngLfsr_ & 1u) ? 2149580803u : 0u);
  ages_[prngLfsr_ & (kItemCount - 1)] >>= 1;
}

const Value* JCValueCache::cachedObject(JCTokenValue& token) {
  token.cacheItem = -1;
  if (token.type != JCValueType::String || token.length == 0 || token.length > kLongestCachedString) return nullptr;

  int place = -1;
  std::size_t bucket = token.hash & (kItemCount - 1);
  // For a 5-byte string the step is 5 + 5 + 3 = 13, so the buckets probed are h, h+13, h+26 and
  // h+39, masked to 0..1023.
  const std::size_t step = token.length + static_cast<std::size_t>(token.type) + 3;
  for (std::size_t x = 0; x < 4; ++x) {
    if (probes_[bucket].type == JCValueType::None) {
      place = static_cast<int>(bucket);
      break;
    }
    if (matches(bucket, token)) {
      // Ages go 0, 1, 3, 7 and so on, kept to the low 8 bits.
      ages_[bucket] = static_cast<std::uint8_t>(ages_[bucket] * 2 + 1);
      token.cacheItem = static_cast<int>(bucket);
      return &items_[bucket].object;
    }
    // The first zero-age bucket is only remembered; probing goes on in case a later bucket holds a
    // match.
    if (place < 0) {
      if (ages_[bucket] == 0) {
        place = static_cast<int>(bucket);
      } else {
        ages_[bucket] >>= 1;
        age();
        age();
      }
    }
    bucket = (token.hash + (x + 1) * step) & (kItemCount - 1);
  }
  // All four buckets are busy with a nonzero age: nothing is cached and cacheItem stays -1.
  if (place < 0) return nullptr;

  // No match: the value is made in the chosen bucket, replacing what was
  // there.
  Item& item = items_[static_cast<std::size_t>(place)];
  item.object = Value(std::string(reinterpret_cast<const char*>(token.bytes), token.length));
  // The key hash and pooled copy belonged to the string being replaced, so they are reset.
  item.keyHash = 0;
  item.pooledKey = nullptr;
  item.pooledIn = 0;
  Probe& probe = probes_[static_cast<std::size_t>(place)];
  probe.hash = token.hash;
  probe.length = static_cast<std::uint8_t>(token.length);
  probe.type = token.type;
  // A new entry starts at age 0, so the next miss may replace it unless it is hit first.
  ages_[static_cast<std::size_t>(place)] = 0;
  token.cacheItem = place;
  return &item.object;
}

void JCValueCache::clear() {
  for (auto& item : items_) item = Item{};
  probes_.fill(Probe{});
  ages_.fill(0);
}

}  // namespace talvenor
