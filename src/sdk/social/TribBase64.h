// The Tribu client's Base64 encoder: the standard alphabet with "="
// padding; with wrapping on, "\r\n" follows every 64 output characters
// (48 input bytes) unless the text ends there.
//
// Thread safety: pure function.
#pragma once

#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

std::string tribu_base64_encode(const platform::Data& bytes, bool wrap);

}  // namespace talvenor
