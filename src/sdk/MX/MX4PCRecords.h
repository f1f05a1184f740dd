// The records that travel in and out of the analytics event store: one
// stored event, the device user, and one online configuration block.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

// One row of the events table.
struct MX4PCStoreEvent {
  std::uint32_t eventId = 0;
  std::uint32_t status = 0;  // 1 waiting, 2 handed to the uploader
  std::uint32_t sendCount = 0;
  std::uint32_t ts = 0;  // seconds since 1970
  std::string content;   // the event's JSON text
};

// The device user (the one row of the user table).
struct MX4PCUser {
  std::string uid;
  std::int32_t userType = 0;
  std::string appVer;
  std::uint32_t tagTime = 0;  // seconds since 1970
};

// One online configuration block: 1 the SDK's, 2 the application's.
class MX4PCDataConfig final {
 public:
  std::uint32_t type = 0;
  std::uint32_t version = 0;
  std::string md5;
  std::string content;  // JSON text

  // Reads a block of the collector's reply: "c" a dictionary (its JSON
  // text), "v" a number (the version), "m" a string (the checksum). False,
  // and nothing changed, when any is missing or of another kind. The type
  // is not set.
  bool decode(const platform::DictionaryRef& reply);
  // Stores the version under "v" of `into` (nothing for none).
  void encodeWithNoContent(const platform::DictionaryRef& into) const;
};

}  // namespace talvenor
