// RDJsonWriter: writes Values as JSON text, compact or indented
// (humanReadable), with keys in the dictionary's own order or sorted
// (sortKeys). A failure returns no text and leaves the reason in
// errorTrace(). Objects that cannot be written may offer a substitute by
// implementing RDJsonProxy.
//
// Thread safety: one call at a time per writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codec/json/rd_json_base.h"
#include "platform/foundation/value.h"

namespace talvenor {

// Implemented by objects that stand for a value the writer can write.
class RDJsonProxy {
 public:
  virtual ~RDJsonProxy() = default;
  virtual platform::Value proxyForJson() const = 0;
};

class RDJsonWriter final : public RDJsonBase {
 public:
  RDJsonWriter() = default;

  // JSON text whose top level is an object or an array (or a proxy that
  // gives one); no text otherwise ("Not valid type for JSON").
  std::optional<std::string> stringWithObject(const platform::Value& value);
  // JSON text for a value of any kind.
  std::optional<std::string> stringWithFragment(const platform::Value& value);

  bool humanReadable() const { return humanReadable_; }
  void setHumanReadable(bool humanReadable) { humanReadable_ = humanReadable; }
  bool sortKeys() const { return sortKeys_; }
  void setSortKeys(bool sortKeys) { sortKeys_ = sortKeys; }

  // A line feed and two spaces per level of the current depth.
  std::string indent() const;

 private:
  bool appendValue(const platform::Value& value, std::string& out);
  bool appendArray(const platform::Array& array, std::string& out);
  bool appendDictionary(const platform::Dictionary& dictionary, std::string& out);
  void appendString(std::string_view text, std::string& out) const;

  bool humanReadable_ = false;
  bool sortKeys_ = false;
};

using IVOSDKRDJSONWriter = RDJsonWriter;

}  // namespace talvenor
