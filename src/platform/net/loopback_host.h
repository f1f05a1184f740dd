// Whether a URL's host names this machine's loopback interface.
//
// Loopback has many spellings, and every one of them must be recognised
// wherever loopback is treated apart (it is always reached directly, never
// through a proxy): "localhost" in any case, with or without the root's
// trailing dot; an IPv4 address in 127.0.0.0/8 in any form the resolver
// takes ("127.0.0.1", "127.1", "2130706433"); and the IPv6 loopback "::1"
// in any spelling, bracketed or not, or as an IPv4-mapped 127.x address.
//
// Thread safety: a pure function.
#pragma once

#include <string_view>

namespace talvenor::platform {

bool isLoopbackHost(std::string_view host);

}  // namespace talvenor::platform
