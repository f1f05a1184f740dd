// A URL as an object of keyed archives, as the platform writes one: class
// "NSURL" with "NS.base" (the base URL, or the null entry) and
// "NS.relative" (the text relative to it). Classes that archive a URL
// field write ArchivedURL::value(url) and read ArchivedURL::url(value).
// Decoding it needs "NSURL" among the allowed classes (kClassName).
//
// Thread safety: immutable once made.
#pragma once

#include <optional>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class ArchivedURL final : public Object, public Archivable {
 public:
  static constexpr const char* kClassName = "NSURL";

  // Registers the class with the archive class registry (once).
  static void registerArchiveClass();
  // The value to archive for `url`: absent for none.
  static Value value(const std::optional<URL>& url);
  // The URL a decoded value holds; nullopt for anything else.
  static std::optional<URL> url(const Value& value);

  ArchivedURL() = default;
  explicit ArchivedURL(URL url) : url_(std::move(url)) {}

  std::string className() const override { return kClassName; }
  std::string description() const override { return url_ ? url_->absoluteString() : std::string(); }

  void encodeWithCoder(KeyedArchiver& coder) const override;
  bool initWithCoder(KeyedUnarchiver& coder) override;

 private:
  std::optional<URL> url_;
};

}  // namespace talvenor::platform
