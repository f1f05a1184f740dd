// The keyed archives the application exchanges with the Pim application
// through the shared pasteboards: archiving any value, and decoding
// archives that other applications wrote, with the allow-list of the Pim
// SDK's classes (the coder, the message, the ad item, the plug-in record,
// the data array, and URLs) besides the platform's values, within the
// platform's limits of size, depth and object count.
//
// The field readers below answer a field only when it holds the expected
// kind of value, so a record with a field of the wrong kind leaves that
// field empty.
//
// Thread safety: free functions; the classes are registered once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::pim_archiving {

// Registers every archivable class of the Pim SDK (once).
void registerClasses();
// The decoding options: the allow-list and the platform's limits.
platform::UnarchiveOptions unarchiveOptions();

// The archive of `root`; nullopt when it cannot be archived.
std::optional<platform::Data> archive(const platform::Value& root);
// The root object of an archive; absent when it is refused or damaged.
platform::Value unarchive(std::span<const std::uint8_t> bytes);
// The coder's record stored as an archive under `key` of the archive
// `coder` is decoding (how a message's object travels), read in place.
// Only the coder's class (and URLs) may be decoded there, so records nested
// in one another cannot recurse without bound; absent when there is none
// or it is refused.
platform::Value unarchiveNestedObject(platform::KeyedUnarchiver& coder, std::string_view key);

std::optional<std::string> decodeText(platform::KeyedUnarchiver& coder, std::string_view key);
std::optional<platform::Data> decodeData(platform::KeyedUnarchiver& coder, std::string_view key);
std::optional<platform::URL> decodeURL(platform::KeyedUnarchiver& coder, std::string_view key);
// An optional text as the value to encode (absent for none).
platform::Value optionalValue(const std::optional<std::string>& text);
// Encodes an optional byte block under `key` (absent for none), written
// from the caller's bytes without a copy in between.
void encodeData(platform::KeyedArchiver& coder, const std::optional<platform::Data>& bytes, std::string_view key);

}  // namespace talvenor::pim_archiving
