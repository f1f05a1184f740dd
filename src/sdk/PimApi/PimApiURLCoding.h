// The message URLs of the Pim application: a scheme, a host, a path and a
// query of key=value pairs, built and split as the Pim application writes
// and reads them. Nothing is escaped or unescaped: the peer reads the query
// as written.
//
// Thread safety: plain values and pure functions.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class PimApiURLEncoder final {
 public:
  // "<scheme>://<host><path>", then "?" and "key=value" pairs joined by
  // "&" in the dictionary's order when it holds any (values as their "%@"
  // text). nullopt when the scheme is missing or the text is no URL.
  static std::optional<platform::URL> urlWithScheme(const std::optional<std::string>& scheme,
                                                    const std::optional<std::string>& host,
                                                    const std::optional<std::string>& path,
                                                    const platform::DictionaryRef& queryItem);
};

// The message exchange's IraveziUrlDecoder reads URLs the same way but for
// its path, so it builds on this class.
class PimApiURLDecoder {
 public:
  // The URL's scheme, host and path, and its query split at "&": a piece
  // "key=value" gives the pair (split at the first "="), a piece without
  // "=" is skipped, a later key replaces an earlier one. nullptr for none.
  static std::shared_ptr<PimApiURLDecoder> decoderWithUrl(const std::optional<platform::URL>& url);

  PimApiURLDecoder();

  const std::optional<std::string>& scheme() const { return scheme_; }
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  const std::optional<std::string>& host() const { return host_; }
  void setHost(std::optional<std::string> host) { host_ = std::move(host); }
  const std::optional<std::string>& path() const { return path_; }
  void setPath(std::optional<std::string> path) { path_ = std::move(path); }
  // Key to value text; empty when the URL has no pairs.
  const platform::DictionaryRef& queryItem() const { return queryItem_; }

 protected:
  // Takes the URL's scheme, host, path and query pairs.
  void readURL(const platform::URL& url);

 private:
  std::optional<std::string> scheme_;
  std::optional<std::string> host_;
  std::optional<std::string> path_;
  platform::DictionaryRef queryItem_;
};

}  // namespace talvenor
