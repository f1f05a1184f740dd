// Binding of platform Values to the parameters of a prepared statement, by
// the kind of each value: absent and null as NULL, data as a blob, a date
// as its seconds since 1970, numbers by the C type they hold, anything
// else as the text of its description.
//
// Thread safety: none beyond that of the statement being bound.
#pragma once

#include <span>

#include "platform/foundation/value.h"

struct sqlite3_stmt;

namespace talvenor {

// Binds one value to the parameter at index (1-based).
void bindSqlValue(sqlite3_stmt* statement, int index, const platform::Value& value);

// Binds arguments[i - 1] to parameter i for every parameter of the
// statement; extra arguments are ignored. Answers false, binding nothing,
// when there are fewer arguments than parameters.
bool bindSqlArguments(sqlite3_stmt* statement, std::span<const platform::Value> arguments);

// Binds each entry to the parameter named ":key" when the statement has
// one. Answers false when the dictionary's key count differs from the
// statement's parameter count.
bool bindSqlParameterDictionary(sqlite3_stmt* statement, const platform::Dictionary& arguments);

}  // namespace talvenor
