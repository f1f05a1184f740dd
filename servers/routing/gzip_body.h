// The gzip encoding of a reply body, as a compressing web server sends it
// with "Content-Encoding: gzip".
//
// Thread safety: a pure function.
#pragma once

#include <string>

namespace talvenor::serving {

// `body` as one gzip stream.
std::string gzipEncoded(const std::string& body);

}  // namespace talvenor::serving
