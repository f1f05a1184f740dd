// The rules every multipart body of this program follows, whoever builds
// it (the form requests, the one-shot poster):
//
// - names are written between quotes, so a quote, CR or LF in a field or
//   file name is percent-escaped: a name can never close its quotes or
//   start a header line of its own;
// - the boundary is the builder's fixed token unless some content holds
//   it; then a longer, random one is used for that body, so no content can
//   end its part early.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvenor {

// The quoted-name form of a field or file name.
std::string wireMultipartName(std::string_view name);

// Whether the bytes hold the token.
bool wireBytesContain(const std::uint8_t* bytes, std::size_t length, std::string_view token);

// `fixed`, or, while `contentHolds` says some content holds the candidate,
// `fixed` followed by a hyphen and a globally unique string.
std::string wireMultipartBoundary(std::string_view fixed,
                                  const std::function<bool(std::string_view boundary)>& contentHolds);

}  // namespace talvenor
