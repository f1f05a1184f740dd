// The keyed archives of the exchange with the Pim applications: the root
// key "object", every class of the exchange registered under its own name
// (they are the wire format), and decoding with the allow-list of those
// classes besides the platform's values, within the platform's limits. An
// archived class the program does not know decodes as its nearest known
// ancestor, which must itself be on the list.
//
// Thread safety: free functions; the classes are registered once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/value.h"

namespace talvenor::iravezi_archiving {

inline constexpr std::string_view kRootKey = "object";

// Registers the request, the response and the message kinds (once).
void registerClasses();
platform::UnarchiveOptions unarchiveOptions();

// The first name of an archived class chain that the program knows; none
// when it knows none of them.
std::optional<std::string> nearestKnownClass(const std::string& className, const std::vector<std::string>& classes);

// `root` archived under "object"; none when it cannot be archived.
std::optional<platform::Data> archive(const platform::Value& root);
// The object under "object"; absent when the archive is refused, damaged
// or its decoding raises.
platform::Value unarchive(std::span<const std::uint8_t> bytes);

std::int32_t decodeInt32(platform::KeyedUnarchiver& coder, std::string_view key);

}  // namespace talvenor::iravezi_archiving
