// Feeds arbitrary bytes to the strict JSON decoder under every parse option
// set; whatever parses must encode again and decode to an equal value.
#include "codec/json/json_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/json/jc_serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using talvenor::JSONDecoder;
  using talvenor::platform::Value;
  const char* bytes = reinterpret_cast<const char*>(data);
  // The first byte picks the parse options; the rest is the document.
  const unsigned options = size ? data[0] & 15u : 0u;
  if (size) {
    ++bytes;
    --size;
  }
  JSONDecoder decoder(options);
  talvenor::platform::ErrorRef error;
  const Value value = decoder.objectWithUTF8String(bytes, size, &error);
  const Value mutableValue = decoder.mutableObjectWithUTF8String(bytes, size);
  if (value.isAbsent() != (error != nullptr)) std::abort();
  if (!(value == mutableValue)) std::abort();
  if (value.isAbsent()) return 0;

  const Value text = talvenor::JCSerializer::serializeObject(
      value, 0, talvenor::JCEncodeOutputString | talvenor::IZJCEncodeOptionCollectionObj);
  if (!text.isString()) std::abort();
  const Value again = JSONDecoder().objectWithUTF8String(text.asString()->data(), text.asString()->size());
  if (!(again == value)) std::abort();
  return 0;
}
