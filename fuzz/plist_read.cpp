// Feeds arbitrary bytes to the property-list reader: it must answer a value
// or an error, never crash, hang or read out of bounds. A value that comes
// back must also write out again.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/property_list.h"

using namespace talvenor::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
  Data data(bytes, bytes + length);
  ErrorRef error;
  PropertyListFormat format{};
  Value value = PropertyListSerialization::propertyListWithData(data, PropertyListMutability::MutableContainers,
                                                                &format, &error);
  if (value.isAbsent()) return 0;
  PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::Binary);
  PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::XML);
  return 0;
}
