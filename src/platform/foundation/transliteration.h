// Transforms of text by ICU transform rules ("Any-Latin; Latin-ASCII;
// [:^ASCII:] Remove"), as the platform's string transforms apply them.
//
// Thread safety: callable from any thread; compiled transforms are shared
// under a lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvenor::platform {

// The text transformed forward by the rules; nullopt when the rules are
// not a transform ICU can build.
std::optional<std::string> stringByApplyingTransform(std::string_view text, std::string_view transform);

}  // namespace talvenor::platform
