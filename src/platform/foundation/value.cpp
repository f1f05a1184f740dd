/*
 * Implements Value's constructors, typed accessors, lenient numeric and string readings,
 * description text and platform-style equality, plus the default Object description. Constructors
 * given a null pointer or empty shared text leave the variant in its absent state. Readers go
 * through the typed accessors, so an owned string and a SharedText answer alike, and a boolean is
 * tried before a number.
 */
#include "platform/foundation/value.h"

#include <cstdio>
#include <optional>

#include "platform/foundation/lenient_number.h"

namespace talvenor::platform {

// A decoded reply holds a Value for every element and member: their size
// is most of its memory.
static_assert(sizeof(Value) <= 40, "a Value stays as small as a string");

// Only non-null text is stored; otherwise storage_ stays monostate, which reads as absent.
Value::Value(const char* s) {
  if (s) storage_ = std::string(s);
}

Value::Value(SharedText s) {
  if (s.store && s.entry) storage_ = std::move(s);
}

const std::string* Value::sharedString() const {
  if (const auto* shared = std::get_if<SharedText>(&storage_)) return &shared->store->string(*shared->entry);
  return nullptr;
}

std::optional<std::string_view> Value::asStringView() const {
  if (const auto* own = std::get_if<std::string>(&storage_)) return *own;
  if (const auto* shared = std::get_if<SharedText>(&storage_)) return shared->entry->view();
  return std::nullopt;
}

Value::Value(ArrayRef a) {
  if (a) storage_ = std::move(a);
}

Value::Value(DictionaryRef d) {
  if (d) storage_ = std::move(d);
}

Value::Value(ObjectRef o) {
  if (o) storage_ = std::move(o);
}

const Data& Value::BoxedData::data() const {
  static const Data kEmpty;
  return data_ ? *data_ : kEmpty;
}

// A box whose bytes have already moved out answers empty Data rather than nullopt, since the value
// is still of data type. The clear leaves the moved-from Data in a known empty state.
std::optional<Data> Value::takeData() {
  auto boxed = std::get_if<BoxedData>(&storage_);
  if (!boxed) return std::nullopt;
  Data* bytes = boxed->mutableData();
  if (!bytes) return Data();
  Data taken = std::move(*bytes);
  bytes->clear();
  return taken;
}

ArrayRef Value::asArray() const {
  auto p = std::get_if<ArrayRef>(&storage_);
  return p ? *p : nullptr;
}

DictionaryRef Value::asDictionary() const {
  auto p = std::get_if<DictionaryRef>(&storage_);
  return p ? *p : nullptr;
}

ObjectRef Value::asObject() const {
  auto p = std::get_if<ObjectRef>(&storage_);
  return p ? *p : nullptr;
}

long long Value::longLongValue() const {
  // true reads as 1 and false as 0, and a string is read leniently. Dates, data, collections,
  // objects and absent give 0.
  if (auto b = asBoolean()) return *b ? 1 : 0;
  if (auto n = asNumber()) return n->longLongValue();
  if (auto s = asStringView()) return lenientLongLong(*s);
  return 0;
}

double Value::doubleValue() const {
  if (auto b = asBoolean()) return *b ? 1 : 0;
  if (auto n = asNumber()) return n->doubleValue();
  if (auto s = asStringView()) return lenientDouble(*s);
  return 0;
}

bool Value::boolValue() const {
  if (auto b = asBoolean()) return *b;
  if (auto n = asNumber()) return n->boolValue();
  if (auto s = asStringView()) return lenientBool(*s);
  return false;
}

std::string Value::stringValue() const {
  // Strings are tried first so their text comes back as is. A boolean gives "1" or "0" rather than
  // the number's own form.
  if (auto s = asStringView()) return std::string(*s);
  if (auto b = asBoolean()) return *b ? "1" : "0";
  if (auto n = asNumber()) return n->stringValue();
  return {};
}

namespace {

std::string dataDescription(const Data& data) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "<";
  for (std::size_t i = 0; i < data.size(); ++i) {
    // A space goes before each new group of four bytes, so the bytes 01 02 03 04 05 give <01020304
    // 05>.
    if (i > 0 && i % 4 == 0) out.push_back(' ');
    out.push_back(kHex[data[i] >> 4]);
    out.push_back(kHex[data[i] & 0xF]);
  }
  out.push_back('>');
  return out;
}

}  // namespace

std::string Value::description() const {
  switch (type()) {
    case Type::Absent: return "(null)";
    case Type::Null: return "<null>";
    case Type::Boolean:
    case Type::Number: return stringValue();
    // Type::String covers both owned and shared strings, so asStringView has a value here.
    case Type::String: return std::string(*asStringView());
    case Type::Data: return dataDescription(*asData());
    case Type::Date: return asDate()->description();
    case Type::Array: return asArray()->description();
    case Type::Dictionary: return asDictionary()->description();
    case Type::Object: return asObject()->description();
  }
  return {};
}

bool Value::operator==(const Value& other) const {
  // A boolean and a number compare by value, as the platform's boolean
  // singletons are numbers.
  auto numeric = [](const Value& v) -> std::optional<Number> {
    if (auto b = v.asBoolean()) return Number(static_cast<signed char>(*b ? 1 : 0));
    if (auto n = v.asNumber()) return *n;
    return std::nullopt;
  };
  // This runs before the type check because Boolean and Number are different types. true == 1
  // holds and true == 2 does not, both decided by Number's equality.
  if ((isBoolean() || isNumber()) && (other.isBoolean() || other.isNumber())) {
    return *numeric(*this) == *numeric(other);
  }
  if (type() != other.type()) return false;
  switch (type()) {
    case Type::Absent:
    case Type::Null: return true;
    case Type::String: return *asStringView() == *other.asStringView();
    case Type::Data: return *asData() == *other.asData();
    case Type::Date: return *asDate() == *other.asDate();
    case Type::Array: {
      auto a = asArray(), b = other.asArray();
      // Identical references are equal without walking the elements.
      return a == b || a->isEqualToArray(*b);
    }
    case Type::Dictionary: {
      auto a = asDictionary(), b = other.asDictionary();
      return a == b || a->isEqualToDictionary(*b);
    }
    case Type::Object: {
      auto a = asObject(), b = other.asObject();
      return a == b || a->isEqual(*b);
    }
    default: return false;
  }
}

std::string Object::description() const {
  char buffer[64];
  // Yields text of the form <ClassName: address>, with the address as %p prints it.
  std::snprintf(buffer, sizeof buffer, ": %p>", static_cast<const void*>(this));
  std::string text = "<";
  text += className();
  text += buffer;
  return text;
}

}  // namespace talvenor::platform
