// The dynamic value that stands for an object reference in collections,
// replies, property lists, user defaults and bound SQL arguments.
//
// A Value is one of: absent (nil), the null value, a boolean, a number that
// keeps its kind, a UTF-8 string, bytes, a date, an array, a dictionary, or a
// reference to another object. Strings, bytes, dates and numbers are held by
// value; arrays, dictionaries and objects are shared references, as they are
// on the platform, so a change made through one reference is seen by all.
// A string is either a std::string of its own or, as decoders make them, a
// SharedText in a store shared by the strings of one document; the two are
// the same to every reader.
//
// Thread safety: a Value may be read from several threads at once; the
// collections it refers to need external synchronization when mutated.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/number.h"
#include "platform/foundation/shared_text.h"

namespace talvenor::platform {

class Array;
class Dictionary;
class Object;
using ArrayRef = std::shared_ptr<Array>;
using DictionaryRef = std::shared_ptr<Dictionary>;
using ObjectRef = std::shared_ptr<Object>;

// The platform's null singleton: a value that is present but empty.
struct Null {
  bool operator==(const Null&) const { return true; }
};

class Value {
 public:
  enum class Type { Absent, Null, Boolean, Number, String, Data, Date, Array, Dictionary, Object };

  Value() = default;  // absent
  static Value null() { return Value(Null{}); }

  Value(Null) : storage_(Null{}) {}
  Value(bool b) : storage_(b) {}
  Value(Number n) : storage_(n) {}
  Value(char c) : storage_(Number(static_cast<signed char>(c))) {}
  Value(signed char c) : storage_(Number(c)) {}
  Value(short n) : storage_(Number(n)) {}
  Value(int n) : storage_(Number(n)) {}
  Value(long n) : storage_(Number(n)) {}
  Value(long long n) : storage_(Number(n)) {}
  Value(unsigned char n) : storage_(Number(n)) {}
  Value(unsigned short n) : storage_(Number(n)) {}
  Value(unsigned int n) : storage_(Number(n)) {}
  Value(unsigned long n) : storage_(Number(n)) {}
  Value(unsigned long long n) : storage_(Number(n)) {}
  Value(float n) : storage_(Number(n)) {}
  Value(double n) : storage_(Number(n)) {}
  Value(const char* s);  // nullptr gives absent
  Value(std::string s) : storage_(std::move(s)) {}
  Value(std::string_view s) : storage_(std::string(s)) {}
  Value(SharedText s);  // an empty store gives absent
  Value(Data d) : storage_(BoxedData(std::move(d))) {}
  Value(Date d) : storage_(d) {}
  Value(ArrayRef a);       // nullptr gives absent
  Value(DictionaryRef d);  // nullptr gives absent
  Value(ObjectRef o);      // nullptr gives absent
  template <typename T>
    requires std::is_base_of_v<Object, T>
  Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<Object>(std::move(o))) {}

  Type type() const {
    const std::size_t index = storage_.index();
    return index == kSharedTextIndex ? Type::String : static_cast<Type>(index);
  }
  bool isAbsent() const { return type() == Type::Absent; }
  bool isNull() const { return type() == Type::Null; }
  // Absent or the null value: what callers treat as "no value".
  bool isNilOrNull() const { return isAbsent() || isNull(); }
  bool isBoolean() const { return type() == Type::Boolean; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  bool isObject() const { return type() == Type::Object; }
  explicit operator bool() const { return !isAbsent(); }

  // Typed access: nullptr (or an empty reference) when the value is of
  // another type.
  const bool* asBoolean() const { return std::get_if<bool>(&storage_); }
  const Number* asNumber() const { return std::get_if<Number>(&storage_); }
  // A shared string's std::string form is made on the first call; readers
  // that only look at the text take asStringView, which never allocates.
  const std::string* asString() const {
    if (const auto* own = std::get_if<std::string>(&storage_)) return own;
    return sharedString();
  }
  std::optional<std::string_view> asStringView() const;
  const Data* asData() const {
    const auto* boxed = std::get_if<BoxedData>(&storage_);
    return boxed ? &boxed->data() : nullptr;
  }
  const Date* asDate() const { return std::get_if<Date>(&storage_); }
  // Moves the bytes of a data value out, leaving it empty data; nullopt
  // (and the value unchanged) for every other type. For handing large
  // blocks on without a copy.
  std::optional<Data> takeData();
  ArrayRef asArray() const;
  DictionaryRef asDictionary() const;
  ObjectRef asObject() const;
  template <typename T>
  std::shared_ptr<T> asObjectOf() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }

  // A boolean read as a number is a char-kind 1 or 0, as on the platform.
  // Numbers and booleans answer the numeric readings below; strings answer
  // them with the platform's lenient reading; anything else gives 0.
  long long longLongValue() const;
  long integerValue() const { return static_cast<long>(longLongValue()); }
  int intValue() const { return static_cast<int>(longLongValue()); }
  double doubleValue() const;
  bool boolValue() const;

  // The text of a string; the description of a number or boolean; empty
  // for everything else.
  std::string stringValue() const;

  // The platform's description text: what "%@" prints. Absent gives
  // "(null)", the null value "<null>", a boolean "1" or "0", a number its
  // shortest form, a string itself, data "<0102 0304>"-style hex, a date
  // "2001-01-01 00:00:00 +0000", arrays and dictionaries the platform's
  // indented forms.
  std::string description() const;

  // Deep equality as the platform's isEqual: numbers compare by value
  // across kinds, a boolean equals the numbers 1 or 0, collections compare
  // element by element, objects by their own isEqual.
  bool operator==(const Value& other) const;

 private:
  // Bytes are kept out of line: a Data is larger than every other kind of
  // value, and a Value is as large as its largest kind, in every element of
  // every decoded reply. Copies copy the Data, as a Data held in place
  // would be copied.
  class BoxedData {
   public:
    explicit BoxedData(Data data) : data_(std::make_unique<Data>(std::move(data))) {}
    BoxedData(const BoxedData& other) : data_(std::make_unique<Data>(other.data())) {}
    BoxedData(BoxedData&&) noexcept = default;
    BoxedData& operator=(const BoxedData& other) {
      if (this != &other) data_ = std::make_unique<Data>(other.data());
      return *this;
    }
    BoxedData& operator=(BoxedData&&) noexcept = default;
    ~BoxedData() = default;

    // A box whose bytes moved away reads as empty data.
    const Data& data() const;
    Data* mutableData() { return data_.get(); }

   private:
    std::unique_ptr<Data> data_;
  };

  // The alternatives follow Type's order; a shared string comes last and
  // reads as Type::String.
  using Storage = std::variant<std::monostate, Null, bool, Number, std::string, BoxedData, Date, ArrayRef,
                               DictionaryRef, ObjectRef, SharedText>;
  static constexpr std::size_t kSharedTextIndex = 10;
  // The std::string form of a shared string, or null for any other value.
  const std::string* sharedString() const;
  Storage storage_;
};

// Base of every class whose instances a Value can refer to (keyed-archive
// classes, errors held in user info, platform objects).
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  virtual std::string className() const = 0;
  virtual std::string description() const;
  virtual bool isEqual(const Object& other) const { return this == &other; }
};

}  // namespace talvenor::platform

#include "platform/foundation/collections.h"
