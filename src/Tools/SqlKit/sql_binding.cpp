#include "Tools/SqlKit/sql_binding.h"

#include <sqlite3.h>

#include <string>

namespace talvenor {

using platform::Number;
using platform::Value;

namespace {

// Binds a number by the type code it keeps. Kinds without a binding of
// their own (short, the unsigned kinds below 64 bits) go as their text.
void bindNumber(sqlite3_stmt* statement, int index, const Number& number) {
  switch (number.objCType()[0]) {
    case 'c':
      sqlite3_bind_int(statement, index, number.boolValue() ? 1 : 0);
      return;
    case 'i':
    case 'l':
    case 'q':
      sqlite3_bind_int64(statement, index, number.longLongValue());
      return;
    case 'Q':
      sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(number.unsignedLongLongValue()));
      return;
    case 'f':
      // A float widens to the double nearest to it (0.1f gives
      // 0.10000000149011612), as the stored value shows.
      sqlite3_bind_double(statement, index, static_cast<double>(number.floatValue()));
      return;
    case 'd':
      sqlite3_bind_double(statement, index, number.doubleValue());
      return;
    default: {
      const std::string text = number.stringValue();
      sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
      return;
    }
  }
}

}  // namespace

void bindSqlValue(sqlite3_stmt* statement, int index, const Value& value) {
  // Text and blobs are copied by SQLite (SQLITE_TRANSIENT): the values are
  // often temporaries (a description, an argument list) that are gone before
  // a query's result set is stepped.
  switch (value.type()) {
    case Value::Type::Absent:
    case Value::Type::Null:
      sqlite3_bind_null(statement, index);
      return;
    case Value::Type::Data: {
      static const unsigned char kEmpty = 0;
      const platform::Data& data = *value.asData();
      // An empty blob still needs a non-null pointer, or SQLite stores NULL.
      const void* bytes = data.empty() ? static_cast<const void*>(&kEmpty) : data.data();
      sqlite3_bind_blob(statement, index, bytes, static_cast<int>(data.size()), SQLITE_TRANSIENT);
      return;
    }
    case Value::Type::Date:
      sqlite3_bind_double(statement, index, value.asDate()->timeIntervalSince1970());
      return;
    case Value::Type::Boolean:
      sqlite3_bind_int(statement, index, *value.asBoolean() ? 1 : 0);
      return;
    case Value::Type::Number:
      bindNumber(statement, index, *value.asNumber());
      return;
    case Value::Type::String: {
      const std::string& text = *value.asString();
      sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    case Value::Type::Array:
    case Value::Type::Dictionary:
    case Value::Type::Object: {
      const std::string text = value.description();
      sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
      return;
    }
  }
}

bool bindSqlArguments(sqlite3_stmt* statement, std::span<const Value> arguments) {
  const int parameterCount = sqlite3_bind_parameter_count(statement);
  if (arguments.size() < static_cast<std::size_t>(parameterCount)) return false;
  for (int i = 1; i <= parameterCount; ++i) bindSqlValue(statement, i, arguments[i - 1]);
  return true;
}

bool bindSqlParameterDictionary(sqlite3_stmt* statement, const platform::Dictionary& arguments) {
  arguments.forEach([statement](const std::string& key, const Value& value) {
    const std::string name = ":" + key;
    const int index = sqlite3_bind_parameter_index(statement, name.c_str());
    if (index > 0) bindSqlValue(statement, index, value);
  });
  return arguments.count() == static_cast<std::size_t>(sqlite3_bind_parameter_count(statement));
}

}  // namespace talvenor
