// Whether the store offers an upgrade: when both versions are dotted
// numbers ("1.0", "1.0.2") they are compared number by number, missing
// numbers counting as 0, and only a newer store version counts ("1.0"
// against "1.0.0" is the same release, an older one is no upgrade); texts
// of any other form count when they differ at all.
//
// Thread safety: stateless; any thread.
#pragma once

#include <string_view>

namespace talvenor {

bool storeVersionIsUpgrade(std::string_view storeVersion, std::string_view appVersion);

}  // namespace talvenor
