// The client's user-facing texts: looked up in the main bundle's
// "HcNetworking" string table with the English text as key and default.
//
// Thread safety: callable from any thread (the bundle's tables are
// read-only once loaded).
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

std::string HcNetworkingLocalizedString(std::string_view english);

}  // namespace talvenor
