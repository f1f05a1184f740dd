// gzip compression of response bodies for the test server.
//
// Thread safety: pure function.
#pragma once

#include <string>

namespace talvenor::test {

std::string gzipCompress(const std::string& bytes);

}  // namespace talvenor::test
