/*
 * Maps each Value type to a class-name string that the JSON writer puts into its "not supported"
 * error. Arrays, dictionaries and objects report their own className(), and the other types report
 * fixed names.
 */
#include "codec/json/value_class_name.h"

#include "platform/foundation/collections.h"

namespace talvenor::json_detail {

std::string valueClassName(const platform::Value& value) {
  using Type = platform::Value::Type;
  switch (value.type()) {
    case Type::Absent:
      return "NULL";
    case Type::Null:
      return "NSNull";
    case Type::Boolean:
      return "__NSCFBoolean";
    case Type::Number:
      return "__NSCFNumber";
    case Type::String:
      return "__NSCFString";
    case Type::Data:
      return "NSConcreteData";
    case Type::Date:
      return "__NSDate";
    case Type::Array:
      return value.asArray()->className();
    case Type::Dictionary:
      return value.asDictionary()->className();
    case Type::Object:
      return value.asObject()->className();
  }
  // Reached only when type() yields a value outside the enumerators handled above.
  return "NSObject";
}

}  // namespace talvenor::json_detail
