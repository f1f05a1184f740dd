// Feeds arbitrary bytes to what the Tribu client reads from outside: the
// single-sign-on reply's query parsers and the API reply reader. None may
// crash or read out of bounds; the reader always ends in a response or an
// error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/social/TribService.h"
#include "sdk/social/TribUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  (void)talvenor::TribUtility::parseURLParams(text);
  (void)talvenor::TribUtility::getParamValueFromUrl(text, "access_token");
  const auto outcome = talvenor::TribService::readReply(talvenor::platform::Data(bytes, bytes + size));
  if (outcome.response.isAbsent() == !outcome.error) std::abort();
  return 0;
}
