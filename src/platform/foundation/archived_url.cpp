/*
 * Wraps URLs for keyed archives. value() registers the class once and wraps a URL. encodeWithCoder
 * writes the base, itself wrapped the same way, and the relative text. initWithCoder rebuilds the
 * URL from those two entries and fails when either cannot be read back.
 */
#include "platform/foundation/archived_url.h"

#include <mutex>

namespace talvenor::platform {

namespace {
constexpr const char* kBaseKey = "NS.base";
constexpr const char* kRelativeKey = "NS.relative";
}  // namespace

void ArchivedURL::registerArchiveClass() {
  static std::once_flag once;
  std::call_once(once, [] { ArchiveClassRegistry::shared().registerArchivable<ArchivedURL>(kClassName); });
}

Value ArchivedURL::value(const std::optional<URL>& url) {
  if (!url) return {};
  registerArchiveClass();
  return Value(std::make_shared<ArchivedURL>(*url));
}

std::optional<URL> ArchivedURL::url(const Value& value) {
  auto archived = value.asObjectOf<ArchivedURL>();
  return archived ? archived->url_ : std::nullopt;
}

void ArchivedURL::encodeWithCoder(KeyedArchiver& coder) const {
  // An empty object writes no entries, so decoding it is refused because the relative text is
  // missing.
  if (!url_) return;
  const std::optional<URL> base = url_->baseURL();
  // A URL without a base writes the null entry; a base is written as a nested ArchivedURL, whose
  // own base is encoded the same way.
  coder.encodeObject(base ? value(*base) : Value::null(), kBaseKey);
  coder.encodeObject(Value(url_->relativeString()), kRelativeKey);
}

// A record whose text is no URL (or whose base is not one) is refused, so
// a damaged URL never turns into a different address.
bool ArchivedURL::initWithCoder(KeyedUnarchiver& coder) {
  const Value relative = coder.decodeObjectForKey(kRelativeKey);
  const std::string* text = relative.asString();
  if (!text) return false;
  const Value baseValue = coder.decodeObjectForKey(kBaseKey);
  // A missing base entry and a null base entry both mean a URL that stands alone.
  if (baseValue.isNilOrNull()) {
    url_ = URL::URLWithString(*text);
  } else {
    const std::optional<URL> base = url(baseValue);
    if (!base) return false;
    url_ = URL::URLWithString(*text, *base);
  }
  return url_.has_value();
}

}  // namespace talvenor::platform
