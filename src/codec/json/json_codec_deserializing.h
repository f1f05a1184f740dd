// The decoder's one-shot operations on data and strings: each makes a
// fresh JSONDecoder with the options (0 when not given), parses once and
// releases the decoder's state at once. Strings are parsed as their UTF-8
// bytes.
//
// Thread safety: callable from any thread.
#pragma once

#include <string_view>

#include "codec/json/json_decoder.h"

namespace talvenor {

platform::Value objectFromJSONData(const platform::Data& data, unsigned parseOptions = JCParseStrict,
                                   platform::ErrorRef* error = nullptr);
platform::Value mutableObjectFromJSONData(const platform::Data& data, unsigned parseOptions = JCParseStrict,
                                          platform::ErrorRef* error = nullptr);
platform::Value objectFromJSONString(std::string_view text, unsigned parseOptions = JCParseStrict,
                                     platform::ErrorRef* error = nullptr);
platform::Value mutableObjectFromJSONString(std::string_view text, unsigned parseOptions = JCParseStrict,
                                            platform::ErrorRef* error = nullptr);

}  // namespace talvenor
