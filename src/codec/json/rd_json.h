// RDJSON: the facade that owns one recursive-descent parser and one writer
// and forwards to them. On failure an operation copies the worker's error
// trace into its own and hands the trace's last (outermost) record to the
// error out-parameter; on success it touches neither.
//
// TribJson is the parse-only facade of the Tribu SDK; IVOSDKRDJSON is the
// Pim SDK's name for RDJSON. All share one error domain and one behaviour.
//
// Thread safety: one call at a time per facade.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codec/json/rd_json_base.h"
#include "codec/json/rd_json_parser.h"
#include "codec/json/rd_json_writer.h"
#include "platform/foundation/value.h"

namespace talvenor {

class RDJSON final : public RDJsonBase {
 public:
  RDJSON() = default;

  platform::Value objectWithString(std::optional<std::string_view> text, platform::ErrorRef* error = nullptr);
  platform::Value fragmentWithString(std::optional<std::string_view> text, platform::ErrorRef* error = nullptr);
  // fragmentWithString when allowScalar, else objectWithString.
  platform::Value objectWithString(std::optional<std::string_view> text, bool allowScalar, platform::ErrorRef* error);

  std::optional<std::string> stringWithObject(const platform::Value& value, platform::ErrorRef* error = nullptr);
  std::optional<std::string> stringWithFragment(const platform::Value& value, platform::ErrorRef* error = nullptr);
  std::optional<std::string> stringWithObject(const platform::Value& value, bool allowScalar,
                                              platform::ErrorRef* error);

  // The parser's limit; setting it sets the limit of parser and writer.
  unsigned maxDepth() const { return parser_.maxDepth(); }
  void setMaxDepth(unsigned maxDepth);
  bool humanReadable() const { return writer_.humanReadable(); }
  void setHumanReadable(bool humanReadable) { writer_.setHumanReadable(humanReadable); }
  bool sortKeys() const { return writer_.sortKeys(); }
  void setSortKeys(bool sortKeys) { writer_.setSortKeys(sortKeys); }

 private:
  // Takes the worker's trace after a failure.
  void failedWith(const RDJsonBase& worker, platform::ErrorRef* error);

  RDJsonWriter writer_;
  RDJsonParser parser_;
};

using IVOSDKRDJSON = RDJSON;

// The Tribu SDK's facade: the parse operations of RDJSON only.
class TribJson final : public RDJsonBase {
 public:
  TribJson() = default;

  platform::Value objectWithString(std::optional<std::string_view> text, platform::ErrorRef* error = nullptr);
  platform::Value fragmentWithString(std::optional<std::string_view> text, platform::ErrorRef* error = nullptr);
  platform::Value objectWithString(std::optional<std::string_view> text, bool allowScalar, platform::ErrorRef* error);
  // The parser's limit.
  unsigned maxDepth() const { return parser_.maxDepth(); }

 private:
  RDJsonParser parser_;
};

}  // namespace talvenor
