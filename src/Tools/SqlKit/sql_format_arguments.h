// Turns a printf-style SQL format into SQL text with "?" parameters and the
// list of arguments to bind to them, so that values given through a format
// are bound rather than pasted into the SQL.
//
// Placeholders: %@ (the value as it is), %c (a one-character string), %s
// (a string), %d %D %i (int), %u %U (unsigned int), %hi %hu (short,
// unsigned short), %qi %lld (long long), %qu %llu (unsigned long long), %ld
// (long), %lu (unsigned long), %f (double), %g (a double kept as a float).
// A percent sign followed by anything else takes no argument and gives only
// the following character, so "%%" gives "%". A missing argument reads as
// absent.
//
// Thread safety: a pure function.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

struct SqlWithArguments {
  std::string sql;
  std::vector<platform::Value> arguments;
};

SqlWithArguments extractSqlFormatArguments(std::string_view format, std::span<const platform::Value> values);

}  // namespace talvenor
