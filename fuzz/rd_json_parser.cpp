// Feeds arbitrary bytes to the recursive-descent JSON parser; whatever
// parses must write back to text that parses to an equal value.
#include "codec/json/rd_json_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codec/json/rd_json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using talvenor::platform::Value;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  talvenor::RDJsonParser parser;
  const Value value = parser.fragmentWithString(text);
  if (value.isAbsent() != parser.errorTrace().has_value()) std::abort();
  parser.objectWithString(text);
  if (value.isAbsent()) return 0;

  talvenor::RDJsonWriter writer;
  const auto written = writer.stringWithFragment(value);
  if (!written) std::abort();
  const Value again = talvenor::RDJsonParser().fragmentWithString(*written);
  if (!(again == value)) std::abort();
  writer.setHumanReadable(true);
  writer.setSortKeys(true);
  if (!writer.stringWithFragment(value)) std::abort();
  return 0;
}
