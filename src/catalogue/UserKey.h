// The user key the e-book service's requests carry: the user default
// "userkey" when it holds text (nothing in the application writes it), else
// none, so the field is left out.
//
// Thread safety: as the user defaults (main thread in the application).
#pragma once

#include "net/ReqProtocol.h"

namespace talvenor {

inline constexpr const char* kUserKeyDefault = "userkey";

ReqProtocol::Text storedUserKey();

}  // namespace talvenor
