#include "platform/foundation/transliteration.h"

#include <unicode/translit.h>

#include <map>
#include <memory>
#include <mutex>

namespace talvenor::platform {

namespace {

// Building a transform compiles its rules, which is slow; each one is built
// once and kept. A transform is used under the lock, so one instance serves
// every thread.
struct TransformCache {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<icu::Transliterator>, std::less<>> byRules;
};

TransformCache& cache() {
  static TransformCache instance;
  return instance;
}

}  // namespace

std::optional<std::string> stringByApplyingTransform(std::string_view text, std::string_view transform) {
  if (transform.empty()) return std::nullopt;
  TransformCache& transforms = cache();
  std::lock_guard lock(transforms.mutex);
  auto found = transforms.byRules.find(transform);
  if (found == transforms.byRules.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> built(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(icu::StringPiece(transform.data(), transform.size())), UTRANS_FORWARD,
        status));
    if (U_FAILURE(status) || !built) return std::nullopt;
    found = transforms.byRules.emplace(std::string(transform), std::move(built)).first;
  }
  icu::UnicodeString subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  found->second->transliterate(subject);
  std::string out;
  subject.toUTF8String(out);
  return out;
}

}  // namespace talvenor::platform
